// Destinations and sources as listeners. A callback comes on any thread the library
// chooses, so each one finds its own JNIEnv (attaching a thread the JVM has never seen,
// for the callback's length only) and keeps every failure on its side of the boundary:
// a Java exception is described and cleared, an error of ours is reported on standard
// error, and the library always gets the null error handle back.
#include "plugin_bridge/TLMjniListener.h"

#include "COL/COLerror.h"
#include "JNI/JNIcallbackSetup.h"
#include "JNI/JNIimplement.h"
#include "JNI/JNIheldClass.h"
#include "JNI/JNIlistenerRegistry.h"

namespace {

JNIcallbackSetup destinationSetup;
JNIcallbackSetup sourceSetup;

// The event objects' classes, found on the Java thread of a Create (a callback on a thread
// the library starts could not find them there), and looked for again by a Create once
// the loader they came from has gone. A class missing then is not that Create's failure:
// it goes on with nothing pending, and each event that needs the class is reported as not
// delivered.
JNIheldClass DestinationInputs(TLM_PLUGIN_PACKAGE "DestinationMessageReceivedEventInputs");
JNIheldClass DestinationOutputs(TLM_PLUGIN_PACKAGE "DestinationMessageReceivedEventOutputs");
JNIheldClass RequestedInputs(TLM_PLUGIN_PACKAGE "SourceMessageRequestedEventInputs");
JNIheldClass RequestedOutputs(TLM_PLUGIN_PACKAGE "SourceMessageRequestedEventOutputs");
JNIheldClass CompletedInputs(TLM_PLUGIN_PACKAGE "SourceMessageRequestCompletedEventInputs");
JNIheldClass CompletedOutputs(TLM_PLUGIN_PACKAGE "SourceMessageRequestCompletedEventOutputs");

// Null with the JVM's exception pending when the object cannot be made.
jobject wrap(JNIEnv* pEnv, const JNIheldClass& wrapper, TLMhandle handle) {
  jobject made = wrapper.held() ? wrapper.createObject(pEnv, handle) : nullptr;
  if (made == nullptr && !pEnv->ExceptionCheck()) {
    throw COLerror(COLstring("the class ") + wrapper.path() + " or its (J)V constructor was not found.",
                   0, "TLMjniListener", COL_ERROR_PRECONDITION);
  }
  return made;
}

#define TLM_EVENT_SIGNATURE(Inputs, Outputs) \
  "(L" TLM_PLUGIN_PACKAGE Inputs ";L" TLM_PLUGIN_PACKAGE Outputs ";)V"
#define TLM_DESTINATION_EVENT_SIGNATURE \
  TLM_EVENT_SIGNATURE("DestinationMessageReceivedEventInputs", "DestinationMessageReceivedEventOutputs")

// The event kinds, one line each: the class whose callbacks report it and the library's
// name for the event (the callback's setter is TLM<class>Set<event>Callback), the
// listener's method and its signature, the classes of the inputs and outputs objects it
// gets (Objects) or none (Plain), and what the event does for a listener without the
// method. Each line is the kind, its callback and the callback's registration.
#define TLM_DESTINATION_EVENTS(X)                                                                     \
  X(destination, MessageReceived, "messageReceived", TLM_DESTINATION_EVENT_SIGNATURE,                 \
    &DestinationInputs, &DestinationOutputs, Objects, NotDelivered)                                   \
  X(destination, ResubmissionPreviewMessageReceived, "resubmissionPreviewMessageReceived",            \
    TLM_DESTINATION_EVENT_SIGNATURE, &DestinationInputs, &DestinationOutputs, Objects, NotDelivered)  \
  X(destination, Disconnected, "disconnected", "()V", nullptr, nullptr, Plain, NotDelivered)
#define TLM_SOURCE_EVENTS(X)                                                                          \
  X(source, MessageRequested, "messageRequested",                                                     \
    TLM_EVENT_SIGNATURE("SourceMessageRequestedEventInputs", "SourceMessageRequestedEventOutputs"),   \
    &RequestedInputs, &RequestedOutputs, Objects, NotDelivered)                                       \
  X(source, MessageRequestCompleted, "messageRequestCompleted",                                       \
    TLM_EVENT_SIGNATURE("SourceMessageRequestCompletedEventInputs",                                   \
                        "SourceMessageRequestCompletedEventOutputs"),                                 \
    &CompletedInputs, &CompletedOutputs, Objects, NotDelivered)                                       \
  X(source, Disconnected, "disconnected", "()V", nullptr, nullptr, Plain, NotDelivered)
#define TLM_EVENT_KINDS(X) TLM_DESTINATION_EVENTS(X) TLM_SOURCE_EVENTS(X)

#define TLM_EVENT_ENUM(Class, Event, Method, Signature, Inputs, Outputs, Shape, Missing) Class##Event,
enum EventKind { TLM_EVENT_KINDS(TLM_EVENT_ENUM) };
#undef TLM_EVENT_ENUM
#define TLM_EVENT_METHOD(Class, Event, Method, Signature, Inputs, Outputs, Shape, Missing) {Method, Signature},
const JNIeventKind ListenerMethods[] = {TLM_EVENT_KINDS(TLM_EVENT_METHOD)};
#undef TLM_EVENT_METHOD
struct EventObjects {
  JNIheldClass* Inputs;
  JNIheldClass* Outputs;
  JNImissingMethod Missing;
};
#define TLM_EVENT_OBJECTS(Class, Event, Method, Signature, Inputs, Outputs, Shape, Missing) \
  {Inputs, Outputs, JNImissingMethod::Missing},
const EventObjects ObjectsOf[] = {TLM_EVENT_KINDS(TLM_EVENT_OBJECTS)};
#undef TLM_EVENT_OBJECTS

JNIlistenerRegistry& listeners() { return JNIkeptRegistry<ListenerMethods>(); }

const JNIeventRoad destinationRoad = {listeners, destinationSetup.vm(), "tlm_java"};
const JNIeventRoad sourceRoad = {listeners, sourceSetup.vm(), "tlm_java"};

// The event's own step: wraps its objects and calls the listener's method. Returns at the
// first step that leaves a Java exception pending; the road clears it. The outputs are
// wrapped before the inputs.
struct Event {
  EventKind Kind;
  TLMhandle Inputs;
  TLMhandle Outputs;
};

void callListener(JNIEnv* pEnv, const JNIlistenerRegistry::Share& share, const void* event) {
  const Event& call = *static_cast<const Event*>(event);
  const EventObjects& objects = ObjectsOf[call.Kind];
  jobject listener = share.listener();
  jmethodID method = JNIeventMethod(pEnv, share, call.Kind, objects.Missing);
  if (!objects.Inputs) {
    pEnv->CallVoidMethod(listener, method);
    return;
  }
  jobject outputsObject = wrap(pEnv, *objects.Outputs, call.Outputs);
  if (!outputsObject) return;
  jobject inputsObject = wrap(pEnv, *objects.Inputs, call.Inputs);
  if (!inputsObject) return;
  pEnv->CallVoidMethod(listener, method, inputsObject, outputsObject);
}

TLMerror deliver(const JNIeventRoad& road, void* user, EventKind kind, TLMhandle inputs,
                 TLMhandle outputs) noexcept {
  Event event{kind, inputs, outputs};
  JNIdeliverEvent(road, kind, user, callListener, &event);
  return nullptr;
}

// The callbacks, one per line of the table.
#define TLM_CALLBACK_PARAMS_Objects (void* user, TLMhandle inputs, TLMhandle outputs)
#define TLM_CALLBACK_PARAMS_Plain (void* user)
#define TLM_CALLBACK_OBJECTS_Objects inputs, outputs
#define TLM_CALLBACK_OBJECTS_Plain nullptr, nullptr
#define TLM_CALLBACK(Class, Event, Method, Signature, Inputs, Outputs, Shape, Missing) \
  TLMerror on_##Class##Event TLM_CALLBACK_PARAMS_##Shape {                               \
    return deliver(Class##Road, user, Class##Event, TLM_CALLBACK_OBJECTS_##Shape);     \
  }
TLM_EVENT_KINDS(TLM_CALLBACK)
#undef TLM_CALLBACK

#define TLM_REGISTER(Class, Event, Method, Signature, Inputs, Outputs, Shape, Missing) \
  TLM##Class##Set##Event##Callback(on_##Class##Event);

// The text encoding is set before any event can arrive, by whichever class comes first.
void installDestination(JNIEnv*) {
  TLMcharacterEncodingSetCharacterEncoding("UTF-8");
  TLM_DESTINATION_EVENTS(TLM_REGISTER)
}

void installSource(JNIEnv*) {
  TLMcharacterEncodingSetCharacterEncoding("UTF-8");
  TLM_SOURCE_EVENTS(TLM_REGISTER)
}
#undef TLM_REGISTER

}  // namespace

// The event classes are held before anything else, and at every Create: a host may have
// dropped the loader of the first one and loaded our classes again through a new loader.
void TLMdestinationInitialize(JNIEnv* pEnv) {
  DestinationOutputs.hold(pEnv);
  DestinationInputs.hold(pEnv);
  destinationSetup.once(pEnv, installDestination);
}

void TLMsourceInitialize(JNIEnv* pEnv) {
  RequestedOutputs.hold(pEnv);
  RequestedInputs.hold(pEnv);
  CompletedOutputs.hold(pEnv);
  CompletedInputs.hold(pEnv);
  sourceSetup.once(pEnv, installSource);
}

// Destination's and Source's contracts differ only in their functions' names.
const JNIlistenerContract DestinationListeners =
    JNI_LISTENER_CONTRACT(listeners, TLMjniRaiseCurrent, TLMjniGiveBackError, TLMdestination, AnotherListener, Raises);
const JNIlistenerContract SourceListeners =
    JNI_LISTENER_CONTRACT(listeners, TLMjniRaiseCurrent, TLMjniGiveBackError, TLMsource, AnotherListener, Raises);
