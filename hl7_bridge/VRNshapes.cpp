// The roads of the natives' shapes, and the exports of every table line.
#include "hl7_bridge/VRNshapes.h"

#include "hl7_bridge/VRNroadSteps.h"

namespace {

// The failure value of every shape after a raised exception.
const jint kDirectIndexFailure = -1;

}  // namespace

// The direct road takes no guard: a failed call leaves its VarnelException pending through
// VRNraised and answers -1, and a success gives the library's 64-bit value narrowed to a Java int.
jint VRNdirectIndexGetter(JNIEnv* env, jlong h, VRNgetInt64 function) {
  int64_t value = 0;
  if (VRNraised(env, function(JNIhandleOf(h), &value))) return kDirectIndexFailure;
  return static_cast<jint>(value);
}

// On failure the pending exception goes with 0, not with whatever JNIlongOf would make of the null
// handle.
jlong VRNdirectHandleGetter(JNIEnv* env, jlong h, VRNgetHandle function) {
  VRNhandle value = nullptr;
  if (VRNraised(env, function(JNIhandleOf(h), &value))) return 0;
  return JNIlongOf(value);
}

// VRNraised's answer is not needed here because nothing follows the call: a failure only leaves
// its exception pending for the Java caller.
void VRNdirectIndexSetter(JNIEnv* env, jlong h, jint index, VRNsetInt64 function) {
  VRNraised(env, function(JNIhandleOf(h), VRNwidened(index)));
}

// Two library calls in order: the message is looked up by its index first, and if that fails the
// counting function never runs and -1 comes back with the lookup's exception pending.
jint VRNdirectIdentifierCount(JNIEnv* env, jlong h, jint messageIndex, VRNgetInt64 function) {
  VRNhandle message = nullptr;
  if (VRNraised(env, VRNengineGetMessage(JNIhandleOf(h), VRNwidened(messageIndex), &message)))
    return kDirectIndexFailure;
  int64_t count = 0;
  if (VRNraised(env, function(message, &count))) return kDirectIndexFailure;
  return static_cast<jint>(count);
}

// The guarded shapes differ from the direct ones: VRNjniCheckResult raises a failed call through
// VRNguardedCall's handlers instead of VRNraised, and no local frame is opened here.
void VRNguardedPlainCall(JNIEnv* env, jlong h, VRNcall function) {
  VRNguardedCall(env, [&] { VRNjniCheckResult(function(JNIhandleOf(h))); });
}

// The conversion through VRNmultiByteHolder also runs inside the guard, so a failed conversion
// raises like a failed call; unlike VRNframedTextCall there is no local frame.
void VRNguardedTextSetter(JNIEnv* env, jlong h, jstring value, VRNsetText function, const char* variable,
                          const char* method) {
  VRNguardedCall(env, [&] {
    VRNmultiByteHolder text(env, value, variable, method);
    VRNjniCheckResult(function(JNIhandleOf(h), text.text));
  });
}

void VRNguardedIndexTableCall(JNIEnv* env, jlong h, jint index, jlong table, VRNindexTableCall function) {
  VRNguardedCall(env, [&] { VRNjniCheckResult(function(JNIhandleOf(h), VRNwidened(index), JNIhandleOf(table))); });
}

// Under the guard a failure answers 0, where VRNdirectIndexGetter answers -1.
jint VRNguardedIntGetter(JNIEnv* env, jlong h, VRNgetInt64 function) {
  return VRNguarded(env, jint(0), [&] {
    int64_t value = 0;
    VRNjniCheckResult(function(JNIhandleOf(h), &value));
    return static_cast<jint>(value);
  });
}

// Any nonzero jboolean becomes exactly 1, so a value of 2 from Java reaches the library as 1.
void VRNguardedFlagSetter(JNIEnv* env, jlong h, jboolean value, VRNsetFlag function) {
  VRNguardedCall(env, [&] { VRNjniCheckResult(function(JNIhandleOf(h), value != 0 ? 1 : 0)); });
}

jstring VRNguardedIndexTextGetter(JNIEnv* env, jlong h, jint index, VRNgetIndexedText function) {
  return VRNguarded(env, jstring(nullptr), [&] {
    const char* text = nullptr;
    VRNjniCheckResult(function(JNIhandleOf(h), VRNwidened(index), &text));
    return VRNjavaStringFromMultiByte(env, text);
  });
}

jstring VRNguardedTextToText(JNIEnv* env, jlong h, jstring value, VRNtextToText function, const char* variable,
                             const char* method) {
  return VRNguarded(env, jstring(nullptr), [&] {
    VRNmultiByteHolder text(env, value, variable, method);
    const char* result = nullptr;
    VRNjniCheckResult(function(JNIhandleOf(h), text.text, &result));
    return VRNjavaStringFromMultiByte(env, result);
  });
}

namespace {

// The direct road of a native whose text gives a text: call(text, &result) is its library call.
template <typename Call>
jstring directTextResult(JNIEnv* env, jstring value, const char* method, Call call) {
  // A null string raises before any conversion; a failed call gives null with its exception
  // pending, and only a success converts the library's result text.
  return VRNdirectTextRoad(env, value, method, jstring(nullptr), [&](const char* text) -> jstring {
    const char* result = nullptr;
    if (VRNraised(env, call(text, &result))) return nullptr;
    return VRNjavaStringFromMultiByte(env, result);
  });
}

}  // namespace

jstring VRNdirectTextToText(JNIEnv* env, jlong h, jstring value, VRNtextToText function, const char* method) {
  return directTextResult(env, value, method, [&](const char* text, const char** result) {
    return function(JNIhandleOf(h), text, result);
  });
}

void VRNdirectTextCall(JNIEnv* env, jlong h, jstring value, VRNsetText function, const char* method) {
  // The 0 is only there to give VRNdirectTextRoad a result type; it is thrown away, and a failure
  // is seen by the caller only as the pending exception.
  VRNdirectTextRoad(env, value, method, 0, [&](const char* text) {
    VRNraised(env, function(JNIhandleOf(h), text));
    return 0;
  });
}

jstring VRNdirectIdentifierValue(JNIEnv* env, jlong h, jint messageIndex, jint identIndex,
                                 VRNgetIndexedText function) {
  VRNhandle message = nullptr;
  if (VRNraised(env, VRNengineGetMessage(JNIhandleOf(h), VRNwidened(messageIndex), &message))) return nullptr;
  const char* text = nullptr;
  if (VRNraised(env, function(message, VRNwidened(identIndex), &text))) return nullptr;
  // The final conversion runs through VRNdirectString, so a failed conversion raises through the
  // guarded handlers even though the two calls above are unguarded.
  return VRNdirectString(env, text);
}

void VRNdirectTextPairCall(JNIEnv* env, jlong h, jstring key, jstring value, VRNsetTextPair function,
                           const char* method) {
  // The key is checked first and, because of the short-circuit, a null key leaves only its own
  // exception pending without the value being checked.
  if (VRNjniCheckNullString(env, key, method) || VRNjniCheckNullString(env, value, method)) return;
  VRNguardedCall(env, [&] {
    VRNmultiByteHolder keyText(env, key, "", method);
    VRNmultiByteHolder valueText(env, value, "", method);
    VRNraised(env, function(JNIhandleOf(h), keyText.text, valueText.text));
  });
}

jstring VRNdirectPrintable(JNIEnv* env, jlong h, jstring value, VRNprintable function, const char* method) {
  return directTextResult(env, value, method, [&](const char* text, const char** result) {
    // This shape always separates lines with "\r\n", where VRNllpPrintableRoad takes the separator
    // from its Java caller.
    return function(JNIhandleOf(h), text, "\r\n", result);
  });
}

// The library's error is released rather than raised: the caller learns only whether the call
// succeeded, and the result text is not converted.
jboolean VRNreportSuccess(JNIEnv* env, jlong h, jstring value, VRNtextToText function, const char* method) {
  return VRNdirectTextRoad(env, value, method, jboolean(JNI_FALSE), [&](const char* text) -> jboolean {
    const char* result = nullptr;
    VRNresult error = function(JNIhandleOf(h), text, &result);
    if (error == nullptr) return JNI_TRUE;
    VRNreleaseError(error);
    return JNI_FALSE;
  });
}

namespace {

// Gives an error handle's reference back when the scope ends, whatever happens on the way.
class ErrorRelease {
public:
  // Copying is deleted so each stored handle is given back exactly once.
  explicit ErrorRelease(VRNresult error) : m_Error(error) {}
  // The stored value is released as it stands, a null result included when the description
  // question succeeded.
  ~ErrorRelease() { VRNreleaseError(m_Error); }
  ErrorRelease(const ErrorRelease&) = delete;
  ErrorRelease& operator=(const ErrorRelease&) = delete;

private:
  VRNresult m_Error;
};

}  // namespace

// Three outcomes: a success gives the result text, an unhandled error gives the fixed text
// "Unhandled exception", and any other error gives its description.
jstring VRNreportError(JNIEnv* env, jlong h, jstring value, VRNtextToText function, const char* method) {
  return VRNdirectTextRoad(env, value, method, jstring(nullptr), [&](const char* text) -> jstring {
    const char* result = nullptr;
    VRNresult error = function(JNIhandleOf(h), text, &result);
    if (error == nullptr) return VRNjavaStringFromMultiByte(env, result);
    if (VRNisUnhandledError(error)) return VRNjavaStringFromMultiByte(env, "Unhandled exception");
    ErrorRelease release(error);
    const char* description = nullptr;
    VRNresult asked = VRNerrorGetDescription(error, &description);
    ErrorRelease releaseAsked(asked);  // a failed question is an error object too
    // The string is made before the destructors run (releaseAsked first, then release), so the
    // description is read while both handles are still held.
    return VRNjavaStringFromMultiByte(env, description);
  });
}

// The exports: every line of the table, through its shape.
#define VRN_NATIVE_LINE(Class, Method, Shape, Function, Variable, Name) \
  VRN_SHAPE_##Shape(Class, Method, Function, Variable, Name)
#include "contracts/VRNnatives.def"
