/*
 * Stands in for a Java VM in tests. It fills a JNIEnv function table and a JavaVM invoke table
 * whose reserved0 word points at a TESTfakeJniPrivate, so each C entry finds the shared state from
 * the env or vm it is given. References are raw pointers to FakeObject records and method IDs are
 * raw pointers to FakeMethod records, all owned by that state until the fake is destroyed. Each
 * filled JNIEnv entry builds an Entry that takes the recursive lock, counts the call by name and
 * records a violation when an exception is pending; the entry then models classes, method calls,
 * local frames, global and weak references, exceptions, borrowed string characters or thread
 * attachment. Tests define classes and method bodies through TESTfakeJni, steer failures through
 * its faults fields, and afterwards read counters, violations and reference totals; any entry not
 * filled aborts with its name.
 */
#include "tests/support/TESTfakeJni.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct FakeClass;
struct FakeMethod;

// One Java object of any kind. A jobject, jclass, jstring or jthrowable handed out is this
// record's address, so every reference kind to one object is the same pointer; records live in
// TESTfakeJniPrivate::objects until the fake is destroyed.
struct FakeObject {
  // The object's class; null for the class objects that defineClass makes, which carry classValue
  // instead.
  FakeClass* type = nullptr;
  FakeClass* classValue = nullptr;  // set when the object is a class object
  // The UTF-16 characters when the object is a java/lang/String.
  std::u16string text;
  // The long a handle class keeps: set by newObject, the (J)V constructor and Date.setTime, read
  // by valueOf and Date.getTime.
  jlong value = 0;
  // The text of a throwable made by throwNew or ThrowNew, or the modified UTF-8 of the argument to
  // a handle class's (Ljava/lang/String;)V constructor.
  std::string message;
  bool collected = false;  // weak references to it read as null
};

// A defined method; a jmethodID is this record's address, valid while its class's methods map
// holds it.
struct FakeMethod {
  FakeClass* owner;
  std::string name;
  std::string signature;
  // Receives the call's target (null for static calls) and the arguments unpacked by signature; an
  // empty body makes every call return a zeroed jvalue.
  TESTfakeJni::Method body;
};

// A defined class. It stays alive after removal, through TESTfakeJniPrivate::removed, so objects
// and subclasses that point to it keep a valid pointer.
struct FakeClass {
  std::string name;
  // Null only for java/lang/Object, since defineClass aborts when any other class names a super
  // class that is not defined.
  FakeClass* super = nullptr;
  // The class object handed out for this class as a jclass; its classValue points back here.
  FakeObject* object = nullptr;
  // For example getTime with ()J is stored under getTime()J, so overloads of one name get
  // different keys.
  std::map<std::string, std::unique_ptr<FakeMethod>> methods;  // by name + signature
};

// The borrowed characters of GetStringChars and GetStringUTFChars, until released.
struct Borrowed {
  // Only one of the two fields is filled per borrow; the address of that field's buffer is the key
  // in TESTfakeJniPrivate::borrowed.
  std::u16string chars;
  std::string utf;
};

}  // namespace

// The state behind one TESTfakeJni: the two function tables, every object and class, the frames of
// local references, the global and weak sets, the pending exception and the records tests read
// back. The entries and most TESTfakeJni methods hold lock while they use it.
class TESTfakeJniPrivate {
public:
  explicit TESTfakeJniPrivate(TESTfakeJni* owner);

  TESTfakeJni* owner;
  // The tables start zeroed and are filled by the constructor; reserved0 of each points back to
  // this object, which is how fakeOf finds it.
  JNINativeInterface_ envTable;
  JNIEnv_ envObject;
  JNIInvokeInterface_ vmTable;
  JavaVM_ vmObject;

  // Recursive because a method body runs while its calling entry still holds the lock and may call
  // back into the fake (getProperty's body calls newString), and because unloadClass calls
  // removeClass, which locks again.
  mutable std::recursive_mutex lock;
  // Never shrinks, so every handle stays valid until the fake is destroyed, even after its last
  // reference is deleted.
  std::vector<std::unique_ptr<FakeObject>> objects;
  std::map<std::string, std::unique_ptr<FakeClass>> classes;
  // Also keeps the super pointers of subclasses valid after their super class is removed.
  std::vector<std::unique_ptr<FakeClass>> removed;  // still the class of their objects
  std::vector<std::vector<FakeObject*>> frames{1};  // the native method's own frame first
  // Every capacity asked of PushLocalFrame, in call order, including requests that failed.
  std::vector<jint> pushedCapacities;
  // A multiset, so an object made global twice needs two DeleteGlobalRef calls; each deletion
  // removes one entry.
  std::multiset<FakeObject*> globals;
  std::multiset<FakeObject*> weakGlobals;
  // Keyed by the character pointer that was handed out, so a release finds its copy by that
  // pointer alone.
  std::map<const void*, std::unique_ptr<Borrowed>> borrowed;
  // The pending throwable, or null; a new throw replaces any earlier one without a violation.
  FakeObject* pending = nullptr;
  // Threads that may use the env: the constructor adds the creating thread, attach adds the caller
  // and DetachCurrentThread removes it.
  std::set<std::thread::id> attached;
  std::thread::id home = std::this_thread::get_id();  // the thread that made the fake
  // Call counts keyed by the name each entry passes to Entry, or counts under itself; read through
  // TESTfakeJni::calls.
  std::map<std::string, int> calls;
  // Keys are the std::string key of setSystemProperty widened byte by byte to UTF-16.
  std::map<std::u16string, std::u16string> properties;
  // Misuse, such as deleting a reference that is not held, is recorded here instead of ending the
  // test.
  std::vector<std::string> violations;
  std::vector<std::string> fatalErrors;

  // Makes an owned object of the given class, which is null for a class object. No local reference
  // is recorded; callers add one with local when the handle goes to native code.
  FakeObject* make(FakeClass* type) {
    objects.push_back(std::make_unique<FakeObject>());
    objects.back()->type = type;
    return objects.back().get();
  }
  // A new local reference to the object, in the current frame.
  jobject local(FakeObject* object) {
    // A null object is not recorded but still comes back as a null handle; recording the same
    // object twice gives two entries, each needing its own DeleteLocalRef.
    if (object != nullptr) frames.back().push_back(object);
    return reinterpret_cast<jobject>(object);
  }
  // Looks only at live classes, so a removed class is not found.
  FakeClass* findClass(const std::string& name) const {
    auto found = classes.find(name);
    return found == classes.end() ? nullptr : found->second.get();
  }
  // Defines name, or redefines it in place: an existing FakeClass keeps its class object and
  // methods and only gets the new super class, so handles already given out stay valid.
  // java/lang/Object ignores superName and has no super class.
  FakeClass* defineClass(const std::string& name, const std::string& superName) {
    FakeClass* super = name == "java/lang/Object" ? nullptr : findClass(superName);
    if (name != "java/lang/Object" && super == nullptr) {
      fprintf(stderr, "TESTfakeJni: super class %s of %s is not defined\n", superName.c_str(), name.c_str());
      abort();
    }
    // operator[] inserts an empty slot for a new name, which the next lines fill once.
    auto& slot = classes[name];
    if (!slot) {
      slot = std::make_unique<FakeClass>();
      slot->name = name;
      slot->object = make(nullptr);
      slot->object->classValue = slot.get();
    }
    slot->super = super;
    return slot.get();
  }
  // Example: getTime()J defined on java/util/Date is found from a subclass of Date through the
  // super links, but an <init> defined only on Date is not found from the subclass, because the
  // loop stops after the first class.
  FakeMethod* findMethod(FakeClass* type, const std::string& name, const std::string& signature) const {
    // Constructors are not inherited; methods are found in the super classes too.
    for (FakeClass* at = type; at != nullptr; at = name == "<init>" ? nullptr : at->super) {
      auto found = at->methods.find(name + signature);
      if (found != at->methods.end()) return found->second.get();
    }
    return nullptr;
  }
  bool isInstance(const FakeObject* object, const FakeClass* type) const {
    // A class object is an instance of java/lang/Class and, through its super link, of
    // java/lang/Object. The object must not be null; callers check that.
    const FakeClass* at = object->classValue != nullptr ? findClass("java/lang/Class") : object->type;
    for (; at != nullptr; at = at->super) {
      if (at == type) return true;
    }
    return false;
  }
  // The class is looked up, not defined, so an undefined name gives an exception object whose type
  // is null; the message goes into the object's message field.
  void throwNew(const std::string& className, const std::string& message) {
    FakeClass* type = findClass(className);
    pending = make(type);
    pending->message = message;
  }
  void violation(const std::string& text) { violations.push_back(text); }
};

namespace {

// The env and vm given must use this fake's tables, whose reserved0 word holds the private state.
TESTfakeJniPrivate* fakeOf(JNIEnv* env) { return static_cast<TESTfakeJniPrivate*>(env->functions->reserved0); }
TESTfakeJniPrivate* fakeOf(JavaVM* vm) { return static_cast<TESTfakeJniPrivate*>(vm->functions->reserved0); }

FakeObject* objectOf(jobject object) { return reinterpret_cast<FakeObject*>(object); }
jobject handleOf(FakeObject* object) { return reinterpret_cast<jobject>(object); }
// A null jclass maps to null, and so does a handle to an ordinary object, whose classValue is
// null.
FakeClass* classOf(jclass type) { return type == nullptr ? nullptr : objectOf(type)->classValue; }
FakeMethod* methodOf(jmethodID method) { return reinterpret_cast<FakeMethod*>(method); }
jmethodID methodHandleOf(FakeMethod* method) { return reinterpret_cast<jmethodID>(method); }

// One call of an entry: counted, and checked against the rule that a pending exception
// allows only the calls that clear, describe or release.
class Entry {
public:
  // hold takes the lock in the initializer list and releases it only when the Entry goes out of
  // scope at the end of the entry function, so the whole entry, including any method body it runs,
  // is serialized. Pass true for the entries that may run while an exception is pending.
  Entry(TESTfakeJniPrivate* fake, const char* name, bool allowedWhilePending = false)
      : fake(fake), hold(fake->lock) {
    ++fake->calls[name];
    if (fake->pending != nullptr && !allowedWhilePending) {
      fake->violation(std::string(name) + " called with an exception pending");
    }
  }
  TESTfakeJniPrivate* fake;

private:
  std::lock_guard<std::recursive_mutex> hold;
};

// The argument types of a method signature, one letter each ('L' for any reference).
std::string argumentKinds(const std::string& signature) {
  std::string kinds;
  for (size_t at = 1; at < signature.size() && signature[at] != ')'; ++at) {
    char kind = signature[at];
    if (kind == '[') {
      while (signature[at] == '[') ++at;
      // For an array of objects, jump to the ';' ending the element class, and the loop's ++at
      // steps past it; for an array of primitives, at already points at the element letter, which
      // ++at skips.
      if (signature[at] == 'L') at = signature.find(';', at);
      kinds += 'L';
    } else if (kind == 'L') {
      at = signature.find(';', at);
      kinds += 'L';
    } else {
      kinds += kind;
    }
  }
  return kinds;
}

// Reads one vararg per kind in signature order; the method must not be null, since its signature
// is read first.
std::vector<jvalue> argumentsOf(FakeMethod* method, va_list args) {
  std::vector<jvalue> values;
  for (char kind : argumentKinds(method->signature)) {
    jvalue value{};
    switch (kind) {
      // By the C rules for variadic calls, arguments narrower than int arrive promoted to int and
      // float arrives promoted to double, so they are read as those types and then narrowed.
      case 'Z': value.z = static_cast<jboolean>(va_arg(args, int)); break;
      case 'B': value.b = static_cast<jbyte>(va_arg(args, int)); break;
      case 'C': value.c = static_cast<jchar>(va_arg(args, int)); break;
      case 'S': value.s = static_cast<jshort>(va_arg(args, int)); break;
      case 'I': value.i = va_arg(args, jint); break;
      case 'J': value.j = va_arg(args, jlong); break;
      case 'F': value.f = static_cast<jfloat>(va_arg(args, double)); break;
      case 'D': value.d = va_arg(args, double); break;
      default: value.l = va_arg(args, jobject); break;
    }
    values.push_back(value);
  }
  return values;
}

// Copies exactly as many jvalues as the signature has arguments, so the caller's array must hold
// at least that many.
std::vector<jvalue> argumentsOf(FakeMethod* method, const jvalue* args) {
  size_t count = argumentKinds(method->signature).size();
  return std::vector<jvalue>(args, args + count);
}

// Shared by NewObject and every Call entry. A null method ID records a violation and yields a
// zeroed jvalue, and a method without a body yields zero as well.
jvalue invoke(TESTfakeJniPrivate* fake, jobject self, jmethodID id, const std::vector<jvalue>& args) {
  FakeMethod* method = methodOf(id);
  if (method == nullptr) {
    fake->violation("a call through a null method ID");
    return jvalue{};
  }
  if (!method->body) return jvalue{};
  // The body runs while the entry still holds the lock; an exception it leaves pending stays
  // pending for the caller.
  jvalue result = method->body(self, args);
  // A returned reference is a new local reference of the caller's frame.
  if (method->signature.back() == ';' || method->signature[method->signature.find(')') + 1] == '[') {
    fake->local(objectOf(result.l));
  }
  return result;
}

// Modified UTF-8 of JNI (no supplementary characters in four bytes, zero as two bytes).
std::string modifiedUtf8(const std::u16string& text) {
  // Each UTF-16 unit is encoded on its own, so a supplementary character's two surrogates become
  // two three-byte sequences, six bytes in all. Example: U+0000 gives C0 80, U+00E9 gives C3 A9
  // and U+0041 gives the single byte 41.
  std::string out;
  for (char16_t unit : text) {
    if (unit != 0 && unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

// Decodes one-, two- or three-byte sequences up to the terminating zero byte. Each later byte of a
// sequence is checked for zero first, so a truncated sequence never reads past the terminator. A
// lead byte that fits none of the forms, including a four-byte lead, or a truncated sequence adds
// U+FFFD and moves on by one byte. Example: C0 80 gives U+0000.
std::u16string fromModifiedUtf8(const char* bytes) {
  std::u16string out;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
  while (*at != 0) {
    if (*at < 0x80) {
      out += static_cast<char16_t>(*at++);
    } else if ((*at & 0xE0) == 0xC0 && at[1] != 0) {
      out += static_cast<char16_t>(((at[0] & 0x1F) << 6) | (at[1] & 0x3F));
      at += 2;
    } else if ((*at & 0xF0) == 0xE0 && at[1] != 0 && at[2] != 0) {
      out += static_cast<char16_t>(((at[0] & 0x0F) << 12) | ((at[1] & 0x3F) << 6) | (at[2] & 0x3F));
      at += 3;
    } else {
      out += u'\uFFFD';
      ++at;
    }
  }
  return out;
}

// ---- the filled JNIEnv entries

jint JNICALL getVersion(JNIEnv* env) {
  // Always reports version 1.8.
  Entry e(fakeOf(env), "GetVersion");
  return JNI_VERSION_1_8;
}

jclass JNICALL findClass(JNIEnv* env, const char* name) {
  Entry e(fakeOf(env), "FindClass");
  const std::string& failure = e.fake->owner->faults.findClassFailsWith;
  const std::string& only = e.fake->owner->faults.findClassFailsOnlyFor;
  // A non-empty findClassFailsWith makes FindClass throw that class with the asked name as message
  // and return null, either for every name or, when findClassFailsOnlyFor is set, for that name
  // alone.
  if (!failure.empty() && (only.empty() || only == name)) {
    e.fake->throwNew(failure, name);
    return nullptr;
  }
  FakeClass* type = e.fake->findClass(name);
  // With classesOfAChildLoader set, threads other than the one that made the fake see only names
  // beginning with java/; other classes then fail as if not defined.
  if (e.fake->owner->faults.classesOfAChildLoader && std::this_thread::get_id() != e.fake->home &&
      std::string(name).compare(0, 5, "java/") != 0) {
    type = nullptr;
  }
  if (type == nullptr) {
    e.fake->throwNew("java/lang/NoClassDefFoundError", name);
    return nullptr;
  }
  // Returns a new local reference to the class object, recorded in the top frame.
  return static_cast<jclass>(e.fake->local(type->object));
}

jclass JNICALL getObjectClass(JNIEnv* env, jobject object) {
  Entry e(fakeOf(env), "GetObjectClass");
  FakeObject* self = objectOf(object);
  // A class object reports java/lang/Class as its class.
  FakeClass* type = self->classValue != nullptr ? e.fake->findClass("java/lang/Class") : self->type;
  return static_cast<jclass>(e.fake->local(type->object));
}

jboolean JNICALL isInstanceOf(JNIEnv* env, jobject object, jclass type) {
  Entry e(fakeOf(env), "IsInstanceOf");
  // A null object counts as an instance of any class; a null or non-class jclass matches nothing.
  return object == nullptr || e.fake->isInstance(objectOf(object), classOf(type)) ? JNI_TRUE : JNI_FALSE;
}

jboolean JNICALL isSameObject(JNIEnv* env, jobject first, jobject second) {
  Entry e(fakeOf(env), "IsSameObject");
  // All reference kinds of one object are its own address, so comparing pointers compares objects.
  return first == second ? JNI_TRUE : JNI_FALSE;
}

jmethodID JNICALL getMethodID(JNIEnv* env, jclass type, const char* name, const char* signature) {
  Entry e(fakeOf(env), "GetMethodID");
  // Looks in the class and its super classes by the exact name and signature; a miss throws
  // NoSuchMethodError with the name as message.
  FakeMethod* method = e.fake->findMethod(classOf(type), name, signature);
  if (method == nullptr) {
    e.fake->throwNew("java/lang/NoSuchMethodError", name);
    return nullptr;
  }
  return methodHandleOf(method);
}

jint JNICALL throwObject(JNIEnv* env, jthrowable object) {
  Entry e(fakeOf(env), "Throw");
  // A non-zero throwResult is returned as is, and nothing becomes pending.
  if (e.fake->owner->faults.throwResult != 0) return e.fake->owner->faults.throwResult;
  e.fake->pending = objectOf(object);
  return 0;
}

jint JNICALL throwNew(JNIEnv* env, jclass type, const char* message) {
  Entry e(fakeOf(env), "ThrowNew");
  if (e.fake->owner->faults.throwNewResult != 0) return e.fake->owner->faults.throwNewResult;
  e.fake->pending = e.fake->make(classOf(type));
  // A null message is stored as empty text.
  e.fake->pending->message = message == nullptr ? "" : message;
  return 0;
}

jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
  Entry e(fakeOf(env), "ExceptionOccurred", true);
  // A new local reference to the pending exception; with none pending it returns null and records
  // nothing.
  return static_cast<jthrowable>(e.fake->local(e.fake->pending));
}

void JNICALL exceptionDescribe(JNIEnv* env) {
  Entry e(fakeOf(env), "ExceptionDescribe", true);
  // Clears the pending exception as ExceptionClear does; nothing is printed.
  e.fake->pending = nullptr;
}

void JNICALL exceptionClear(JNIEnv* env) {
  Entry e(fakeOf(env), "ExceptionClear", true);
  e.fake->pending = nullptr;
}

jboolean JNICALL exceptionCheck(JNIEnv* env) {
  Entry e(fakeOf(env), "ExceptionCheck", true);
  return e.fake->pending != nullptr ? JNI_TRUE : JNI_FALSE;
}

void JNICALL fatalError(JNIEnv* env, const char* message) {
  Entry e(fakeOf(env), "FatalError");
  // Recorded for the test to read instead of ending the process, so the test goes on after it.
  e.fake->fatalErrors.push_back(message);
}

jint JNICALL pushLocalFrame(JNIEnv* env, jint capacity) {
  Entry e(fakeOf(env), "PushLocalFrame", true);
  // Recorded before the fault check, so a failing request appears too.
  e.fake->pushedCapacities.push_back(capacity);
  int failsFrom = e.fake->owner->faults.pushLocalFrameFailsFrom;
  // A negative pushLocalFrameFailsFrom never fails. Example: with 16, a request for 16 or more
  // throws OutOfMemoryError and returns JNI_ENOMEM with no frame pushed, while a request for 8
  // succeeds.
  if (failsFrom >= 0 && capacity >= failsFrom) {
    e.fake->throwNew("java/lang/OutOfMemoryError", "local frame");
    return JNI_ENOMEM;
  }
  e.fake->frames.emplace_back();
  return 0;
}

jobject JNICALL popLocalFrame(JNIEnv* env, jobject result) {
  Entry e(fakeOf(env), "PopLocalFrame", true);
  // The base frame cannot be popped; asking with no pushed frame records a violation and returns
  // null.
  if (e.fake->frames.size() < 2) {
    e.fake->violation("PopLocalFrame without a pushed frame");
    return nullptr;
  }
  e.fake->frames.pop_back();
  // Every reference of the popped frame is dropped; result, which may have been local only there,
  // is recorded again in the frame now on top. A null result gives null.
  return e.fake->local(objectOf(result));
}

jobject JNICALL newGlobalRef(JNIEnv* env, jobject object) {
  Entry e(fakeOf(env), "NewGlobalRef");
  // Returns the same pointer; a null object is returned without being recorded.
  if (object != nullptr) e.fake->globals.insert(objectOf(object));
  return object;
}

void JNICALL deleteGlobalRef(JNIEnv* env, jobject object) {
  Entry e(fakeOf(env), "DeleteGlobalRef", true);
  if (object == nullptr) return;
  // Finds and erases one entry of the multiset, so other global references to the object remain.
  auto found = e.fake->globals.find(objectOf(object));
  if (found == e.fake->globals.end()) {
    e.fake->violation("DeleteGlobalRef of a reference that is not global");
    return;
  }
  e.fake->globals.erase(found);
}

// A weak reference is the object's own pointer, as a global one is; once the object has
// been collected, a new local reference from it is null.
jweak JNICALL newWeakGlobalRef(JNIEnv* env, jobject object) {
  Entry e(fakeOf(env), "NewWeakGlobalRef");
  if (object != nullptr) e.fake->weakGlobals.insert(objectOf(object));
  return object;
}

void JNICALL deleteWeakGlobalRef(JNIEnv* env, jweak object) {
  Entry e(fakeOf(env), "DeleteWeakGlobalRef", true);
  if (object == nullptr) return;
  auto found = e.fake->weakGlobals.find(objectOf(object));
  if (found == e.fake->weakGlobals.end()) {
    e.fake->violation("DeleteWeakGlobalRef of a reference that is not a weak global one");
    return;
  }
  e.fake->weakGlobals.erase(found);
}

jobject JNICALL newLocalRef(JNIEnv* env, jobject object) {
  Entry e(fakeOf(env), "NewLocalRef");
  // A weak reference is the object's own pointer, so this turns one back into a local reference; a
  // collected object gives null.
  if (object != nullptr && objectOf(object)->collected) return nullptr;
  return e.fake->local(objectOf(object));
}

void JNICALL deleteLocalRef(JNIEnv* env, jobject object) {
  Entry e(fakeOf(env), "DeleteLocalRef", true);
  if (object == nullptr) return;
  // Searches from the top frame down and removes the first match only, so an object recorded twice
  // keeps one entry. A handle held in no frame records a violation.
  for (auto frame = e.fake->frames.rbegin(); frame != e.fake->frames.rend(); ++frame) {
    for (auto at = frame->begin(); at != frame->end(); ++at) {
      if (*at == objectOf(object)) {
        frame->erase(at);
        return;
      }
    }
  }
  e.fake->violation("DeleteLocalRef of a reference that is not local");
}

// Always succeeds; no limit is kept on local references.
jint JNICALL ensureLocalCapacity(JNIEnv* env, jint) {
  Entry e(fakeOf(env), "EnsureLocalCapacity");
  return 0;
}

jobject newObjectOf(TESTfakeJniPrivate* fake, jclass type, jmethodID id, const std::vector<jvalue>& args) {
  // With newObjectFails set, throws OutOfMemoryError before making anything.
  if (fake->owner->faults.newObjectFails) {
    fake->throwNew("java/lang/OutOfMemoryError", "object");
    return nullptr;
  }
  FakeObject* object = fake->make(classOf(type));
  invoke(fake, handleOf(object), id, args);
  // The object is made before the constructor runs. If an exception is pending afterwards, null is
  // returned and no local reference is recorded, though the object stays owned in objects.
  if (fake->pending != nullptr) return nullptr;
  return fake->local(object);
}

jobject JNICALL newObject(JNIEnv* env, jclass type, jmethodID id, ...) {
  Entry e(fakeOf(env), "NewObject");
  va_list args;
  va_start(args, id);
  // The arguments are read before va_end, while the list is valid; the V and A forms below take
  // the same path and also count under NewObject.
  std::vector<jvalue> values = argumentsOf(methodOf(id), args);
  va_end(args);
  return newObjectOf(e.fake, type, id, values);
}

jobject JNICALL newObjectV(JNIEnv* env, jclass type, jmethodID id, va_list args) {
  Entry e(fakeOf(env), "NewObject");
  return newObjectOf(e.fake, type, id, argumentsOf(methodOf(id), args));
}

jobject JNICALL newObjectA(JNIEnv* env, jclass type, jmethodID id, const jvalue* args) {
  Entry e(fakeOf(env), "NewObject");
  return newObjectOf(e.fake, type, id, argumentsOf(methodOf(id), args));
}

// The Call<Type>Method entries, in their three argument forms, instance and static.
#define TEST_FAKE_CALLS(Type, type, member)                                                          \
  type JNICALL call##Type##Method(JNIEnv* env, jobject self, jmethodID id, ...) {                  \
    Entry e(fakeOf(env), "Call" #Type "Method");                                                   \
    va_list args;                                                                                  \
    va_start(args, id);                                                                            \
    std::vector<jvalue> values = argumentsOf(methodOf(id), args);                                  \
    va_end(args);                                                                                  \
    return static_cast<type>(invoke(e.fake, self, id, values).member);                             \
  }                                                                                                \
  type JNICALL call##Type##MethodV(JNIEnv* env, jobject self, jmethodID id, va_list args) {        \
    Entry e(fakeOf(env), "Call" #Type "Method");                                                  \
    return static_cast<type>(invoke(e.fake, self, id, argumentsOf(methodOf(id), args)).member);   \
  }                                                                                                \
  type JNICALL call##Type##MethodA(JNIEnv* env, jobject self, jmethodID id, const jvalue* args) {  \
    Entry e(fakeOf(env), "Call" #Type "Method");                                                  \
    return static_cast<type>(invoke(e.fake, self, id, argumentsOf(methodOf(id), args)).member);   \
  }                                                                                                \
  type JNICALL callStatic##Type##Method(JNIEnv* env, jclass, jmethodID id, ...) {                  \
    Entry e(fakeOf(env), "CallStatic" #Type "Method");                                             \
    va_list args;                                                                                  \
    va_start(args, id);                                                                            \
    std::vector<jvalue> values = argumentsOf(methodOf(id), args);                                  \
    va_end(args);                                                                                  \
    return static_cast<type>(invoke(e.fake, nullptr, id, values).member);                          \
  }                                                                                                \
  type JNICALL callStatic##Type##MethodV(JNIEnv* env, jclass, jmethodID id, va_list args) {        \
    Entry e(fakeOf(env), "CallStatic" #Type "MethodV");                                            \
    return static_cast<type>(invoke(e.fake, nullptr, id, argumentsOf(methodOf(id), args)).member); \
  }
// The return types with filled Call entries; each X expands to the instance plain, V and A forms
// and the static plain and V forms. The instance V and A forms count under the plain name, while
// the static V form counts under its own name ending in V. The static A form is not defined, so
// its slot stays a stub.
#define TEST_FAKE_TYPES(X)              \
  X(Object, jobject, l)                 \
  X(Boolean, jboolean, z)               \
  X(Int, jint, i)                       \
  X(Long, jlong, j)                     \
  X(Double, jdouble, d)
// Static calls ignore their jclass and pass a null target, so the method ID alone picks the body.
TEST_FAKE_TYPES(TEST_FAKE_CALLS)
#undef TEST_FAKE_CALLS

void JNICALL callVoidMethod(JNIEnv* env, jobject self, jmethodID id, ...) {
  Entry e(fakeOf(env), "CallVoidMethod");
  va_list args;
  va_start(args, id);
  std::vector<jvalue> values = argumentsOf(methodOf(id), args);
  va_end(args);
  invoke(e.fake, self, id, values);
}

// The V and A forms count under CallVoidMethod, as the plain form does; the result of invoke is
// discarded.
void JNICALL callVoidMethodV(JNIEnv* env, jobject self, jmethodID id, va_list args) {
  Entry e(fakeOf(env), "CallVoidMethod");
  invoke(e.fake, self, id, argumentsOf(methodOf(id), args));
}

void JNICALL callVoidMethodA(JNIEnv* env, jobject self, jmethodID id, const jvalue* args) {
  Entry e(fakeOf(env), "CallVoidMethod");
  invoke(e.fake, self, id, argumentsOf(methodOf(id), args));
}

// Of the static void forms only the plain one is filled; its jclass is ignored and the target
// passed to the body is null.
void JNICALL callStaticVoidMethod(JNIEnv* env, jclass, jmethodID id, ...) {
  Entry e(fakeOf(env), "CallStaticVoidMethod");
  va_list args;
  va_start(args, id);
  std::vector<jvalue> values = argumentsOf(methodOf(id), args);
  va_end(args);
  invoke(e.fake, nullptr, id, values);
}

jmethodID JNICALL getStaticMethodID(JNIEnv* env, jclass type, const char* name, const char* signature) {
  Entry e(fakeOf(env), "GetStaticMethodID");
  // Uses the same lookup as GetMethodID, including super classes; nothing marks a method as
  // static.
  FakeMethod* method = e.fake->findMethod(classOf(type), name, signature);
  if (method == nullptr) {
    e.fake->throwNew("java/lang/NoSuchMethodError", name);
    return nullptr;
  }
  return methodHandleOf(method);
}

// Makes a java/lang/String object and records it in the top frame; shared by NewString and
// NewStringUTF.
jstring newStringOf(TESTfakeJniPrivate* fake, std::u16string text) {
  FakeObject* object = fake->make(fake->findClass("java/lang/String"));
  object->text = std::move(text);
  return static_cast<jstring>(fake->local(object));
}

jstring JNICALL newString(JNIEnv* env, const jchar* chars, jsize length) {
  Entry e(fakeOf(env), "NewString");
  // Copies length UTF-16 units, so embedded zero units are kept.
  return newStringOf(e.fake, std::u16string(reinterpret_cast<const char16_t*>(chars), length));
}

jstring JNICALL newStringUTF(JNIEnv* env, const char* bytes) {
  Entry e(fakeOf(env), "NewStringUTF");
  // The bytes are decoded as modified UTF-8 up to their terminating zero.
  return newStringOf(e.fake, fromModifiedUtf8(bytes));
}

jsize JNICALL getStringLength(JNIEnv* env, jstring string) {
  Entry e(fakeOf(env), "GetStringLength");
  // A stringLength fault of zero or more is returned for every string instead of the real count of
  // UTF-16 units.
  if (e.fake->owner->faults.stringLength >= 0) return e.fake->owner->faults.stringLength;
  return static_cast<jsize>(objectOf(string)->text.size());
}

jsize JNICALL getStringUTFLength(JNIEnv* env, jstring string) {
  Entry e(fakeOf(env), "GetStringUTFLength");
  // Bytes of the modified UTF-8 form without a terminator; example: U+00E9 counts as two bytes and
  // U+0000 also as two.
  return static_cast<jsize>(modifiedUtf8(objectOf(string)->text).size());
}

const jchar* JNICALL getStringChars(JNIEnv* env, jstring string, jboolean* isCopy) {
  Entry e(fakeOf(env), "GetStringChars");
  // With getStringCharsFails set, throws OutOfMemoryError and returns null; nothing is borrowed.
  if (e.fake->owner->faults.getStringCharsFails) {
    e.fake->throwNew("java/lang/OutOfMemoryError", "string characters");
    return nullptr;
  }
  // Always a copy. The characters go into a heap Borrowed record whose address does not change
  // when the unique_ptr moves into the map, so the returned pointer stays valid until it is
  // released.
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  auto held = std::make_unique<Borrowed>();
  held->chars = objectOf(string)->text;
  const jchar* chars = reinterpret_cast<const jchar*>(held->chars.c_str());
  e.fake->borrowed[chars] = std::move(held);
  return chars;
}

void JNICALL releaseStringChars(JNIEnv* env, jstring, const jchar* chars) {
  Entry e(fakeOf(env), "ReleaseStringChars", true);
  // Only the pointer matters; the jstring is ignored. A pointer not borrowed, or already released,
  // records a violation.
  if (e.fake->borrowed.erase(chars) == 0) e.fake->violation("ReleaseStringChars of characters not borrowed");
}

const char* JNICALL getStringUTFChars(JNIEnv* env, jstring string, jboolean* isCopy) {
  Entry e(fakeOf(env), "GetStringUTFChars");
  if (e.fake->owner->faults.getStringUtfCharsFails) {
    e.fake->throwNew("java/lang/OutOfMemoryError", "string characters");
    return nullptr;
  }
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  auto held = std::make_unique<Borrowed>();
  // Same scheme as GetStringChars, with the modified UTF-8 bytes terminated by c_str.
  held->utf = modifiedUtf8(objectOf(string)->text);
  const char* chars = held->utf.c_str();
  e.fake->borrowed[chars] = std::move(held);
  return chars;
}

void JNICALL releaseStringUTFChars(JNIEnv* env, jstring, const char* chars) {
  Entry e(fakeOf(env), "ReleaseStringUTFChars", true);
  if (e.fake->borrowed.erase(chars) == 0) e.fake->violation("ReleaseStringUTFChars of characters not borrowed");
}

jint JNICALL getJavaVM(JNIEnv* env, JavaVM** vm) {
  Entry e(fakeOf(env), "GetJavaVM");
  // With getJavaVmFails set, the out pointer is nulled and JNI_ERR returned.
  if (e.fake->owner->faults.getJavaVmFails) {
    *vm = nullptr;
    return JNI_ERR;
  }
  *vm = &e.fake->vmObject;
  return 0;
}

// ---- the filled JavaVM entries

jint JNICALL getEnv(JavaVM* vm, void** env, jint) {
  // Not an Entry, so it takes the lock and counts itself, and is never flagged while an exception
  // is pending; the version argument is ignored.
  TESTfakeJniPrivate* fake = fakeOf(vm);
  std::lock_guard<std::recursive_mutex> hold(fake->lock);
  ++fake->calls["GetEnv"];
  const TESTfakeJni::Faults& faults = fake->owner->faults;
  // With getEnvOverridden set, the configured result is returned and env is set or nulled by
  // getEnvGivesEnv, whatever the calling thread.
  if (faults.getEnvOverridden) {
    *env = faults.getEnvGivesEnv ? &fake->envObject : nullptr;
    return faults.getEnvResult;
  }
  // Otherwise only attached threads get the env; others get null and JNI_EDETACHED.
  if (fake->attached.count(std::this_thread::get_id()) == 0) {
    *env = nullptr;
    return JNI_EDETACHED;
  }
  *env = &fake->envObject;
  return JNI_OK;
}

// Shared by both attach entries and counted under the entry name passed in. The thread arguments
// are ignored, and attaching an attached thread again changes nothing, since attached is a set.
jint attach(JavaVM* vm, void** env, const char* entry) {
  TESTfakeJniPrivate* fake = fakeOf(vm);
  std::lock_guard<std::recursive_mutex> hold(fake->lock);
  ++fake->calls[entry];
  const TESTfakeJni::Faults& faults = fake->owner->faults;
  if (faults.attachOverridden) {
    *env = faults.attachGivesEnv ? &fake->envObject : nullptr;
    // Under an override, the thread becomes attached only when the configured result is JNI_OK and
    // an env is given.
    if (faults.attachResult == JNI_OK && faults.attachGivesEnv) fake->attached.insert(std::this_thread::get_id());
    return faults.attachResult;
  }
  fake->attached.insert(std::this_thread::get_id());
  *env = &fake->envObject;
  return JNI_OK;
}

jint JNICALL attachCurrentThread(JavaVM* vm, void** env, void*) { return attach(vm, env, "AttachCurrentThread"); }

jint JNICALL attachCurrentThreadAsDaemon(JavaVM* vm, void** env, void*) {
  return attach(vm, env, "AttachCurrentThreadAsDaemon");
}

jint JNICALL detachCurrentThread(JavaVM* vm) {
  TESTfakeJniPrivate* fake = fakeOf(vm);
  std::lock_guard<std::recursive_mutex> hold(fake->lock);
  ++fake->calls["DetachCurrentThread"];
  // Detaching a thread that is not attached records a violation and returns JNI_EDETACHED; local
  // frames are left as they are.
  if (fake->attached.erase(std::this_thread::get_id()) == 0) {
    fake->violation("DetachCurrentThread of a thread that is not attached");
    return JNI_EDETACHED;
  }
  return JNI_OK;
}

// ---- the stubs of the entries not filled: name the entry and end the test program

[[noreturn]] void unfilled(const char* table, const char* entry) {
  // stderr is flushed before abort so the message is seen before the process ends.
  fprintf(stderr, "TESTfakeJni: %s entry %s is not filled; write it in tests/support/TESTfakeJni.cpp\n", table,
          entry);
  fflush(stderr);
  abort();
}

// One stub per slot listed in TESTfakeJniSlots.def, each naming its entry.
#define TEST_JNI_ENV_SLOT(name) \
  void unfilledEnv_##name() { unfilled("JNIEnv", #name); }
#include "tests/support/TESTfakeJniSlots.def"
#undef TEST_JNI_ENV_SLOT

#define TEST_JNI_ENV_SLOT(name) +1
// Each listed slot expands to +1, so this counts the listed slots.
constexpr int EnvSlotCount = 0
#include "tests/support/TESTfakeJniSlots.def"
    ;
#undef TEST_JNI_ENV_SLOT
// The list covers the whole table: four reserved words and one pointer per entry.
static_assert(sizeof(JNINativeInterface_) == (4 + EnvSlotCount) * sizeof(void*),
              "TESTfakeJniSlots.def does not list every JNIEnv entry");

// DestroyJavaVM is the only JavaVM entry left as a stub.
void unfilledVm_DestroyJavaVM() { unfilled("JavaVM", "DestroyJavaVM"); }

// The slot's function pointer type is deduced, so one template casts a no-argument stub into any
// slot.
template <class Slot>
void stub(Slot& slot, void (*function)()) {
  slot = reinterpret_cast<Slot>(function);
}

// Every listed slot gets its stub first, and the filled entries then overwrite theirs; in the
// other order the stubs would overwrite the filled entries. reserved0 is set by the constructor
// afterwards.
void fillEnvTable(JNINativeInterface_& table) {
#define TEST_JNI_ENV_SLOT(name) stub(table.name, unfilledEnv_##name);
#include "tests/support/TESTfakeJniSlots.def"
#undef TEST_JNI_ENV_SLOT
  table.GetVersion = getVersion;
  table.FindClass = findClass;
  table.GetObjectClass = getObjectClass;
  table.IsInstanceOf = isInstanceOf;
  table.IsSameObject = isSameObject;
  table.GetMethodID = getMethodID;
  table.GetStaticMethodID = getStaticMethodID;
  table.Throw = throwObject;
  table.ThrowNew = throwNew;
  table.ExceptionOccurred = exceptionOccurred;
  table.ExceptionDescribe = exceptionDescribe;
  table.ExceptionClear = exceptionClear;
  table.ExceptionCheck = exceptionCheck;
  table.FatalError = fatalError;
  table.PushLocalFrame = pushLocalFrame;
  table.PopLocalFrame = popLocalFrame;
  table.NewGlobalRef = newGlobalRef;
  table.DeleteGlobalRef = deleteGlobalRef;
  table.NewLocalRef = newLocalRef;
  table.NewWeakGlobalRef = newWeakGlobalRef;
  table.DeleteWeakGlobalRef = deleteWeakGlobalRef;
  table.DeleteLocalRef = deleteLocalRef;
  table.EnsureLocalCapacity = ensureLocalCapacity;
  table.NewObject = newObject;
  table.NewObjectV = newObjectV;
  table.NewObjectA = newObjectA;
#define TEST_FAKE_ASSIGN(Type, type, member)         \
  table.Call##Type##Method = call##Type##Method;     \
  table.Call##Type##MethodV = call##Type##MethodV;   \
  table.Call##Type##MethodA = call##Type##MethodA;   \
  table.CallStatic##Type##Method = callStatic##Type##Method;   \
  table.CallStatic##Type##MethodV = callStatic##Type##MethodV;
  // Assigns the five Call forms of each type in TEST_FAKE_TYPES; the static A slots keep their
  // stubs.
  TEST_FAKE_TYPES(TEST_FAKE_ASSIGN)
#undef TEST_FAKE_ASSIGN
  table.CallVoidMethod = callVoidMethod;
  table.CallVoidMethodV = callVoidMethodV;
  table.CallVoidMethodA = callVoidMethodA;
  table.CallStaticVoidMethod = callStaticVoidMethod;
  table.NewString = newString;
  table.NewStringUTF = newStringUTF;
  table.GetStringLength = getStringLength;
  table.GetStringUTFLength = getStringUTFLength;
  table.GetStringChars = getStringChars;
  table.ReleaseStringChars = releaseStringChars;
  table.GetStringUTFChars = getStringUTFChars;
  table.ReleaseStringUTFChars = releaseStringUTFChars;
  table.GetJavaVM = getJavaVM;
}

// Only DestroyJavaVM is stubbed; reserved0 is set by the constructor.
void fillVmTable(JNIInvokeInterface_& table) {
  stub(table.DestroyJavaVM, unfilledVm_DestroyJavaVM);
  table.AttachCurrentThread = attachCurrentThread;
  table.DetachCurrentThread = detachCurrentThread;
  table.GetEnv = getEnv;
  table.AttachCurrentThreadAsDaemon = attachCurrentThreadAsDaemon;
}

}  // namespace

// The tables are value-initialized to zero before filling; reserved0 is written after filling, so
// fakeOf works from any entry of either table.
TESTfakeJniPrivate::TESTfakeJniPrivate(TESTfakeJni* owner) : owner(owner), envTable(), envObject(), vmTable(), vmObject() {
  fillEnvTable(envTable);
  envTable.reserved0 = this;
  envObject.functions = &envTable;
  fillVmTable(vmTable);
  vmTable.reserved0 = this;
  vmObject.functions = &vmTable;
  // The creating thread starts attached, so GetEnv on it succeeds without an attach call.
  attached.insert(std::this_thread::get_id());

  // Defined in an order where each super class comes before its subclasses, since defineClass
  // aborts on an undefined super class.
  defineClass("java/lang/Object", "");
  defineClass("java/lang/Class", "java/lang/Object");
  defineClass("java/lang/String", "java/lang/Object");
  defineClass("java/lang/Throwable", "java/lang/Object");
  defineClass("java/lang/Exception", "java/lang/Throwable");
  defineClass("java/lang/RuntimeException", "java/lang/Exception");
  defineClass("java/lang/IllegalStateException", "java/lang/RuntimeException");
  defineClass("java/lang/Error", "java/lang/Throwable");
  defineClass("java/lang/LinkageError", "java/lang/Error");
  defineClass("java/lang/NoClassDefFoundError", "java/lang/LinkageError");
  defineClass("java/lang/IncompatibleClassChangeError", "java/lang/LinkageError");
  defineClass("java/lang/NoSuchMethodError", "java/lang/IncompatibleClassChangeError");
  defineClass("java/lang/VirtualMachineError", "java/lang/Error");
  defineClass("java/lang/OutOfMemoryError", "java/lang/VirtualMachineError");
  defineClass("java/lang/StackOverflowError", "java/lang/VirtualMachineError");
}

// java/util/Date is a handle class whose getTime and setTime read and write the object's value
// field.
TESTfakeJni::TESTfakeJni() : pMember(new TESTfakeJniPrivate(this)) {
  defineHandleClass("java/util/Date");
  defineMethod("java/util/Date", "getTime", "()J", [this](jobject self, const std::vector<jvalue>&) {
    jvalue result{};
    result.j = valueOf(self);
    return result;
  });
  defineMethod("java/util/Date", "setTime", "(J)V", [](jobject self, const std::vector<jvalue>& args) {
    objectOf(self)->value = args[0].j;
    return jvalue{};
  });
}

TESTfakeJni::~TESTfakeJni() { delete pMember; }

JNIEnv* TESTfakeJni::env() { return &pMember->envObject; }
JavaVM* TESTfakeJni::vm() { return &pMember->vmObject; }

void TESTfakeJni::setSystemProperty(const std::string& key, const std::u16string& value) {
  // The properties map is never emptied, so the System class and its getProperty method are
  // defined on the first call only.
  if (pMember->properties.empty()) {
    defineClass("java/lang/System");
    defineMethod("java/lang/System", "getProperty", "(Ljava/lang/String;)Ljava/lang/String;",
                 [this](jobject, const std::vector<jvalue>& args) {
                   jvalue result{};
                   // The lookup key is the argument string's UTF-16 text; a missing key returns a
                   // null reference, and a found value becomes a new string that invoke records as
                   // local.
                   auto found = pMember->properties.find(textOf(args[0].l));
                   if (found != pMember->properties.end()) result.l = newString(found->second);
                   return result;
                 });
  }
  // The key is widened one byte per unit, which keeps ASCII keys as they are.
  pMember->properties[std::u16string(key.begin(), key.end())] = value;
}

// Returns the class object as a jclass without recording a local reference.
jclass TESTfakeJni::defineClass(const std::string& name, const std::string& superName) {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  return static_cast<jclass>(handleOf(pMember->defineClass(name, superName)->object));
}

jmethodID TESTfakeJni::defineMethod(const std::string& className, const std::string& name,
                                    const std::string& signature, Method body) {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  FakeClass* type = pMember->findClass(className);
  // A class not yet defined is defined under java/lang/Object first.
  if (type == nullptr) type = pMember->defineClass(className, "java/lang/Object");
  // Defining the same name and signature again replaces the FakeMethod and destroys the old one,
  // so a jmethodID taken for it earlier no longer points to a live method.
  auto& slot = type->methods[name + signature];
  slot = std::make_unique<FakeMethod>(FakeMethod{type, name, signature, std::move(body)});
  return methodHandleOf(slot.get());
}

// Defines two constructors: (J)V stores the long in value, and (Ljava/lang/String;)V stores the
// string's modified UTF-8 in message, leaving message unchanged for a null string.
jclass TESTfakeJni::defineHandleClass(const std::string& name, const std::string& superName) {
  jclass type = defineClass(name, superName);
  defineMethod(name, "<init>", "(J)V", [](jobject self, const std::vector<jvalue>& args) {
    objectOf(self)->value = args[0].j;
    return jvalue{};
  });
  defineMethod(name, "<init>", "(Ljava/lang/String;)V", [](jobject self, const std::vector<jvalue>& args) {
    if (args[0].l != nullptr) objectOf(self)->message = modifiedUtf8(objectOf(args[0].l)->text);
    return jvalue{};
  });
  return type;
}

// An unknown class or method is ignored; the erase destroys the FakeMethod, so its jmethodID must
// not be used afterwards.
void TESTfakeJni::removeMethod(const std::string& className, const std::string& name, const std::string& signature) {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  if (FakeClass* type = pMember->findClass(className)) type->methods.erase(name + signature);
}

void TESTfakeJni::removeClass(const std::string& name) {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  auto found = pMember->classes.find(name);
  if (found == pMember->classes.end()) return;
  // Moved to removed, not destroyed, so existing objects, subclasses and the class object keep
  // valid pointers; FindClass then throws NoClassDefFoundError for the name.
  pMember->removed.push_back(std::move(found->second));
  pMember->classes.erase(found);
}

void TESTfakeJni::unloadClass(const std::string& name) {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  auto found = pMember->classes.find(name);
  if (found == pMember->classes.end()) return;
  // Marks the class object as collected so NewLocalRef through a weak reference to it gives null;
  // removeClass then locks again, which the recursive lock allows.
  found->second->object->collected = true;
  removeClass(name);
}

// No constructor runs and no local reference is recorded; an undefined class is defined under
// java/lang/Object.
jobject TESTfakeJni::newObject(const std::string& className, jlong value) {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  FakeClass* type = pMember->findClass(className);
  if (type == nullptr) type = pMember->defineClass(className, "java/lang/Object");
  FakeObject* object = pMember->make(type);
  object->value = value;
  return handleOf(object);
}

// No local reference is recorded; when a method body returns the string, invoke records one.
jstring TESTfakeJni::newString(const std::u16string& text) {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  FakeObject* object = pMember->make(pMember->findClass("java/lang/String"));
  object->text = text;
  return static_cast<jstring>(handleOf(object));
}

// Takes no lock, as do valueOf and messageOf; the handle must be non-null.
std::u16string TESTfakeJni::textOf(jobject string) const { return objectOf(string)->text; }

// A null handle gives <null>, and a class object gives java/lang/Class.
std::string TESTfakeJni::classNameOf(jobject object) const {
  if (object == nullptr) return "<null>";
  FakeObject* self = objectOf(object);
  return self->classValue != nullptr ? "java/lang/Class" : self->type->name;
}

jlong TESTfakeJni::valueOf(jobject object) const { return objectOf(object)->value; }
std::string TESTfakeJni::messageOf(jobject throwable) const { return objectOf(throwable)->message; }

// Returns the pending exception's handle without recording a local reference, or null when none is
// pending.
jthrowable TESTfakeJni::pending() const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  return static_cast<jthrowable>(handleOf(pMember->pending));
}

// An undefined class name is first defined under java/lang/RuntimeException; any exception already
// pending is replaced.
void TESTfakeJni::throwPending(const std::string& className, const std::string& message) {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  if (pMember->findClass(className) == nullptr) pMember->defineClass(className, "java/lang/RuntimeException");
  pMember->throwNew(className, message);
}

void TESTfakeJni::clearPending() {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  pMember->pending = nullptr;
}

// An entry never called gives zero.
int TESTfakeJni::calls(const std::string& entry) const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  auto found = pMember->calls.find(entry);
  return found == pMember->calls.end() ? 0 : found->second;
}

// Returned by reference without the lock, so the vector seen follows later changes.
const std::vector<std::string>& TESTfakeJni::violations() const { return pMember->violations; }
const std::vector<std::string>& TESTfakeJni::fatalErrors() const { return pMember->fatalErrors; }

std::vector<jint> TESTfakeJni::pushedCapacities() const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  return pMember->pushedCapacities;
}

// The base frame is not counted, so zero means every pushed frame was popped.
int TESTfakeJni::openFrames() const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  return static_cast<int>(pMember->frames.size()) - 1;
}

// Counts the entries of every frame, base frame included; an object recorded twice counts twice.
int TESTfakeJni::localReferences() const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  size_t count = 0;
  for (const auto& frame : pMember->frames) count += frame.size();
  return static_cast<int>(count);
}

int TESTfakeJni::globalReferences() const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  return static_cast<int>(pMember->globals.size());
}

int TESTfakeJni::weakGlobalReferences() const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  return static_cast<int>(pMember->weakGlobals.size());
}

// Character buffers given out by GetStringChars or GetStringUTFChars and not yet released.
int TESTfakeJni::borrowedChars() const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  return static_cast<int>(pMember->borrowed.size());
}

// True for the creating thread until it detaches.
bool TESTfakeJni::currentThreadAttached() const {
  std::lock_guard<std::recursive_mutex> hold(pMember->lock);
  return pMember->attached.count(std::this_thread::get_id()) != 0;
}
