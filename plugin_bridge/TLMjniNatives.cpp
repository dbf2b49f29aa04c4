// The 157 natives of com.olvenmark.tollmere.plugin, expanded from TLMnatives.def: each
// line becomes one exported function that hands its arguments to the road of its shape
// (TLMjniImplement) together with the library function of its name.
#include "plugin_bridge/TLMjniImplement.h"
#include "plugin_bridge/TLMjniListener.h"

namespace {

// Every class but Destination and Source sets the text encoding under a flag of its own;
// those two do it in their larger set-up (TLMjniListener).
#define TLM_ENCODING_CLASSES(X)                    \
  X(PluginException)                               \
  X(LogQuery)                                      \
  X(LogQueryResult)                                \
  X(LogMessage)                                    \
  X(DisconnectReason)                              \
  X(DestinationMessageReceivedEventInputs)         \
  X(DestinationMessageReceivedEventOutputs)        \
  X(SourceMessageRequestedEventInputs)             \
  X(SourceMessageRequestedEventOutputs)            \
  X(SourceMessageRequestCompletedEventInputs)      \
  X(SourceMessageRequestCompletedEventOutputs)

// Each class in the list expands to a flag of its own and a set-up named <Class>Setup that hands
// that flag to TLMjavaInitializeEncoding; the Create, MessageGetter and ExceptionCreate bodies
// below find the set-up by pasting Class##Setup, so a class used with those shapes needs a line
// here or one of the two hand-written set-ups.
#define TLM_ENCODING_SETUP(Class)                                 \
  TLMencodingFlag Class##Encoding;                                \
  void Class##Setup(JNIEnv*) { TLMjavaInitializeEncoding(Class##Encoding); }
TLM_ENCODING_CLASSES(TLM_ENCODING_SETUP)
#undef TLM_ENCODING_SETUP

void DestinationSetup(JNIEnv* pEnv) { TLMdestinationInitialize(pEnv); }
// Destination and Source get set-ups under the same <Class>Setup names, so their table lines paste
// to these two, which forward to the listener set-up in TLMjniListener that holds the event
// classes and registers the callbacks.
void SourceSetup(JNIEnv* pEnv) { TLMsourceInitialize(pEnv); }

}  // namespace

// Per shape: the native's result type, then its parameters and body. Class names the
// class's set-up, Function the library function; A and B are the table's shape arguments.
#define TLM_RESULT_Create jlong
// Every native but AddListener is static, its second parameter the unused jclass; a Create takes
// no Java argument and returns the new handle as a jlong, with the class's set-up passed along to
// TLMjniCreate.
#define TLM_BODY_Create(Class, Function, A, B) \
  (JNIEnv * pEnv, jclass) { return TLMjniCreate(pEnv, Class##Setup, Function); }
#define TLM_RESULT_Reference void
// The handle the Java side holds comes back as a jlong; Reference and Action pass only it and the
// library function.
#define TLM_BODY_Reference(Class, Function, A, B) \
  (JNIEnv * pEnv, jclass, jlong Handle) { TLMjniReference(pEnv, Handle, Function); }
#define TLM_RESULT_Action void
#define TLM_BODY_Action(Class, Function, A, B) \
  (JNIEnv * pEnv, jclass, jlong Handle) { TLMjniAction(pEnv, Handle, Function); }
#define TLM_RESULT_TextGetter jstring
#define TLM_BODY_TextGetter(Class, Function, A, B) \
  (JNIEnv * pEnv, jclass, jlong Handle) { return TLMjniTextGetter(pEnv, Handle, Function); }
#define TLM_RESULT_MessageGetter jstring
// Unlike TextGetter, the message getter also carries its class's set-up to TLMjniMessageGetter.
#define TLM_BODY_MessageGetter(Class, Function, A, B)                  \
  (JNIEnv * pEnv, jclass, jlong Handle) {                              \
    return TLMjniMessageGetter(pEnv, Class##Setup, Handle, Function); \
  }
#define TLM_RESULT_TextSetter void
// A and B are the table line's shape arguments, passed through untouched; what they mean is up to
// the helper, here as for DateSetter, ExceptionCreate and Connect.
#define TLM_BODY_TextSetter(Class, Function, A, B)               \
  (JNIEnv * pEnv, jclass, jlong Handle, jstring Value) {         \
    TLMjniTextSetter(pEnv, Handle, Value, A, B, Function);       \
  }
#define TLM_RESULT_BoolGetter jboolean
#define TLM_BODY_BoolGetter(Class, Function, A, B) \
  (JNIEnv * pEnv, jclass, jlong Handle) { return TLMjniBoolGetter(pEnv, Handle, Function); }
#define TLM_RESULT_BoolSetter void
#define TLM_BODY_BoolSetter(Class, Function, A, B)                                \
  (JNIEnv * pEnv, jclass, jlong Handle, jboolean Value) {                         \
    TLMjniBoolSetter(pEnv, Handle, Value, Function);                              \
  }
#define TLM_RESULT_IntGetter jint
#define TLM_BODY_IntGetter(Class, Function, A, B) \
  (JNIEnv * pEnv, jclass, jlong Handle) { return TLMjniIntGetter(pEnv, Handle, Function); }
#define TLM_RESULT_IntSetter void
#define TLM_BODY_IntSetter(Class, Function, A, B) \
  (JNIEnv * pEnv, jclass, jlong Handle, jint Value) { TLMjniIntSetter(pEnv, Handle, Value, Function); }
#define TLM_RESULT_DateGetter jobject
#define TLM_BODY_DateGetter(Class, Function, A, B) \
  (JNIEnv * pEnv, jclass, jlong Handle) { return TLMjniDateGetter(pEnv, Handle, Function); }
#define TLM_RESULT_DateSetter void
#define TLM_BODY_DateSetter(Class, Function, A, B)         \
  (JNIEnv * pEnv, jclass, jlong Handle, jobject Value) {   \
    TLMjniDateSetter(pEnv, Handle, Value, A, B, Function); \
  }
#define TLM_RESULT_ObjectGetter jobject
// A is joined after TLM_PLUGIN_PACKAGE by literal concatenation, so the table must give it as a
// string literal naming the returned object's class; B goes through to the helper, and the indexed
// form adds the jint index.
#define TLM_BODY_ObjectGetter(Class, Function, A, B)                               \
  (JNIEnv * pEnv, jclass, jlong Handle) {                                          \
    return TLMjniObjectGetter(pEnv, Handle, TLM_PLUGIN_PACKAGE A, Function, B);    \
  }
#define TLM_RESULT_IndexedObjectGetter jobject
#define TLM_BODY_IndexedObjectGetter(Class, Function, A, B)                                \
  (JNIEnv * pEnv, jclass, jlong Handle, jint Index) {                                      \
    return TLMjniIndexedObjectGetter(pEnv, Handle, Index, TLM_PLUGIN_PACKAGE A, Function, B); \
  }
#define TLM_RESULT_ExceptionCreate jlong
#define TLM_BODY_ExceptionCreate(Class, Function, A, B)                         \
  (JNIEnv * pEnv, jclass, jstring Message) {                                    \
    return TLMjniExceptionCreate(pEnv, Class##Setup, Message, A, B, Function);  \
  }
// AddListener is the one instance native: its second parameter is the Java object itself (Self),
// which JNIlistenerAdd gets together with the endpoint handle, and its jlong result is what
// ListenerRelease later takes as Listener.
#define TLM_RESULT_AddListener jlong
// The listener natives name their class's contract, which holds the table's functions.
#define TLM_BODY_AddListener(Class, Function, A, B) \
  (JNIEnv * pEnv, jobject Self, jlong Handle) { return JNIlistenerAdd(pEnv, Class##Listeners, Self, Handle); }
#define TLM_RESULT_ListenerRelease void
// ListenerRelease takes the endpoint handle and the jlong that the matching AddListener returned.
#define TLM_BODY_ListenerRelease(Class, Function, A, B)                   \
  (JNIEnv * pEnv, jclass, jlong Handle, jlong Listener) {                 \
    JNIlistenerRelease(pEnv, Class##Listeners, Handle, Listener);         \
  }
#define TLM_RESULT_Connect void
#define TLM_BODY_Connect(Class, Function, A, B)                                          \
  (JNIEnv * pEnv, jclass, jlong Handle, jstring HostName, jint Port, jstring ChannelName) { \
    TLMjniConnect(pEnv, Handle, HostName, Port, ChannelName, A, B, Function);            \
  }
#define TLM_RESULT_WaitWithTimeout jboolean
#define TLM_BODY_WaitWithTimeout(Class, Function, A, B)                     \
  (JNIEnv * pEnv, jclass, jlong Handle, jint Timeout) {                     \
    return TLMjniWaitWithTimeout(pEnv, Handle, Timeout, Function);          \
  }

// Pastes the name Java_<package>_<Class>_<Method> that the JVM looks up for a native, with extern
// "C" so the exported name is not mangled; the body comes from the shape's TLM_BODY_ macro, with
// Class used for its set-up and contract names. A Class or Method holding an underscore would need
// JNI's escape, which this pasting does not add.
#define TLM_NATIVE(Class, Method, Function, Shape, A, B)                                    \
  extern "C" JNIEXPORT TLM_RESULT_##Shape JNICALL Java_com_olvenmark_tollmere_plugin_##Class##_##Method \
  TLM_BODY_##Shape(Class, Function, A, B)
#include "contracts/TLMnatives.def"
