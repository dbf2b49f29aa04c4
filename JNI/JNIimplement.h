// The error roads of the JNI natives: an outside library's error handle turned into a C++
// error (JNIcheckDllResult, JNIdllError), a caught LEGerror turned into a pending Java
// exception of the bridge's own class (JNIthrowException), the one raise that both
// bridges' guards hand what they caught to (JNIraiseCurrent, each bridge naming its
// exception), the null checks of arguments, and Java objects made around outside object
// handles. An error the JVM raised while the exception was being made stays pending; only
// when no Java exception can be raised at all (its class or constructor not there) is the
// JVM ended through FatalError, with a text naming the class.
#pragma once

#include "LEG/LEGerror.h"

#include <jni.h>

#include <cstdint>

// Handles of outside objects cross JNI as a long, in both directions.
inline void* JNIhandleOf(jlong value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }
inline jlong JNIlongOf(const void* handle) { return static_cast<jlong>(reinterpret_cast<std::intptr_t>(handle)); }

// An outside library's error object, as its handle; the handle's one reference goes to the
// Java exception that JNIthrowException makes, never released here.
class JNIdllError : public LEGerror {
public:
  explicit JNIdllError(void* handle);
  JNIdllError(const JNIdllError& other);
  ~JNIdllError() override;

  void* handle() const { return m_Handle; }

private:
  void* m_Handle;
};

// True for an error handle that is an object with a reference to give back: neither null
// (success) nor the all-ones value (an error without an object).
bool JNIisErrorObject(void* handle);

// Null passes; the all-ones handle raises COLerror "Unhandled exception"; any other handle
// raises a JNIdllError carrying it.
void JNIcheckDllResult(void* handle);

void JNIcheckStringNotNull(jstring value, const char* variableName, const char* methodName);
void JNIcheckDateNotNull(jobject value, const char* variableName, const char* methodName);

// An object of the class made by its (J)V constructor with the handle; null when the class
// or the constructor is missing, the JVM's exception then left pending.
jobject JNIcreateObjectFromHandle(JNIEnv* pEnv, const char* classPath, void* handle);

// After a lookup of a class or method failed (FindClass, GetMethodID): what the JVM raised
// on the way (out of stack or memory, a class whose initialiser failed) stays pending, and
// the answer is true: it reports the failure, and the thread must unwind with it. A
// NoClassDefFoundError or NoSuchMethodError, which says that the class or method is not
// there at all, is cleared, as is nothing pending: the answer is false, and only then may
// a road that cannot raise its own exception end the JVM.
bool JNIkeepLookupError(JNIEnv* pEnv);

// On the callbacks' side, where no Java caller will see it: a pending Java exception is
// described on standard error and cleared.
void JNIclearPending(JNIEnv* pEnv);

// Gives an error handle's reference back when no Java exception could adopt it.
typedef void (*JNIhandleRelease)(void* handle);

// Each leaves exactly one Java exception pending, replacing one that was pending before.
// When the exception cannot be made because the JVM raised an error on the way (out of
// stack or memory, a class whose initialiser failed, an exception from the class's own
// code), that throwable is what stays pending, and a handle is given back through release
// (when one is given); the JVM is ended only when the class or its constructor is not
// there at all, or the JVM failed without saying why.
void JNIthrowException(JNIEnv* pEnv, const char* classPath, const LEGerror& error,
                       JNIhandleRelease release = nullptr);
void JNIthrowByHandle(JNIEnv* pEnv, const char* classPath, void* handle, JNIhandleRelease release = nullptr);
void JNIthrowByDescription(JNIEnv* pEnv, const char* classPath, const LEGerror& error);

// A bridge's Java exception: its class, how an error handle that no exception adopted goes
// back to its library, and the text of a failure that carries none of its own.
struct JNIexceptionClass {
  const char* ClassPath;
  JNIhandleRelease Release;
  const char* UnhandledText;
};

// Thrown when the JVM itself has left an exception pending (a string's characters it could
// not give, say): that exception says it best, and the raise leaves it as it is.
struct JNIjavaExceptionPending {};

// The bridge's exception for an error: around its handle (JNIthrowException), or with its
// description made modified UTF-8 (ThrowNew reads nothing else, and a library's text may
// hold any bytes). Raises only when no memory is left for the repaired text.
void JNIthrowBridgeException(JNIEnv* pEnv, const JNIexceptionClass& exception, const LEGerror& error);

// Called inside a catch block: leaves one Java exception pending for what was caught,
// replacing one pending before. An LEGerror as it is (an error handle stays one), a
// COLerror turned into an LEGerror, anything else (or a failure of this road itself) as
// the bridge's unhandled text; JNIjavaExceptionPending leaves the JVM's own exception.
// When none of the bridge's can be made, what the JVM raised stays pending (see
// JNIthrowException). Never raises.
void JNIraiseCurrent(JNIEnv* pEnv, const JNIexceptionClass& exception) noexcept;

// Runs a native's body as one guarded region: whatever it raises is handed to the bridge's
// raise (called inside the catch block, never raising itself), which leaves the bridge's
// Java exception pending, and the native returns failure, which Java never sees.
typedef void (*JNIraiseCaught)(JNIEnv* pEnv);
template <typename Result, typename Body>
Result JNIguard(JNIEnv* pEnv, JNIraiseCaught raise, Result failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    raise(pEnv);
  }
  return failure;
}
