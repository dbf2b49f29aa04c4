// The two error roads of vrn_java and its text conversions through vrn_core.
#include "hl7_bridge/VRNjniImplement.h"

#include "COL/COLerror.h"
#include "COL/COLostream.h"
#include "JNI/JNIimplement.h"
#include "JNI/JNImodifiedUtf8.h"
#include "JNI/JNIscopedStringChars.h"
#include "hl7_bridge/VRNjavaCheckCall.h"

namespace {

// Errors that the bridge raises itself carry the precondition code.
const int kBridgeErrorCode = COL_ERROR_PRECONDITION;

}  // namespace

// Only values that JNIisErrorObject accepts are released. If that release returns another error
// object, it is released once more, and whatever the second release returns is dropped.
void VRNreleaseError(VRNresult error) noexcept {
  if (!JNIisErrorObject(error)) return;
  VRNresult failed = VRNerrorRelease(error);
  if (JNIisErrorObject(failed)) {
    VRNresult again = VRNerrorRelease(failed);
    (void)again;  // nothing is left to report it to
  }
}

// The Java class, the release used for handles it wraps, and the fallback text are what
// JNIthrowBridgeException and JNIraiseCurrent work with.
const JNIexceptionClass VRNvarnelException = {VRN_EXCEPTION_CLASS, VRNreleaseError, "Unhandled exception"};

void VRNjniThrowVarnelException(JNIEnv* env, const LEGerror& error) {
  JNIthrowBridgeException(env, VRNvarnelException, error);
}

void VRNjniCheckResult(VRNresult result) { JNIcheckDllResult(result); }

void VRNjniCheckString(jstring value, const char* variableName, const char* methodName) {
  JNIcheckStringNotNull(value, variableName, methodName);
}

jobject VRNjniCreateObject(JNIEnv* env, const char* classPath, VRNhandle handle) {
  return JNIcreateObjectFromHandle(env, classPath, handle);
}

void VRNjniThrowFromErrorHandle(JNIEnv* env, VRNresult error) {
  // No JNI call but clearing may follow a pending exception, FindClass included.
  env->ExceptionClear();
  jclass type = env->FindClass(VRN_EXCEPTION_CLASS);
  if (type == nullptr) {
    VRNreleaseError(error);
    // Out of stack or memory, or a class that cannot be initialised: the JVM's own error
    // reports the failure and stays pending.
    if (JNIkeepLookupError(env)) return;
    COLstandardOutput << "Unable to locate VarnelException class.";
    return;
  }
  // For the unhandled value, the exception carries only the fixed message, and no handle is passed
  // to Java.
  if (VRNisUnhandledError(error)) {
    env->ThrowNew(type, "Unhandled exception.");
    env->DeleteLocalRef(type);
    return;
  }
  // The constructor takes the handle as a long, so on success the Java exception object holds the
  // error reference.
  jmethodID constructor = env->GetMethodID(type, "<init>", "(J)V");
  // The class's first use initialises it, which a JVM out of stack or memory may fail.
  if (constructor == nullptr && JNIkeepLookupError(env)) {
    // The lookup failed, so no Java object holds the handle and its reference is given back here.
    VRNreleaseError(error);
    env->DeleteLocalRef(type);
    return;
  }
  VRNjavaCheckMethodLocated(env, constructor, "VarnelException constructor");
  jobject exception = env->NewObject(type, constructor, JNIlongOf(error));
  if (exception == nullptr) {
    // The constructor's own exception stays pending; no Java object holds the handle.
    VRNreleaseError(error);
  } else {
    env->Throw(static_cast<jthrowable>(exception));
    env->DeleteLocalRef(exception);
  }
  env->DeleteLocalRef(type);
}

// The LEGerror gets one extra reference for the exception to adopt. If building the text or the
// error throws, the pending exception is cleared and a plain VarnelException with "Unhandled
// exception." is thrown instead.
bool VRNjniCheckNullString(JNIEnv* env, jstring value, const char* methodName) {
  if (value != nullptr) return false;
  LEGerror* error = nullptr;
  try {
    COLstring text("Illegal - Null string passed in argument in method ");
    text.append(methodName);
    error = new LEGerror(text, kBridgeErrorCode);
    error->add_ref();  // the one reference that the Java exception adopts
  } catch (...) {
    env->ExceptionClear();
    jclass type = env->FindClass(VRN_EXCEPTION_CLASS);
    if (type != nullptr) env->ThrowNew(type, "Unhandled exception.");
    return true;
  }
  VRNjniThrowFromErrorHandle(env, static_cast<LEGerror*>(error));
  return true;
}

// The byte length is counted up to the NUL; for example, "AB" gives 2. The wide buffer is freed
// before the conversion result is checked, so it is released on both success and failure.
jstring VRNjavaStringFromMultiByte(JNIEnv* env, const char* text) {
  if (text == nullptr) return nullptr;
  VRNunit* wide = nullptr;
  int64_t length = 0;
  while (text[length] != 0) ++length;
  VRNresult result = VRNmultiByteToWideChar(text, length, &wide);
  jstring string = nullptr;
  if (result == nullptr && wide != nullptr) {
    jsize units = 0;
    while (wide[units] != 0) ++units;
    string = env->NewString(reinterpret_cast<const jchar*>(wide), units);
  }
  VRNresult freed = VRNwideCharFree(wide);
  VRNreleaseError(freed);
  VRNjniCheckResult(result);
  // A conversion that reported success but gave no string raises the JVM's pending exception if
  // there is one, and otherwise a COLerror.
  if (result == nullptr && string == nullptr) {
    if (env->ExceptionCheck()) throw JNIjavaExceptionPending();
    throw COLerror(COLstring("The text conversion gave no text"), kBridgeErrorCode);
  }
  return string;
}

jstring VRNjavaStringForListener(JNIEnv* env, const char* text) noexcept {
  if (text == nullptr) return nullptr;
  try {
    return VRNjavaStringFromMultiByte(env, text);
  } catch (const JNIdllError& refused) {
    // The library's error came with a reference for us, which nobody else will take.
    VRNreleaseError(refused.handle());
  } catch (...) {
  }
  // Any failure of the library's conversion may leave a Java exception pending, so it is cleared
  // before the modified UTF-8 fallback runs.
  env->ExceptionClear();
  try {
    jstring repaired = env->NewStringUTF(JNImodifiedUtf8(text).c_str());
    // A failed NewStringUTF leaves an exception pending, so it is cleared here; the caller then
    // gets null with nothing pending.
    env->ExceptionClear();
    return repaired;
  } catch (...) {
    return nullptr;
  }
}

void VRNjavaStringToMultiByte(char*& holder, JNIEnv* env, jstring value, const char* variable, const char* method) {
  holder = nullptr;
  jsize length = env->GetStringLength(value);
  JNIscopedStringChars chars(env, value);
  chars.pChars = env->GetStringChars(value, nullptr);
  if (chars.pChars == nullptr) throw JNIjavaExceptionPending();
  // Every UTF-16 unit is checked. For example, "A\0B" has length 3, and the unit at index 1 is
  // zero, so an LEGerror is thrown before any conversion. The message names the variable only when
  // it is non-null and non-empty.
  for (jsize i = 0; i < length; ++i) {
    if (chars.pChars[i] != 0) continue;
    COLstring text;
    {
      COLostream stream(text);
      if (variable != nullptr && *variable != 0) {
        stream << "The string variable " << variable << " in method " << method
               << " holds the character U+0000, where the library would end the text.";
      } else {
        stream << "Illegal - Character U+0000 passed in argument in method " << method
               << ", where the library would end the text";
      }
    }
    throw LEGerror(text, kBridgeErrorCode);
  }
  // Exactly length units are passed to the library, because the Java chars carry no terminator.
  VRNjniCheckResult(VRNwideCharToMultiByte(reinterpret_cast<const VRNunit*>(chars.pChars), length, &holder));
}

// Resetting the holder to null makes a second free of it do nothing.
void VRNjavaFreeMultiByte(char*& holder) {
  if (holder == nullptr) return;
  VRNreleaseError(VRNmultiByteFree(holder));
  holder = nullptr;
}

COLstring VRNjavaStringUtf8(JNIEnv* env, jstring value) {
  COLstring text;
  // The byte count comes from the JVM, and exactly that many bytes are appended, so the result
  // does not depend on a terminator.
  jsize length = env->GetStringUTFLength(value);
  JNIscopedStringChars chars(env, value);
  chars.pUtfChars = env->GetStringUTFChars(value, nullptr);
  if (chars.pUtfChars == nullptr) throw JNIjavaExceptionPending();
  text.append(chars.pUtfChars, length);
  return text;
}

void VRNjniRaiseCaught(JNIEnv* env) { JNIraiseCurrent(env, VRNvarnelException); }
