// The glue between the JNI framework and the plug-in bridge, and the road of each shape of
// native: out values start empty, texts and dates are converted inside one local frame,
// the library's error handle is checked, and the result object is made after the frame
// has gone so that it belongs to the caller.
#include "plugin_bridge/TLMjniImplement.h"

#include "JNI/JNIimplement.h"
#include "JNI/JNIjavaDateTime.h"
#include "JNI/JNIscopedLocalFrame.h"
#include "plugin_bridge/TLMjavaString.h"

namespace {

// The room in local references asked for by each local frame a native opens; locals made inside a
// frame go when it closes, so anything returned to Java is made after its frame has gone.
const jint FrameCapacity = 16;

// A text that the library returned; a null one with success reads as empty.
jstring stringFrom(JNIEnv* pEnv, const char* text) {
  // A null text with success becomes an empty Java String, so a getter that succeeded never hands
  // Java a null.
  return TLMjavaStringFromUtf8(pEnv, text ? text : "");
}

}  // namespace

void TLMjniCheckResult(TLMerror Result) { JNIcheckDllResult(Result); }

void TLMjniCheckString(jstring Value, const char* VariableName, const char* MethodName) {
  JNIcheckStringNotNull(Value, VariableName, MethodName);
}

void TLMjniCheckDate(jobject Value, const char* VariableName, const char* MethodName) {
  JNIcheckDateNotNull(Value, VariableName, MethodName);
}

// An error object that no PluginException adopted: nobody else could give it back.
void TLMjniGiveBackError(void* Handle) {
  // Only the library's error objects are given back; any other handle, null among them, is left
  // alone.
  if (!JNIisErrorObject(Handle)) return;
  // Releasing can itself fail. Its error object is released once more and the result of that
  // second release is dropped, so the chain stops after one step.
  TLMerror error = TLMexceptionRelease(static_cast<TLMhandle>(Handle));
  if (JNIisErrorObject(error)) TLMexceptionRelease(error);
}

// The Java class that is thrown, the give-back used for an error handle no exception adopted, and
// the message used when what was raised carries none.
const JNIexceptionClass TLMpluginException = {TLM_PLUGIN_EXCEPTION_CLASS, TLMjniGiveBackError,
                                              "Unhandled exception"};

void TLMjniThrowPluginException(JNIEnv* pEnv, const LEGerror& Error) {
  JNIthrowBridgeException(pEnv, TLMpluginException, Error);
}

jobject TLMjniCreateObject(JNIEnv* pEnv, const char* ClassPath, TLMhandle Handle) {
  return JNIcreateObjectFromHandle(pEnv, ClassPath, Handle);
}

void TLMjavaInitializeEncoding(TLMencodingFlag& Flag) {
  // Once Done is set, later calls with this flag return without calling the library again. The
  // store comes after the call, so a call that raises leaves the flag false.
  if (Flag.Done.load()) return;
  TLMcharacterEncodingSetCharacterEncoding("UTF-8");
  Flag.Done.store(true);
}

void TLMjniRaiseCurrent(JNIEnv* pEnv) noexcept { JNIraiseCurrent(pEnv, TLMpluginException); }

jlong TLMjniCreate(JNIEnv* pEnv, TLMjniSetup Setup, TLMerror (*Function) TLM_PARAMS_Create) {
  TLMhandle handle = nullptr;
  // On any raise the native returns 0, which Java takes as no handle; otherwise the new handle
  // travels to Java as a jlong.
  return TLMjniGuard(pEnv, jlong(0), [&] {
    // The class set-up runs before the library creates anything, so the object sees the encoding
    // already chosen.
    Setup(pEnv);
    TLMjniCheckResult(Function(&handle));
    return JNIlongOf(handle);
  });
}

void TLMjniReference(JNIEnv* pEnv, jlong Handle, TLMerror (*Function) TLM_PARAMS_Reference) {
  TLMjniGuard(pEnv, 0, [&] {
    TLMjniCheckResult(Function(JNIhandleOf(Handle)));
    return 0;
  });
}

void TLMjniAction(JNIEnv* pEnv, jlong Handle, TLMerror (*Function) TLM_PARAMS_Action) {
  TLMjniGuard(pEnv, 0, [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    TLMjniCheckResult(Function(JNIhandleOf(Handle)));
    return 0;
  });
}

jstring TLMjniTextGetter(JNIEnv* pEnv, jlong Handle, TLMerror (*Function) TLM_PARAMS_TextGetter) {
  const char* text = nullptr;
  return TLMjniGuard(pEnv, jstring(nullptr), [&] {
    {
      // The frame is closed in this inner block before the String is made. A String made inside it
      // would be freed with the frame and reach Java as a dead reference.
      JNIscopedLocalFrame frame(pEnv, FrameCapacity);
      TLMjniCheckResult(Function(JNIhandleOf(Handle), &text));
    }
    return stringFrom(pEnv, text);
  });
}

jstring TLMjniMessageGetter(JNIEnv* pEnv, TLMjniSetup Setup, jlong Handle,
                            TLMerror (*Function) TLM_PARAMS_MessageGetter) {
  const char* text = nullptr;
  return TLMjniGuard(pEnv, jstring(nullptr), [&] {
    // The set-up runs first, as in Create, so a message the library builds here comes as UTF-8.
    Setup(pEnv);
    {
      JNIscopedLocalFrame frame(pEnv, FrameCapacity);
      TLMjniCheckResult(Function(JNIhandleOf(Handle), &text));
    }
    return stringFrom(pEnv, text);
  });
}

void TLMjniTextSetter(JNIEnv* pEnv, jlong Handle, jstring Value, const char* VariableName,
                      const char* MethodName, TLMerror (*Function) TLM_PARAMS_TextSetter) {
  TLMjniGuard(pEnv, 0, [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    // A null Value raises here, before any conversion. A text too long for a COLstring raises in
    // the conversion, so the library is never called with part of a text.
    TLMjniCheckString(Value, VariableName, MethodName);
    COLstring text = TLMjavaStringToUtf8(pEnv, Value);
    // text outlives the call, so the pointer c_str gives stays valid while the library reads it.
    TLMjniCheckResult(Function(JNIhandleOf(Handle), text.c_str()));
    return 0;
  });
}

jboolean TLMjniBoolGetter(JNIEnv* pEnv, jlong Handle, TLMerror (*Function) TLM_PARAMS_BoolGetter) {
  TLMbool value = 0;
  return TLMjniGuard(pEnv, jboolean(JNI_FALSE), [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    TLMjniCheckResult(Function(JNIhandleOf(Handle), &value));
    // Any nonzero TLMbool is true: a library value of 2 reaches Java as JNI_TRUE.
    return value ? jboolean(JNI_TRUE) : jboolean(JNI_FALSE);
  });
}

void TLMjniBoolSetter(JNIEnv* pEnv, jlong Handle, jboolean Value,
                      TLMerror (*Function) TLM_PARAMS_BoolSetter) {
  TLMjniGuard(pEnv, 0, [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    // Any nonzero jboolean becomes exactly 1 for the library.
    TLMjniCheckResult(Function(JNIhandleOf(Handle), TLMbool(Value ? 1 : 0)));
    return 0;
  });
}

jint TLMjniIntGetter(JNIEnv* pEnv, jlong Handle, TLMerror (*Function) TLM_PARAMS_IntGetter) {
  int value = 0;
  return TLMjniGuard(pEnv, jint(0), [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    TLMjniCheckResult(Function(JNIhandleOf(Handle), &value));
    return jint(value);
  });
}

void TLMjniIntSetter(JNIEnv* pEnv, jlong Handle, jint Value,
                     TLMerror (*Function) TLM_PARAMS_IntSetter) {
  TLMjniGuard(pEnv, 0, [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    TLMjniCheckResult(Function(JNIhandleOf(Handle), Value));
    return 0;
  });
}

jobject TLMjniDateGetter(JNIEnv* pEnv, jlong Handle, TLMerror (*Function) TLM_PARAMS_DateGetter) {
  double value = 0.0;
  return TLMjniGuard(pEnv, jobject(nullptr), [&] {
    {
      JNIscopedLocalFrame frame(pEnv, FrameCapacity);
      TLMjniCheckResult(Function(JNIhandleOf(Handle), &value));
    }
    // The library's double is turned into a Java date only after the frame closed, so the date
    // object belongs to the caller.
    return JNIjavaDateTimeCreate(pEnv, value);
  });
}

void TLMjniDateSetter(JNIEnv* pEnv, jlong Handle, jobject Value, const char* VariableName,
                      const char* MethodName, TLMerror (*Function) TLM_PARAMS_DateSetter) {
  TLMjniGuard(pEnv, 0, [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    // A null date raises before JNIjavaDateTimeGet reads it.
    TLMjniCheckDate(Value, VariableName, MethodName);
    double value = JNIjavaDateTimeGet(pEnv, Value);
    TLMjniCheckResult(Function(JNIhandleOf(Handle), value));
    return 0;
  });
}

namespace {

// A handle that no wrapper could be made for goes back to the library, or nobody would
// ever give up its reference. The lookup's exception stays pending for Java; a failed
// release has nowhere to be reported, so its error object is given back as well.
jobject wrapOrRelease(JNIEnv* pEnv, const char* classPath, TLMhandle handle,
                      TLMerror (*release)(TLMhandle)) {
  jobject wrapper = TLMjniCreateObject(pEnv, classPath, handle);
  // The library gave up its handle, so when no wrapper could be made it is released here. A null
  // handle has nothing to release.
  if (!wrapper && handle) TLMjniGiveBackError(release(handle));
  return wrapper;
}

}  // namespace

jobject TLMjniObjectGetter(JNIEnv* pEnv, jlong Handle, const char* ClassPath,
                           TLMerror (*Function) TLM_PARAMS_ObjectGetter,
                           TLMerror (*Release)(TLMhandle)) {
  TLMhandle object = nullptr;
  return TLMjniGuard(pEnv, jobject(nullptr), [&] {
    {
      JNIscopedLocalFrame frame(pEnv, FrameCapacity);
      // object is filled inside the frame but wrapped after it, for the same reason as the text
      // getters.
      TLMjniCheckResult(Function(JNIhandleOf(Handle), &object));
    }
    return wrapOrRelease(pEnv, ClassPath, object, Release);
  });
}

jobject TLMjniIndexedObjectGetter(JNIEnv* pEnv, jlong Handle, jint Index, const char* ClassPath,
                                  TLMerror (*Function) TLM_PARAMS_IndexedObjectGetter,
                                  TLMerror (*Release)(TLMhandle)) {
  TLMhandle object = nullptr;
  return TLMjniGuard(pEnv, jobject(nullptr), [&] {
    {
      JNIscopedLocalFrame frame(pEnv, FrameCapacity);
      // Index goes to the library unchanged.
      TLMjniCheckResult(Function(JNIhandleOf(Handle), Index, &object));
    }
    return wrapOrRelease(pEnv, ClassPath, object, Release);
  });
}

jlong TLMjniExceptionCreate(JNIEnv* pEnv, TLMjniSetup Setup, jstring Message,
                            const char* VariableName, const char* MethodName,
                            TLMerror (*Function) TLM_PARAMS_ExceptionCreate) {
  TLMhandle handle = nullptr;
  return TLMjniGuard(pEnv, jlong(0), [&] {
    // The description is handed over as UTF-8, so the library must have been told so.
    Setup(pEnv);
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    TLMjniCheckString(Message, VariableName, MethodName);
    COLstring text = TLMjavaStringToUtf8(pEnv, Message);
    // The new exception's handle is written to handle; on a raise the native returns 0.
    TLMjniCheckResult(Function(nullptr, &handle, text.c_str()));
    return JNIlongOf(handle);
  });
}

void TLMjniConnect(JNIEnv* pEnv, jlong Handle, jstring HostName, jint Port, jstring ChannelName,
                   const char* HostVariable, const char* ChannelVariable,
                   TLMerror (*Function) TLM_PARAMS_Connect) {
  TLMjniGuard(pEnv, 0, [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    // The host is checked and converted before the channel, so a null host raises before the
    // channel is looked at. Both checks report the method as Connect.
    TLMjniCheckString(HostName, HostVariable, "Connect");
    COLstring host = TLMjavaStringToUtf8(pEnv, HostName);
    TLMjniCheckString(ChannelName, ChannelVariable, "Connect");
    COLstring channel = TLMjavaStringToUtf8(pEnv, ChannelName);
    // host and channel stay alive until the library returns, keeping both pointers valid during
    // the call.
    TLMjniCheckResult(Function(JNIhandleOf(Handle), host.c_str(), Port, channel.c_str()));
    return 0;
  });
}

jboolean TLMjniWaitWithTimeout(JNIEnv* pEnv, jlong Handle, jint Timeout,
                               TLMerror (*Function) TLM_PARAMS_WaitWithTimeout) {
  TLMbool disconnected = 0;
  return TLMjniGuard(pEnv, jboolean(JNI_FALSE), [&] {
    JNIscopedLocalFrame frame(pEnv, FrameCapacity);
    // The library reports through disconnected whether the wait ended in a disconnection, and that
    // flag is what the native returns. On a raise the native returns JNI_FALSE.
    TLMjniCheckResult(Function(JNIhandleOf(Handle), Timeout, &disconnected));
    return disconnected ? jboolean(JNI_TRUE) : jboolean(JNI_FALSE);
  });
}
