// The stand-in TLM library: every export of the contract over one store of counted
// objects, each export generated from the natives' table by its shape. One lock guards the
// store; callbacks are made without it, since listeners call back into the library. As the
// library promises, a callback never carries a listener after its RemoveListener has
// returned: each delivery checks that its listener is still registered, and RemoveListener
// waits for the deliveries to that listener in flight on other threads.
#include "standins/TLM/TLMstandin.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// The Type letter tells which member holds the value; 'b', 'i' and 'o' all keep their number in
// Int (for 'o' the handle's value), so a getter of one shape can read a field set by another, and
// Type 0 marks a field never set.
struct Value {
  char Type = 0;  // 'b' bool, 'i' int, 'd' double, 't' text, 'o' object, 'l' list of texts
  long long Int = 0;
  double Double = 0.0;
  std::string Text;
  std::vector<std::string> List;
};

// One object behind a handle; Kind is the stem its maker gave (such as "destination") and is
// checked against each call's function name. Refs starts at 1, the creator's reference; at 0 the
// object goes and releases what its 'o' fields and Messages name.
struct Object {
  std::string Kind;
  long long Refs = 1;
  std::map<std::string, Value> Fields;
  // The user values added, in order and with duplicates; a RemoveListener takes out the first
  // equal one.
  std::vector<void*> Listeners;
  std::vector<TLMhandle> Messages;  // a query result's log messages
};

// What a pending injection does to the next call of its function: return a new error object,
// return TLM_UNHANDLED_ERROR, or let a text getter answer with a null text.
enum class Injection { Error, Unhandled, NullText };
struct Injected {
  Injection What;
  std::string Description;
};

// State that threads may block on, or read after they wake, lives as long as the process:
// never destroyed at exit, which a host may reach while a RemoveListener waits for a
// delivery in flight (destroying a condition variable with a waiter blocks for ever).
template <typename T>
T& keptForTheProcess() {
  // Placement new into static storage whose destructor is never run, so the object outlives static
  // destruction; each T gets its own storage, built on the first call under C++11's thread-safe
  // local static initialisation.
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* kept = new (storage) T();
  return *kept;
}

// Guards every container and value below, Delivering included; taken by every export and control
// function, and not held while a callback or the hook runs or while RemoveListener waits.
std::mutex& Lock = keptForTheProcess<std::mutex>();
// Keyed by the handle's numeric value; an entry exists exactly while the object's count is above
// zero.
std::map<std::uintptr_t, Object> Objects;
// Handles go up by 0x10 from 0x10000 (0x10000, 0x10010, ...); Reset does not wind this back, so a
// released handle stays unknown instead of naming a newer object.
std::uintptr_t NextHandle = 0x10000;
// One line per export call: the function name, then its arguments as record() joins them, "&"
// standing for an out pointer.
std::vector<std::string> Journal;
// At most one pending injection per function name: a new one replaces it, and the first call that
// takes it uses it up.
std::map<std::string, Injected> Injections;
std::vector<std::string> Events;
// The query result every Execute hands out, made on the first Execute or by
// TLMstandinPresetQueryResult; this variable holds one reference of its own.
TLMhandle PresetResult = nullptr;
TLMstandinHook AfterHook = nullptr;
void* AfterHookContext = nullptr;

// The registered callback for each event number: 0 to 2 are destination events and 3 to 5 source
// events, as TLMstandinFire checks.
void* Callbacks[6] = {};

// The deliveries in flight: to which listener of which endpoint, on which thread.
struct InFlight {
  // Endpoint and User name the listener; Thread tells a delivery on the caller's own thread from
  // the others.
  TLMhandle Endpoint;
  void* User;
  std::thread::id Thread;
  bool Removing;  // its thread is removing the listener from inside the delivery
};
// An entry is pushed under Lock before each callback is made and erased after it returns;
// RemoveListener waits on DeliveryEnded until no entry it must wait for remains.
std::vector<InFlight>& Delivering = keptForTheProcess<std::vector<InFlight>>();
std::condition_variable& DeliveryEnded = keptForTheProcess<std::condition_variable>();

// The calling thread's own delivery to this listener, if it is inside one; with nested deliveries
// the first match is taken.
InFlight* ownDeliveryLocked(TLMhandle endpoint, void* user) {
  for (InFlight& delivery : Delivering) {
    if (delivery.Endpoint == endpoint && delivery.User == user &&
        delivery.Thread == std::this_thread::get_id()) {
      return &delivery;
    }
  }
  return nullptr;
}

// Deliveries to the listener that a RemoveListener must wait for: not the caller's own,
// which cannot end before it returns, nor those whose threads are removing the listener
// from inside them as well, which would wait for it in turn.
bool deliveringElsewhereLocked(TLMhandle endpoint, void* user) {
  // For example, thread A inside a delivery to listener L calls RemoveListener(L) while thread B
  // is also inside one to L: A waits until B's entry is erased, or until B too calls
  // RemoveListener(L) and marks its entry Removing, when both go on.
  for (const InFlight& delivery : Delivering) {
    if (delivery.Endpoint == endpoint && delivery.User == user &&
        delivery.Thread != std::this_thread::get_id() && !delivery.Removing) {
      return true;
    }
  }
  return false;
}

// Longest stems first, so that "logQueryResult" wins over "logQuery".
const char* const Stems[] = {"destinationMessageReceivedEventOutputs",
                             "destinationMessageReceivedEventInputs",
                             "sourceMessageRequestCompletedEventOutputs",
                             "sourceMessageRequestCompletedEventInputs",
                             "sourceMessageRequestedEventOutputs",
                             "sourceMessageRequestedEventInputs",
                             "disconnectReason",
                             "logQueryResult",
                             "logMessage",
                             "logQuery",
                             "exception",
                             "destination",
                             "source"};

// Compares the name after its first three characters ("TLM") with each stem in turn:
// "TLMlogQueryResultGetSuccess" gives "logQueryResult". A name matching no stem gives an empty
// kind, which no object has, so targetLocked refuses its handle.
std::string kindOf(const std::string& function) {
  for (const char* stem : Stems) {
    if (function.compare(3, std::strlen(stem), stem) == 0) return stem;
  }
  return std::string();
}

// What follows the stem: "GetHost", "Create", "AddErrorLogMessage", "CountOfMessage"...
std::string operationOf(const std::string& function) {
  // "TLMlogQueryResultGetSuccess" gives "GetSuccess"; with no stem found only the first three
  // characters are cut.
  return function.substr(3 + kindOf(function).size());
}

// The field a getter or setter works on: the operation without its "Get" or "Set".
std::string fieldOf(const std::string& function) {
  // "GetSuccess" gives "Success"; an operation with neither prefix, such as "CountOfMessage", is
  // its own field name.
  std::string operation = operationOf(function);
  if (operation.compare(0, 3, "Get") == 0 || operation.compare(0, 3, "Set") == 0) {
    return operation.substr(3);
  }
  return operation;
}

// A handle or pointer as lowercase hex after 0x, such as 0x10010; null gives 0x0.
std::string hexHandle(const void* handle) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
  return buffer;
}

// Each byte as two lowercase hex digits inside quotes, so the journal shows any bytes exactly:
// "Hi" gives "4869" in quotes; a null pointer gives the bare word null.
std::string hexText(const char* text) {
  if (!text) return "null";
  std::string out = "\"";
  static const char digits[] = "0123456789abcdef";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    out += digits[*p >> 4];
    out += digits[*p & 15];
  }
  return out + "\"";
}

std::string decimal(long long value) { return std::to_string(value); }

std::string real(double value) {
  char buffer[40];
  // %.17g prints enough digits for the double to read back as the same value.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// The printed form of a field, used in event lines and TLMstandinGetField: 'b' and 'i' as decimal,
// 'o' as a hex handle, a list as comma-joined hex texts, and Type 0 as empty.
std::string render(const Value& value) {
  switch (value.Type) {
    case 'b':
    case 'i': return decimal(value.Int);
    case 'd': return real(value.Double);
    case 't': return hexText(value.Text.c_str());
    case 'o': return hexHandle(reinterpret_cast<void*>(static_cast<std::uintptr_t>(value.Int)));
    case 'l': {
      std::string out;
      for (const std::string& text : value.List) {
        if (!out.empty()) out += ",";
        out += hexText(text.c_str());
      }
      return out;
    }
  }
  return std::string();
}

// Copies at most size-1 bytes plus a terminator and returns the whole length, so a caller can tell
// truncation: "abcdef" into size 4 gives "abc" and returns 6. A null buffer or a size of 0 or less
// copies nothing and only gives the length.
int copyOut(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) {
    std::size_t count = text.size() < static_cast<std::size_t>(size) ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = 0;
  }
  return static_cast<int>(text.size());
}

// record("TLMdestinationCreate", {"&"}) appends "TLMdestinationCreate &".
void record(const char* function, std::initializer_list<std::string> args) {
  std::string entry = function;
  for (const std::string& arg : args) entry += " " + arg;
  Journal.push_back(entry);
}

// The new object has one reference, the caller's, and no fields.
TLMhandle newObjectLocked(const std::string& kind) {
  std::uintptr_t handle = NextHandle;
  NextHandle += 0x10;
  Objects[handle].Kind = kind;
  return reinterpret_cast<TLMhandle>(handle);
}

// Null for any handle not in the store, null and released handles included.
Object* findLocked(TLMhandle handle) {
  auto place = Objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return place == Objects.end() ? nullptr : &place->second;
}

// Errors are exception objects in the same store, their text in a 't' field named Description;
// each carries one reference for whoever receives it.
TLMerror newErrorLocked(const std::string& description) {
  TLMhandle error = newObjectLocked("exception");
  Value& value = findLocked(error)->Fields["Description"];
  value.Type = 't';
  value.Text = description;
  return error;
}

void releaseLocked(TLMhandle handle);

// The object is moved out and erased before its referents are released, so a release chain that
// leads back to this key finds nothing, and the loops walk the local copy.
void destroyLocked(std::uintptr_t key) {
  Object object = std::move(Objects[key]);
  Objects.erase(key);
  for (auto& field : object.Fields) {
    if (field.second.Type == 'o' && field.second.Int) {
      releaseLocked(reinterpret_cast<TLMhandle>(static_cast<std::uintptr_t>(field.second.Int)));
    }
  }
  for (TLMhandle message : object.Messages) releaseLocked(message);
}

// An unknown handle is ignored; the last release destroys the object and, through destroyLocked,
// may release others in turn.
void releaseLocked(TLMhandle handle) {
  Object* object = findLocked(handle);
  if (object && --object->Refs == 0) destroyLocked(reinterpret_cast<std::uintptr_t>(handle));
}

// The start of every working call: a pending injection answers instead of the library.
bool takeInjectionLocked(const char* function, TLMerror* pResult, bool* pNullText) {
  // Taken once: the entry is erased before it acts.
  auto place = Injections.find(function);
  if (place == Injections.end()) return false;
  Injected injected = place->second;
  Injections.erase(place);
  switch (injected.What) {
    // A true return makes the caller return this result at once; the call is already in the
    // journal by then.
    case Injection::Error: *pResult = newErrorLocked(injected.Description); return true;
    case Injection::Unhandled: *pResult = TLM_UNHANDLED_ERROR; return true;
    // A null-text injection never ends the call; it sets the flag only when the caller passes one,
    // which only textGetter does.
    case Injection::NullText:
      if (pNullText) {
        *pNullText = true;
        return false;
      }
      return false;
  }
  return false;
}

// The object a handle names, of the function's kind; an error object otherwise.
TLMerror targetLocked(const char* function, TLMhandle handle, Object** pObject) {
  // An unknown handle is reported first; a handle of another kind, say a source 0x10000 given to
  // TLMdestinationConnect, gets "handle 0x10000 is a source, not a destination, in
  // TLMdestinationConnect".
  Object* object = findLocked(handle);
  if (!object) return newErrorLocked("unknown handle " + hexHandle(handle) + " in " + function);
  if (object->Kind != kindOf(function)) {
    return newErrorLocked("handle " + hexHandle(handle) + " is a " + object->Kind + ", not a " +
                          kindOf(function) + ", in " + function);
  }
  *pObject = object;
  return nullptr;
}

// Opens each working call: the lock_guard lives to the end of the calling function, the call is
// journaled before any check, and a pending error or unhandled injection ends it there.
#define TLM_STANDIN_BEGIN(function, ...)                            \
  std::lock_guard<std::mutex> guard(Lock);                          \
  record(function, {__VA_ARGS__});                                  \
  TLMerror injectedResult = nullptr;                                \
  if (takeInjectionLocked(function, &injectedResult, nullptr)) return injectedResult

// Declares object for the rest of the function; an unknown or wrong-kind handle returns its error
// object instead.
#define TLM_STANDIN_TARGET(function, handle)                        \
  Object* object = nullptr;                                         \
  if (TLMerror problem = targetLocked(function, handle, &object)) return problem

// The kind comes from the function's name: TLMsourceCreate makes a "source".
TLMerror create(const char* function, TLMhandle* pHandle) {
  TLM_STANDIN_BEGIN(function, "&");
  *pHandle = newObjectLocked(kindOf(function));
  return nullptr;
}

TLMerror reference(const char* function, TLMhandle handle) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle));
  TLM_STANDIN_TARGET(function, handle);
  // Any operation but AddRef releases, which also serves the ListenerRelease shape that is mapped
  // here.
  if (operationOf(function) == "AddRef") {
    ++object->Refs;
  } else {
    releaseLocked(handle);
  }
  return nullptr;
}

// Nothing but the journal, any injection and the handle check.
TLMerror action(const char* function, TLMhandle handle) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle));
  TLM_STANDIN_TARGET(function, handle);
  return nullptr;
}

// Null when the getter's field was never set; the lookup does not create it.
Value* fieldLocked(Object* object, const char* function) {
  auto place = object->Fields.find(fieldOf(function));
  return place == object->Fields.end() ? nullptr : &place->second;
}

TLMerror textGetter(const char* function, TLMhandle handle, const char** pValue) {
  // The opening steps written out, since this getter alone passes a null-text flag to the
  // injection step.
  std::lock_guard<std::mutex> guard(Lock);
  record(function, {hexHandle(handle), "&"});
  TLMerror injectedResult = nullptr;
  bool nullText = false;
  if (takeInjectionLocked(function, &injectedResult, &nullText)) return injectedResult;
  TLM_STANDIN_TARGET(function, handle);
  // The handle is checked before a null text is handed out, so a bad handle still gives its error.
  if (nullText) {
    *pValue = nullptr;
    return nullptr;
  }
  // An unset field is created as empty text, so the pointer handed out is not null; it points into
  // the stored string and stays valid only until that field is set again or the object is
  // destroyed.
  Value& value = object->Fields[fieldOf(function)];
  if (value.Type == 0) value.Type = 't';
  *pValue = value.Text.c_str();
  return nullptr;
}

void setLocked(Object* object, const std::string& field, char type, long long number,
               double real, const char* text) {
  // Creates the field when missing; Int and Double are both overwritten, while a null text keeps
  // any earlier Text.
  Value& value = object->Fields[field];
  value.Type = type;
  value.Int = number;
  value.Double = real;
  if (text) value.Text = text;
}

TLMerror textSetter(const char* function, TLMhandle handle, const char* text) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), hexText(text));
  TLM_STANDIN_TARGET(function, handle);
  if (!text) return newErrorLocked(std::string("null text in ") + function);
  std::string operation = operationOf(function);
  // An Add operation appends to a list field keyed by the whole operation: "AddErrorLogMessage"
  // appends to the field "AddErrorLogMessage", which then holds every text added, in order.
  if (operation.compare(0, 3, "Add") == 0) {
    Value& value = object->Fields[operation];
    value.Type = 'l';
    value.List.push_back(text);
  } else {
    setLocked(object, fieldOf(function), 't', 0, 0.0, text);
  }
  return nullptr;
}

TLMerror boolGetter(const char* function, TLMhandle handle, TLMbool* pValue) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), "&");
  TLM_STANDIN_TARGET(function, handle);
  // Any nonzero stored number reads as 1, and a missing field as 0.
  Value* value = fieldLocked(object, function);
  *pValue = value && value->Int ? 1 : 0;
  return nullptr;
}

TLMerror boolSetter(const char* function, TLMhandle handle, TLMbool value) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), decimal(value));
  TLM_STANDIN_TARGET(function, handle);
  // The byte as it came, so that a caller passing anything but 0 or 1 shows.
  setLocked(object, fieldOf(function), 'b', value, 0.0, nullptr);
  return nullptr;
}

TLMerror intGetter(const char* function, TLMhandle handle, int* pValue) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), "&");
  TLM_STANDIN_TARGET(function, handle);
  // The count of log messages comes from the Messages list, not from a field.
  if (operationOf(function) == "CountOfMessage") {
    *pValue = static_cast<int>(object->Messages.size());
    return nullptr;
  }
  // A missing field reads 0; a stored number is cut to int.
  Value* value = fieldLocked(object, function);
  *pValue = value ? static_cast<int>(value->Int) : 0;
  return nullptr;
}

TLMerror intSetter(const char* function, TLMhandle handle, int value) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), decimal(value));
  TLM_STANDIN_TARGET(function, handle);
  setLocked(object, fieldOf(function), 'i', value, 0.0, nullptr);
  return nullptr;
}

TLMerror dateGetter(const char* function, TLMhandle handle, double* pValue) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), "&");
  TLM_STANDIN_TARGET(function, handle);
  // A missing date reads 0.0.
  Value* value = fieldLocked(object, function);
  *pValue = value ? value->Double : 0.0;
  return nullptr;
}

TLMerror dateSetter(const char* function, TLMhandle handle, double value) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), real(value));
  TLM_STANDIN_TARGET(function, handle);
  setLocked(object, fieldOf(function), 'd', 0, value, nullptr);
  return nullptr;
}

// Every handle handed out through an out value carries a reference for the caller.
TLMerror objectGetter(const char* function, TLMhandle handle, TLMhandle* pObject) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), "&");
  TLM_STANDIN_TARGET(function, handle);
  TLMhandle found = nullptr;
  // Execute answers with the preset result, making one with Success set when none is preset yet;
  // the preset keeps its own reference and each Execute adds one for its caller.
  if (operationOf(function) == "Execute") {
    if (!PresetResult) {
      PresetResult = newObjectLocked("logQueryResult");
      setLocked(findLocked(PresetResult), "Success", 'b', 1, 0.0, nullptr);
    }
    found = PresetResult;
  } else if (Value* value = fieldLocked(object, function)) {
    found = reinterpret_cast<TLMhandle>(static_cast<std::uintptr_t>(value->Int));
  }
  // A null or unknown handle in the field is handed out as it is, with no reference added.
  if (Object* target = findLocked(found)) ++target->Refs;
  *pObject = found;
  return nullptr;
}

TLMerror indexedObjectGetter(const char* function, TLMhandle handle, int index,
                             TLMhandle* pObject) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), decimal(index), "&");
  TLM_STANDIN_TARGET(function, handle);
  // Only a query result is given messages, so on any other object every index is out of range.
  if (index < 0 || index >= static_cast<int>(object->Messages.size())) {
    return newErrorLocked("index " + decimal(index) + " out of range in " + function);
  }
  TLMhandle found = object->Messages[index];
  // The caller's reference; the result's Messages list keeps its own.
  ++findLocked(found)->Refs;
  *pObject = found;
  return nullptr;
}

TLMerror exceptionCreate(const char* function, void* reserved, TLMhandle* pHandle,
                         const char* description) {
  TLM_STANDIN_BEGIN(function, hexHandle(reserved), "&", hexText(description));
  // A null description is refused with an error; reserved is only journaled.
  if (!description) return newErrorLocked(std::string("null text in ") + function);
  *pHandle = newErrorLocked(description);
  return nullptr;
}

TLMerror addListener(const char* function, TLMhandle handle, void* user) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), hexHandle(user));
  TLM_STANDIN_TARGET(function, handle);
  // No duplicate check: a value added twice is registered twice, and each delivery round calls it
  // twice.
  object->Listeners.push_back(user);
  return nullptr;
}

// A value that is not registered (never added, or removed before) is nothing to remove.
TLMerror removeListener(const char* function, TLMhandle handle, void* user) {
  // A unique_lock, since the wait below must release Lock while other deliveries finish.
  std::unique_lock<std::mutex> guard(Lock);
  record(function, {hexHandle(handle), hexHandle(user)});
  TLMerror injectedResult = nullptr;
  if (takeInjectionLocked(function, &injectedResult, nullptr)) return injectedResult;
  TLM_STANDIN_TARGET(function, handle);
  // Taken out first, so deliveries not yet begun skip the listener in registeredLocked.
  auto place = std::find(object->Listeners.begin(), object->Listeners.end(), user);
  if (place != object->Listeners.end()) object->Listeners.erase(place);
  // Inside its own delivery the caller marks it Removing and wakes the waiters, so another thread
  // removing the same listener from within its own delivery stops waiting for this one.
  if (InFlight* own = ownDeliveryLocked(handle, user)) {
    own->Removing = true;
    DeliveryEnded.notify_all();
  }
  // Releases Lock while waiting, so deliveries elsewhere can end and erase their entries.
  DeliveryEnded.wait(guard, [&] { return !deliveringElsewhereLocked(handle, user); });
  // Back to a plain delivery, so later removals on other threads wait for it again.
  if (InFlight* own = ownDeliveryLocked(handle, user)) own->Removing = false;
  return nullptr;
}

TLMerror connect(const char* function, TLMhandle handle, const char* host, int port,
                 const char* channel) {
  TLM_STANDIN_BEGIN(function, hexHandle(handle), hexText(host), decimal(port), hexText(channel));
  TLM_STANDIN_TARGET(function, handle);
  // Checked after the handle, so a null text with a bad handle reports the handle; on success the
  // values are stored as HostName, Port and ChannelName.
  if (!host || !channel) return newErrorLocked(std::string("null text in ") + function);
  setLocked(object, "HostName", 't', 0, 0.0, host);
  setLocked(object, "Port", 'i', port, 0.0, nullptr);
  setLocked(object, "ChannelName", 't', 0, 0.0, channel);
  return nullptr;
}

TLMerror waitWithTimeout(const char* function, TLMhandle handle, int timeout,
                         TLMbool* pDisconnected) {
  // Returns at once: the timeout is only journaled, and the answer is the endpoint's Disconnected
  // field, set through TLMstandinSetBool.
  TLM_STANDIN_BEGIN(function, hexHandle(handle), decimal(timeout), "&");
  TLM_STANDIN_TARGET(function, handle);
  auto place = object->Fields.find("Disconnected");
  *pDisconnected = place != object->Fields.end() && place->second.Int ? 1 : 0;
  return nullptr;
}

// event indexes Callbacks, 0 to 5; a null callback is journaled as "null" and clears the slot.
TLMerror setCallback(int event, const char* function, void* callback) {
  TLM_STANDIN_BEGIN(function, callback ? "fn" : "null");
  Callbacks[event] = callback;
  return nullptr;
}

// Fields of the event objects that the events hand to their listeners.
void fillInputsLocked(int event, TLMhandle inputs) {
  // Event numbers not named here leave the inputs object without fields; the values come from the
  // header's TLM_STANDIN_ constants.
  Object* object = findLocked(inputs);
  if (event == TLM_STANDIN_DESTINATION_MESSAGE_RECEIVED ||
      event == TLM_STANDIN_DESTINATION_RESUBMISSION_PREVIEW) {
    setLocked(object, "Message", 't', 0, 0.0, TLM_STANDIN_MESSAGE);
    setLocked(object, "MessageLogId", 't', 0, 0.0, TLM_STANDIN_MESSAGE_LOG_ID);
  } else if (event == TLM_STANDIN_SOURCE_MESSAGE_REQUEST_COMPLETED) {
    setLocked(object, "PluginMessageId", 't', 0, 0.0, TLM_STANDIN_PLUGIN_MESSAGE_ID);
    setLocked(object, "MessageLogId", 't', 0, 0.0, TLM_STANDIN_MESSAGE_LOG_ID);
    setLocked(object, "MessageProcessed", 'b', 1, 0.0, nullptr);
  }
}

// One row per event number, giving the kinds of the inputs and outputs objects made for each
// delivery; a null row marks an event whose callback gets only the user value.
const char* const EventStems[6][2] = {
    {"destinationMessageReceivedEventInputs", "destinationMessageReceivedEventOutputs"},
    {"destinationMessageReceivedEventInputs", "destinationMessageReceivedEventOutputs"},
    {nullptr, nullptr},
    {"sourceMessageRequestedEventInputs", "sourceMessageRequestedEventOutputs"},
    {"sourceMessageRequestCompletedEventInputs", "sourceMessageRequestCompletedEventOutputs"},
    {nullptr, nullptr}};

// False also when the endpoint itself is gone.
bool registeredLocked(TLMhandle endpoint, void* user) {
  Object* object = findLocked(endpoint);
  return object &&
         std::find(object->Listeners.begin(), object->Listeners.end(), user) != object->Listeners.end();
}

// Runs count rounds over the listener snapshot, on the caller's thread or one of its own; made
// counts the callbacks actually made and is shared by all the threads.
void deliver(int event, void* callback, TLMhandle endpoint, const std::vector<void*>& listeners,
             int count, std::atomic<int>* made) {
  for (int round = 0; round < count; ++round) {
    for (void* user : listeners) {
      TLMhandle inputs = nullptr;
      TLMhandle outputs = nullptr;
      {
        std::lock_guard<std::mutex> guard(Lock);
        // Checked at each delivery, so a listener removed after the snapshot is skipped; the entry
        // is pushed in the same locked step, so a RemoveListener coming after this waits for the
        // delivery.
        if (!registeredLocked(endpoint, user)) continue;
        Delivering.push_back({endpoint, user, std::this_thread::get_id(), false});
        if (EventStems[event][0]) {
          // Fresh event objects for each delivery, each with one reference that this function
          // releases at the end.
          inputs = newObjectLocked(EventStems[event][0]);
          outputs = newObjectLocked(EventStems[event][1]);
          fillInputsLocked(event, inputs);
        }
      }
      TLMerror result;
      // The cast takes every event with objects to have the message-received callback's form and
      // every one without to have the disconnected one's; the row picks which.
      if (EventStems[event][0]) {
        result = reinterpret_cast<TLMdestinationMessageReceivedCallback>(callback)(user, inputs,
                                                                                 outputs);
      } else {
        result = reinterpret_cast<TLMdestinationDisconnectedCallback>(callback)(user);
      }
      // Lock is not held here, so the callback may call back into the library.
      ++*made;
      TLMstandinHook hook;
      void* context;
      {
        std::lock_guard<std::mutex> guard(Lock);
        // The thread's own entry is found again by listener and thread, and its index is taken
        // from the pointer.
        Delivering.erase(Delivering.begin() + (ownDeliveryLocked(endpoint, user) - Delivering.data()));
        hook = AfterHook;
        context = AfterHookContext;
      }
      // Notified after the lock is dropped, so woken RemoveListener calls can take it at once.
      DeliveryEnded.notify_all();
      // The hook runs outside the lock on the delivering thread, after the waiters were woken.
      if (hook) hook(context);
      std::lock_guard<std::mutex> guard(Lock);
      // A line such as "event=0 user=0x7 inputs=0x10020 outputs=0x10030 result=0x0 outputs{...}",
      // the braces listing the outputs object's fields in name order as render prints them.
      std::string text = "event=" + decimal(event) + " user=" + hexHandle(user) +
                         " inputs=" + hexHandle(inputs) + " outputs=" + hexHandle(outputs) +
                         " result=" + hexHandle(result) + " outputs{";
      if (Object* object = findLocked(outputs)) {
        bool first = true;
        for (const auto& field : object->Fields) {
          if (!first) text += " ";
          first = false;
          text += field.first + "=" + render(field.second);
        }
      }
      Events.push_back(text + "}");
      // Releases the references made above; an object the callback added a reference to stays
      // alive.
      if (inputs) releaseLocked(inputs);
      if (outputs) releaseLocked(outputs);
    }
  }
}

}  // namespace

// The 157 functions the natives are named after, each by its shape.
#define TLM_STANDIN_Create(F) create(#F, pHandle)
// Each macro passes the function's name as text with the parameters of its shape; MessageGetter
// shares textGetter, and ListenerRelease shares reference, where any operation but AddRef
// releases.
#define TLM_STANDIN_Reference(F) reference(#F, Handle)
#define TLM_STANDIN_Action(F) action(#F, Handle)
#define TLM_STANDIN_TextGetter(F) textGetter(#F, Handle, pValue)
#define TLM_STANDIN_MessageGetter(F) textGetter(#F, Handle, pValue)
#define TLM_STANDIN_TextSetter(F) textSetter(#F, Handle, Value)
#define TLM_STANDIN_BoolGetter(F) boolGetter(#F, Handle, pValue)
#define TLM_STANDIN_BoolSetter(F) boolSetter(#F, Handle, Value)
#define TLM_STANDIN_IntGetter(F) intGetter(#F, Handle, pValue)
#define TLM_STANDIN_IntSetter(F) intSetter(#F, Handle, Value)
#define TLM_STANDIN_DateGetter(F) dateGetter(#F, Handle, pValue)
#define TLM_STANDIN_DateSetter(F) dateSetter(#F, Handle, Value)
#define TLM_STANDIN_ObjectGetter(F) objectGetter(#F, Handle, pObject)
#define TLM_STANDIN_IndexedObjectGetter(F) indexedObjectGetter(#F, Handle, Index, pObject)
#define TLM_STANDIN_ExceptionCreate(F) exceptionCreate(#F, Reserved, pHandle, Description)
#define TLM_STANDIN_AddListener(F) addListener(#F, Handle, UserValue)
#define TLM_STANDIN_ListenerRelease(F) reference(#F, Handle)
#define TLM_STANDIN_Connect(F) connect(#F, Handle, HostName, Port, ChannelName)
#define TLM_STANDIN_WaitWithTimeout(F) waitWithTimeout(#F, Handle, Timeout, pDisconnected)

// Each line of the natives' table becomes a library function named Function, with its shape's
// parameters, that hands its own name to the helper of its shape.
#define TLM_NATIVE(Class, Method, Function, Shape, A, B) \
  TLMerror Function TLM_PARAMS_##Shape { return TLM_STANDIN_##Shape(Function); }
#include "contracts/TLMnatives.def"

// RemoveListener and the callback setters are written out here rather than taken from the table.
TLMerror TLMdestinationRemoveListener(TLMhandle Handle, void* UserValue) {
  return removeListener("TLMdestinationRemoveListener", Handle, UserValue);
}
TLMerror TLMsourceRemoveListener(TLMhandle Handle, void* UserValue) {
  return removeListener("TLMsourceRemoveListener", Handle, UserValue);
}
TLMerror TLMdestinationSetMessageReceivedCallback(TLMdestinationMessageReceivedCallback Callback) {
  return setCallback(TLM_STANDIN_DESTINATION_MESSAGE_RECEIVED,
                     "TLMdestinationSetMessageReceivedCallback", reinterpret_cast<void*>(Callback));
}
TLMerror TLMdestinationSetResubmissionPreviewMessageReceivedCallback(
    TLMdestinationResubmissionPreviewMessageReceivedCallback Callback) {
  return setCallback(TLM_STANDIN_DESTINATION_RESUBMISSION_PREVIEW,
                     "TLMdestinationSetResubmissionPreviewMessageReceivedCallback",
                     reinterpret_cast<void*>(Callback));
}
TLMerror TLMdestinationSetDisconnectedCallback(TLMdestinationDisconnectedCallback Callback) {
  return setCallback(TLM_STANDIN_DESTINATION_DISCONNECTED, "TLMdestinationSetDisconnectedCallback",
                     reinterpret_cast<void*>(Callback));
}
TLMerror TLMsourceSetMessageRequestedCallback(TLMsourceMessageRequestedCallback Callback) {
  return setCallback(TLM_STANDIN_SOURCE_MESSAGE_REQUESTED, "TLMsourceSetMessageRequestedCallback",
                     reinterpret_cast<void*>(Callback));
}
TLMerror TLMsourceSetMessageRequestCompletedCallback(
    TLMsourceMessageRequestCompletedCallback Callback) {
  return setCallback(TLM_STANDIN_SOURCE_MESSAGE_REQUEST_COMPLETED,
                     "TLMsourceSetMessageRequestCompletedCallback",
                     reinterpret_cast<void*>(Callback));
}
TLMerror TLMsourceSetDisconnectedCallback(TLMsourceDisconnectedCallback Callback) {
  return setCallback(TLM_STANDIN_SOURCE_DISCONNECTED, "TLMsourceSetDisconnectedCallback",
                     reinterpret_cast<void*>(Callback));
}
// Only journaled, with any injection answered; the encoding is not kept.
TLMerror TLMcharacterEncodingSetCharacterEncoding(const char* EncodingName) {
  std::lock_guard<std::mutex> guard(Lock);
  record("TLMcharacterEncodingSetCharacterEncoding", {hexText(EncodingName)});
  TLMerror injectedResult = nullptr;
  if (takeInjectionLocked("TLMcharacterEncodingSetCharacterEncoding", &injectedResult, nullptr)) {
    return injectedResult;
  }
  return nullptr;
}

// The control interface.

int TLMstandinLiveCount(const char* Kind) {
  // A null or empty Kind counts every live object.
  std::lock_guard<std::mutex> guard(Lock);
  int count = 0;
  for (const auto& entry : Objects) {
    if (!Kind || !*Kind || entry.second.Kind == Kind) ++count;
  }
  return count;
}

// -1 for a handle not in the store.
long long TLMstandinRefCount(TLMhandle Handle) {
  std::lock_guard<std::mutex> guard(Lock);
  Object* object = findLocked(Handle);
  return object ? object->Refs : -1;
}

int TLMstandinListenerCount(TLMhandle Endpoint) {
  std::lock_guard<std::mutex> guard(Lock);
  Object* object = findLocked(Endpoint);
  return object ? static_cast<int>(object->Listeners.size()) : -1;
}

// Objects, listeners, callbacks, the hook and the handle counter survive a reset; the preset
// result loses this variable's reference and goes unless a caller still holds one.
void TLMstandinReset(void) {
  std::lock_guard<std::mutex> guard(Lock);
  Journal.clear();
  Injections.clear();
  Events.clear();
  if (PresetResult) releaseLocked(PresetResult);
  PresetResult = nullptr;
}

int TLMstandinJournalCount(void) {
  std::lock_guard<std::mutex> guard(Lock);
  return static_cast<int>(Journal.size());
}

int TLMstandinJournalEntry(int Index, char* Buffer, int Size) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Index < 0 || Index >= static_cast<int>(Journal.size())) return -1;
  // -1 for an index out of range, else the entry's full length as copyOut returns it.
  return copyOut(Journal[Index], Buffer, Size);
}

void TLMstandinInjectError(const char* Function, const char* Description) {
  std::lock_guard<std::mutex> guard(Lock);
  // A null description becomes empty text; an earlier injection for the same function is replaced.
  Injections[Function] = Injected{Injection::Error, Description ? Description : ""};
}

void TLMstandinInjectUnhandled(const char* Function) {
  std::lock_guard<std::mutex> guard(Lock);
  Injections[Function] = Injected{Injection::Unhandled, std::string()};
}

void TLMstandinInjectNullText(const char* Function) {
  std::lock_guard<std::mutex> guard(Lock);
  Injections[Function] = Injected{Injection::NullText, std::string()};
}

void TLMstandinSetText(TLMhandle Handle, const char* Field, const char* Utf8) {
  std::lock_guard<std::mutex> guard(Lock);
  // Unknown handles are ignored; a null text becomes empty.
  if (Object* object = findLocked(Handle)) setLocked(object, Field, 't', 0, 0.0, Utf8 ? Utf8 : "");
}

void TLMstandinSetBool(TLMhandle Handle, const char* Field, int Value) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Object* object = findLocked(Handle)) setLocked(object, Field, 'b', Value, 0.0, nullptr);
}

void TLMstandinSetInt(TLMhandle Handle, const char* Field, int Value) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Object* object = findLocked(Handle)) setLocked(object, Field, 'i', Value, 0.0, nullptr);
}

void TLMstandinSetDouble(TLMhandle Handle, const char* Field, double Value) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Object* object = findLocked(Handle)) setLocked(object, Field, 'd', 0, Value, nullptr);
}

void TLMstandinSetObject(TLMhandle Handle, const char* Field, TLMhandle Target) {
  std::lock_guard<std::mutex> guard(Lock);
  Object* object = findLocked(Handle);
  if (!object) return;
  // The new target gains its reference before the old one is released, so setting a field to the
  // object it already names does not destroy it.
  if (Object* target = findLocked(Target)) ++target->Refs;
  Value& value = object->Fields[Field];
  if (value.Type == 'o' && value.Int) {
    TLMhandle old = reinterpret_cast<TLMhandle>(static_cast<std::uintptr_t>(value.Int));
    setLocked(object, Field, 'o', reinterpret_cast<std::uintptr_t>(Target), 0.0, nullptr);
    releaseLocked(old);
  } else {
    setLocked(object, Field, 'o', reinterpret_cast<std::uintptr_t>(Target), 0.0, nullptr);
  }
}

// -1 for an unknown handle or field, else the rendered length as copyOut returns it.
int TLMstandinGetField(TLMhandle Handle, const char* Field, char* Buffer, int Size) {
  std::lock_guard<std::mutex> guard(Lock);
  Object* object = findLocked(Handle);
  if (!object) return -1;
  auto place = object->Fields.find(Field);
  if (place == object->Fields.end()) return -1;
  return copyOut(render(place->second), Buffer, Size);
}

TLMhandle TLMstandinPresetQueryResult(int Success, const char* ErrorDescription) {
  std::lock_guard<std::mutex> guard(Lock);
  // Replaces any earlier preset, releasing only this variable's reference to it; results already
  // handed out keep theirs.
  if (PresetResult) releaseLocked(PresetResult);
  PresetResult = newObjectLocked("logQueryResult");
  Object* result = findLocked(PresetResult);
  setLocked(result, "Success", 'b', Success ? 1 : 0, 0.0, nullptr);
  setLocked(result, "ErrorDescription", 't', 0, 0.0, ErrorDescription ? ErrorDescription : "");
  // Returned without an added reference: the preset holds the only one until an Execute adds more.
  return PresetResult;
}

TLMhandle TLMstandinPresetAddMessage(TLMhandle Result) {
  std::lock_guard<std::mutex> guard(Lock);
  Object* result = findLocked(Result);
  if (!result || result->Kind != "logQueryResult") return nullptr;
  // The message's one reference belongs to the result's Messages list and is released when the
  // result is destroyed.
  TLMhandle message = newObjectLocked("logMessage");
  findLocked(Result)->Messages.push_back(message);
  return message;
}

void* TLMstandinCallback(int Event) {
  std::lock_guard<std::mutex> guard(Lock);
  // Null for an event number out of range.
  return Event >= 0 && Event < 6 ? Callbacks[Event] : nullptr;
}

int TLMstandinFire(int Event, TLMhandle Endpoint, int Mode, int Threads, int PerThread) {
  if (Event < 0 || Event > 5) return -1;
  void* callback;
  std::vector<void*> listeners;
  {
    std::lock_guard<std::mutex> guard(Lock);
    Object* endpoint = findLocked(Endpoint);
    const char* kind = Event < 3 ? "destination" : "source";
    // -1 also for an endpoint of the other kind or an event with no callback set.
    if (!endpoint || endpoint->Kind != kind || !Callbacks[Event]) return -1;
    callback = Callbacks[Event];
    // A copy, so listeners added after this point get none of this fire's deliveries.
    listeners = endpoint->Listeners;
  }
  // Only TLM_STANDIN_THREADS uses Threads; any other mode but the caller's thread uses one new
  // thread. Two listeners, three threads and PerThread 4 give 3 × 4 × 2 = 24 callbacks, fewer if a
  // listener is removed meanwhile.
  int threads = Mode == TLM_STANDIN_THREADS ? Threads : 1;
  std::atomic<int> made{0};
  if (Mode == TLM_STANDIN_CALLER_THREAD) {
    deliver(Event, callback, Endpoint, listeners, PerThread, &made);
  } else {
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
      // listeners goes by reference; the joins below keep it alive until every thread is done.
      running.emplace_back(deliver, Event, callback, Endpoint, std::cref(listeners), PerThread, &made);
    }
    for (std::thread& thread : running) thread.join();
  }
  // The number of callbacks actually made, not of deliveries planned.
  return made.load();
}

int TLMstandinEventCount(void) {
  std::lock_guard<std::mutex> guard(Lock);
  return static_cast<int>(Events.size());
}

int TLMstandinEventRecord(int Index, char* Buffer, int Size) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Index < 0 || Index >= static_cast<int>(Events.size())) return -1;
  // -1 for an index out of range, else the record's full length.
  return copyOut(Events[Index], Buffer, Size);
}

void TLMstandinSetAfterCallbackHook(TLMstandinHook Hook, void* Context) {
  std::lock_guard<std::mutex> guard(Lock);
  // The hook runs after each delivery on the delivering thread; a null hook turns it off.
  AfterHook = Hook;
  AfterHookContext = Context;
}
