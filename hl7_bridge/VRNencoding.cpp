// The roads of VarnelEncoding's natives, over sockmod2.
#include "hl7_bridge/VRNshapes.h"

#include "COL/COLstring.h"
#include "JNI/JNIscopedLocalFrame.h"
#include "hl7_bridge/VRNroadSteps.h"

namespace {

// Each library call below runs inside a local frame with room for sixteen local references, and
// that frame is popped before any Java string is made.
const jint kFrameCapacity = 16;

// A library text kept past the frame, so that its Java string is made outside it.
COLstring keep(const char* text) { return text == nullptr ? COLstring() : COLstring(text); }

}  // namespace

jlong VRNguardedCreate(JNIEnv* env, VRNcreate function) {
  VRNhandle made = nullptr;
  VRNguardedCall(env, [&] { VRNjniCheckResult(function(&made)); });
  return JNIlongOf(made);
}

// The library's text is copied into a COLstring inside the frame, and the Java string is made only
// after the frame has closed. A null text from the library gives a null Java string rather than an
// empty one, because the present flag keeps null apart from the empty COLstring that keep returns
// for it.
jstring VRNframedTextGetter(JNIEnv* env, VRNgetGlobalText function) {
  return VRNguarded(env, jstring(nullptr), [&]() -> jstring {
    bool present = false;
    COLstring text;
    {
      JNIscopedLocalFrame frame(env, kFrameCapacity);
      const char* locale = nullptr;
      VRNjniCheckResult(function(&locale));
      present = locale != nullptr;
      text = keep(locale);
    }
    return present ? VRNjavaStringFromMultiByte(env, text.c_str()) : nullptr;
  });
}

void VRNframedTextSetter(JNIEnv* env, jstring value, VRNsetGlobalText function, const char* variable,
                         const char* method) {
  // The setter shares the same frame capacity; the lambda only adapts the library function to the
  // text callback that VRNframedTextCall takes.
  VRNframedTextCall(env, kFrameCapacity, value, variable, method, [&](const char* text) { return function(text); });
}

jint VRNframedCount(JNIEnv* env, VRNgetGlobalCount function) {
  // On failure, the guard leaves a Java exception pending and the native returns 0.
  return VRNguarded(env, jint(0), [&]() -> jint {
    JNIscopedLocalFrame frame(env, kFrameCapacity);
    int count = 0;
    VRNjniCheckResult(function(&count));
    return count;
  });
}

// The index crosses as the 32-bit int that sockmod2 takes.
jstring VRNframedIndexText(JNIEnv* env, jint index, VRNgetGlobalIndexedText function) {
  // This works the same way as VRNframedTextGetter, with the index passed through unchanged to the
  // library function.
  return VRNguarded(env, jstring(nullptr), [&]() -> jstring {
    bool present = false;
    COLstring text;
    {
      JNIscopedLocalFrame frame(env, kFrameCapacity);
      const char* locale = nullptr;
      VRNjniCheckResult(function(index, &locale));
      present = locale != nullptr;
      text = keep(locale);
    }
    return present ? VRNjavaStringFromMultiByte(env, text.c_str()) : nullptr;
  });
}
