// The steps that the roads of several of vrn_java's source files take alike, written once:
// the direct road's check of a library call and its Java string of a library text, and a
// text argument handed to the library inside a local frame. Internal to the bridge.
#pragma once

#include "JNI/JNIscopedLocalFrame.h"
#include "contracts/VRNlibraryContract.h"
#include "hl7_bridge/VRNjniImplement.h"

#include <jni.h>

#include <cstdint>

// A Java int as the library's 64-bit index or count.
inline int64_t VRNwidened(jint value) { return static_cast<int64_t>(value); }

// The direct road after one library call: true when the call failed, and the
// VarnelException around its error is then pending.
inline bool VRNraised(JNIEnv* env, VRNresult result) {
  if (result == nullptr) return false;
  VRNjniThrowFromErrorHandle(env, result);
  return true;
}

// The Java string of a library text, made inside the guard of a direct road: a failed
// conversion raises through the guarded handlers.
inline jstring VRNdirectString(JNIEnv* env, const char* text) {
  return VRNguarded(env, jstring(nullptr), [&] { return VRNjavaStringFromMultiByte(env, text); });
}

// The road of a native that hands one text argument to the library: the null check, the
// conversion and call(text) inside a local frame of the given capacity and the guard; the
// error that call returns raises.
template <typename Call>
void VRNframedTextCall(JNIEnv* env, jint capacity, jstring value, const char* variable, const char* method,
                       Call call) {
  VRNguardedCall(env, [&] {
    JNIscopedLocalFrame frame(env, capacity);
    VRNmultiByteHolder text(env, value, variable, method);
    VRNjniCheckResult(call(text.text));
  });
}

// The road of a direct native with one text argument: a null string raises before any
// other step (VRNjniCheckNullString), then the conversion and body(text) run inside the
// guard; either failure gives failure.
template <typename Result, typename Body>
Result VRNdirectTextRoad(JNIEnv* env, jstring value, const char* method, Result failure, Body body) {
  if (VRNjniCheckNullString(env, value, method)) return failure;
  return VRNguarded(env, failure, [&]() -> Result {
    VRNmultiByteHolder text(env, value, "", method);
    return body(text.text);
  });
}
