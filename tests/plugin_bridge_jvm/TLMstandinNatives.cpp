// The stand-in TLM library's control interface for the JVM suites (class plugintest.StandIn),
// and the natives' table for their sweep. Texts bound for the stand-in come as UTF-8 byte
// arrays made in Java, so no modified UTF-8 is involved; what comes back is ASCII.
#include "standins/TLM/TLMstandin.h"

#include <jni.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Set once by JNI_OnLoad. attachProbe reads it, so the probe works only after this library has
// been loaded by the JVM.
JavaVM* Vm = nullptr;
// Counted from callback threads, possibly several at once when fire starts more than one thread,
// hence atomic. probeAttachment zeroes both, and the two getters near the end read them.
std::atomic<int> AttachedAfterCallback{0};
std::atomic<int> DetachedAfterCallback{0};

// Copies the Java byte array as it is, with no decoding, so UTF-8 made in Java reaches the library
// unchanged. A null array gives an empty string.
std::string bytes(JNIEnv* pEnv, jbyteArray array) {
  if (!array) return std::string();
  jsize length = pEnv->GetArrayLength(array);
  std::string text(static_cast<std::size_t>(length), '\0');
  pEnv->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(&text[0]));
  return text;
}

// GetStringUTFChars yields modified UTF-8, which is byte-for-byte the same as ASCII for the field
// and function names passed here. If it returns null, the result is empty rather than a crash.
std::string ascii(JNIEnv* pEnv, jstring string) {
  const char* chars = pEnv->GetStringUTFChars(string, nullptr);
  std::string text = chars ? chars : "";
  if (chars) pEnv->ReleaseStringUTFChars(string, chars);
  return text;
}

// Each element's local reference is deleted once stored in the array, so a long journal does not
// pile up local references during one native call. NewStringUTF reads its input as modified UTF-8,
// which holds for the ASCII lines it gets here.
jobjectArray strings(JNIEnv* pEnv, const std::vector<std::string>& lines) {
  jclass stringClass = pEnv->FindClass("java/lang/String");
  jobjectArray array = pEnv->NewObjectArray(static_cast<jsize>(lines.size()), stringClass, nullptr);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    jstring line = pEnv->NewStringUTF(lines[i].c_str());
    pEnv->SetObjectArrayElement(array, static_cast<jsize>(i), line);
    pEnv->DeleteLocalRef(line);
  }
  return array;
}

// Each entry is asked twice: first with no buffer, for its length, then with length + 1 bytes for
// the text and its terminator. Example: an entry "ab" reports 2, is written into 3 bytes, and
// resize trims the result back to 2.
template <typename Entry>
std::vector<std::string> collect(int count, Entry entry) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    int length = entry(i, nullptr, 0);
    std::string line(static_cast<std::size_t>(length) + 1, '\0');
    entry(i, &line[0], length + 1);
    line.resize(static_cast<std::size_t>(length));
    lines.push_back(line);
  }
  return lines;
}

// Handles travel to Java as jlong by way of intptr_t, and value() reverses this, so a handle
// round-trips unchanged.
TLMhandle handle(jlong value) { return reinterpret_cast<TLMhandle>(static_cast<intptr_t>(value)); }
jlong value(TLMhandle handle) { return static_cast<jlong>(reinterpret_cast<intptr_t>(handle)); }

// After each callback, on the callback's own thread: is it still attached to the JVM?
void attachProbe(void*) {
  JNIEnv* pEnv = nullptr;
  // GetEnv succeeds only if the current thread is attached; otherwise the call counts as detached.
  if (Vm->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_2) == JNI_OK) {
    ++AttachedAfterCallback;
  } else {
    ++DetachedAfterCallback;
  }
}

}  // namespace

extern "C" {

// Version 1.2 is the one attachProbe asks GetEnv for.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* pVm, void*) {
  Vm = pVm;
  return JNI_VERSION_1_2;
}

// Stringifying through a second macro lets A and B expand first, while #Class, #Method, #Function
// and #Shape take their arguments as written. The adjacent literals join into one row string.
#define TLM_STRINGIFY(x) #x
#define TLM_NATIVE(Class, Method, Function, Shape, A, B) \
  #Class " " #Method " " #Function " " #Shape " " TLM_STRINGIFY(A) " " TLM_STRINGIFY(B),

// One line per native: "Class Method Function Shape A B", the shape arguments as written in
// the table (quoted names, or a function's name).
JNIEXPORT jobjectArray JNICALL Java_plugintest_StandIn_natives(JNIEnv* pEnv, jclass) {
  // Built once from the same table the bridge uses, one string per native, in table order.
  static const char* const rows[] = {
#include "contracts/TLMnatives.def"
  };
  return strings(pEnv, std::vector<std::string>(std::begin(rows), std::end(rows)));
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_reset(JNIEnv*, jclass) { TLMstandinReset(); }

JNIEXPORT jint JNICALL Java_plugintest_StandIn_liveCount(JNIEnv* pEnv, jclass, jstring kind) {
  // A null kind is passed on as null, not as an empty name.
  return TLMstandinLiveCount(kind ? ascii(pEnv, kind).c_str() : nullptr);
}

JNIEXPORT jlong JNICALL Java_plugintest_StandIn_refCount(JNIEnv*, jclass, jlong object) {
  return TLMstandinRefCount(handle(object));
}

JNIEXPORT jint JNICALL Java_plugintest_StandIn_listenerCount(JNIEnv*, jclass, jlong endpoint) {
  return TLMstandinListenerCount(handle(endpoint));
}

JNIEXPORT jobjectArray JNICALL Java_plugintest_StandIn_journal(JNIEnv* pEnv, jclass) {
  return strings(pEnv, collect(TLMstandinJournalCount(), TLMstandinJournalEntry));
}

JNIEXPORT jint JNICALL Java_plugintest_StandIn_journalCount(JNIEnv*, jclass) {
  return TLMstandinJournalCount();
}

JNIEXPORT jobjectArray JNICALL Java_plugintest_StandIn_events(JNIEnv* pEnv, jclass) {
  return strings(pEnv, collect(TLMstandinEventCount(), TLMstandinEventRecord));
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_injectError(JNIEnv* pEnv, jclass, jstring function,
                                                           jbyteArray description) {
  TLMstandinInjectError(ascii(pEnv, function).c_str(), bytes(pEnv, description).c_str());
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_injectUnhandled(JNIEnv* pEnv, jclass,
                                                               jstring function) {
  TLMstandinInjectUnhandled(ascii(pEnv, function).c_str());
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_injectNullText(JNIEnv* pEnv, jclass,
                                                              jstring function) {
  TLMstandinInjectNullText(ascii(pEnv, function).c_str());
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_setText(JNIEnv* pEnv, jclass, jlong object,
                                                       jstring field, jbyteArray utf8) {
  TLMstandinSetText(handle(object), ascii(pEnv, field).c_str(), bytes(pEnv, utf8).c_str());
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_setBool(JNIEnv* pEnv, jclass, jlong object,
                                                       jstring field, jint flag) {
  TLMstandinSetBool(handle(object), ascii(pEnv, field).c_str(), flag);
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_setInt(JNIEnv* pEnv, jclass, jlong object,
                                                      jstring field, jint number) {
  TLMstandinSetInt(handle(object), ascii(pEnv, field).c_str(), number);
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_setDouble(JNIEnv* pEnv, jclass, jlong object,
                                                         jstring field, jdouble number) {
  TLMstandinSetDouble(handle(object), ascii(pEnv, field).c_str(), number);
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_setObject(JNIEnv* pEnv, jclass, jlong object,
                                                         jstring field, jlong target) {
  TLMstandinSetObject(handle(object), ascii(pEnv, field).c_str(), handle(target));
}

JNIEXPORT jstring JNICALL Java_plugintest_StandIn_getField(JNIEnv* pEnv, jclass, jlong object,
                                                           jstring field) {
  std::string name = ascii(pEnv, field);
  // A negative length means the object has no such field, and Java then gets null. Otherwise a
  // second call fills length + 1 bytes, including the terminator.
  int length = TLMstandinGetField(handle(object), name.c_str(), nullptr, 0);
  if (length < 0) return nullptr;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  TLMstandinGetField(handle(object), name.c_str(), &text[0], length + 1);
  return pEnv->NewStringUTF(text.c_str());
}

JNIEXPORT jlong JNICALL Java_plugintest_StandIn_presetQueryResult(JNIEnv* pEnv, jclass,
                                                                  jboolean success,
                                                                  jbyteArray description) {
  // The description goes as a C string, so it ends at its first zero byte.
  return value(TLMstandinPresetQueryResult(success, bytes(pEnv, description).c_str()));
}

JNIEXPORT jlong JNICALL Java_plugintest_StandIn_presetAddMessage(JNIEnv*, jclass, jlong result) {
  return value(TLMstandinPresetAddMessage(handle(result)));
}

JNIEXPORT jlong JNICALL Java_plugintest_StandIn_newDisconnectReason(JNIEnv*, jclass) {
  // Starts as nullptr, so Java receives 0 if the create call writes no handle.
  TLMhandle reason = nullptr;
  TLMdisconnectReasonCreate(&reason);
  return value(reason);
}

JNIEXPORT jint JNICALL Java_plugintest_StandIn_fire(JNIEnv*, jclass, jint event, jlong endpoint,
                                                    jint mode, jint threads, jint perThread) {
  return TLMstandinFire(event, handle(endpoint), mode, threads, perThread);
}

// Counts, from here on, the callbacks whose thread is attached / detached right after them.
JNIEXPORT void JNICALL Java_plugintest_StandIn_probeAttachment(JNIEnv*, jclass) {
  // Both counters are zeroed before the hook is installed, so the counts cover only the callbacks
  // that follow this call.
  AttachedAfterCallback = 0;
  DetachedAfterCallback = 0;
  TLMstandinSetAfterCallbackHook(attachProbe, nullptr);
}

JNIEXPORT void JNICALL Java_plugintest_StandIn_setAfterCallbackHookOff(JNIEnv*, jclass) {
  // Removing the hook stops the counting, but the counters keep their values for
  // attachedAfterCallback and detachedAfterCallback to read.
  TLMstandinSetAfterCallbackHook(nullptr, nullptr);
}

JNIEXPORT jint JNICALL Java_plugintest_StandIn_attachedAfterCallback(JNIEnv*, jclass) {
  return AttachedAfterCallback;
}

JNIEXPORT jint JNICALL Java_plugintest_StandIn_detachedAfterCallback(JNIEnv*, jclass) {
  return DetachedAfterCallback;
}

}  // extern "C"
