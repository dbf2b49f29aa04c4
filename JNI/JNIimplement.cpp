#include "JNI/JNIimplement.h"

#include "COL/COLerror.h"
#include "COL/COLostream.h"
#include "JNI/JNImodifiedUtf8.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

// Handles travel to Java as a long; on Windows long is 32 bits, so jni_md.h must say int.
static_assert(sizeof(jlong) >= sizeof(void*), "a handle must fit in a Java long");
static_assert(sizeof(jint) == 4, "jint must be 32 bits");

namespace {

const char Source[] = "JNIimplement";

void* const UnhandledExceptionHandle = reinterpret_cast<void*>(~std::uintptr_t(0));

// Writes the fatal text's head: the source, the line and the words every fatal text has.
COLostream& fatalHead(COLostream& Stream, int line) {
  return Stream << Source << ":" << line << " Fatal error: ";
}

// FatalError does not return on a real JVM. One that does (a test's environment) leaves
// no exception pending; clearing first also keeps the call itself legal.
void endVirtualMachine(JNIEnv* pEnv, const char* text) {
  if (pEnv->ExceptionCheck()) pEnv->ExceptionClear();
  pEnv->FatalError(text);
  if (pEnv->ExceptionCheck()) pEnv->ExceptionClear();
}

// The throw roads run inside a native's handlers, where nothing may be thrown: should the
// whole text fail to be made, the JVM is ended with its head and reason alone.
void endWithReason(JNIEnv* pEnv, int line, const char* reason) {
  char Text[160];
  snprintf(Text, sizeof Text, "%s:%d Fatal error: %s", Source, line, reason);
  endVirtualMachine(pEnv, Text);
}

void endWithError(JNIEnv* pEnv, int line, const char* reason, const char* classPath, const LEGerror& error) {
  try {
    COLstring Text;
    COLostream Stream(Text);
    fatalHead(Stream, line) << reason << " (Java exception class: \"" << classPath
                            << "\", local exception description: \"" << error << "\")";
    endVirtualMachine(pEnv, Text.c_str());
  } catch (...) {
    endWithReason(pEnv, line, reason);
  }
}

void endWithClass(JNIEnv* pEnv, int line, const char* reason, const char* classPath) {
  try {
    COLstring Text;
    COLostream Stream(Text);
    fatalHead(Stream, line) << reason << " (Java exception class: \"" << classPath << "\")";
    endVirtualMachine(pEnv, Text.c_str());
  } catch (...) {
    endWithReason(pEnv, line, reason);
  }
}

[[noreturn]] void raiseNull(const char* kind, const char* variableName, const char* methodName, int line) {
  throw COLerror(COLstring("The ") + kind + " variable " + variableName + " in method " + methodName +
                     " cannot be null.",
                 line, Source, COL_ERROR_PRECONDITION);
}

}  // namespace

JNIdllError::JNIdllError(void* handle) : LEGerror(COLstring(), COL_ERROR_PRECONDITION), m_Handle(handle) {}

JNIdllError::JNIdllError(const JNIdllError& other) : LEGerror(other), m_Handle(other.m_Handle) {}

JNIdllError::~JNIdllError() = default;

bool JNIisErrorObject(void* handle) { return handle != nullptr && handle != UnhandledExceptionHandle; }

void JNIcheckDllResult(void* handle) {
  if (handle == nullptr) return;
  if (handle == UnhandledExceptionHandle) throw COLerror("Unhandled exception", COL_ERROR_PRECONDITION);
  throw JNIdllError(handle);
}

void JNIcheckStringNotNull(jstring value, const char* variableName, const char* methodName) {
  if (value == nullptr) raiseNull("string", variableName, methodName, 149);
}

void JNIcheckDateNotNull(jobject value, const char* variableName, const char* methodName) {
  if (value == nullptr) raiseNull("date", variableName, methodName, 158);
}

jobject JNIcreateObjectFromHandle(JNIEnv* pEnv, const char* classPath, void* handle) {
  jclass Class = pEnv->FindClass(classPath);
  if (Class == nullptr) return nullptr;
  jmethodID Constructor = pEnv->GetMethodID(Class, "<init>", "(J)V");
  if (Constructor == nullptr) return nullptr;
  return pEnv->NewObject(Class, Constructor, JNIlongOf(handle));
}

bool JNIkeepLookupError(JNIEnv* pEnv) {
  jthrowable pending = pEnv->ExceptionOccurred();
  if (pending == nullptr) return false;
  // Nothing but clearing is allowed while it is pending; it is thrown again if it stays.
  pEnv->ExceptionClear();
  for (const char* absent : {"java/lang/NoClassDefFoundError", "java/lang/NoSuchMethodError"}) {
    jclass absentClass = pEnv->FindClass(absent);
    if (absentClass == nullptr) {
      // A JVM that cannot find a class of its own is out of stack or memory, and has just
      // said so: that error is the one left pending.
      pEnv->DeleteLocalRef(pending);
      return pEnv->ExceptionCheck() == JNI_TRUE;
    }
    bool missing = pEnv->IsInstanceOf(pending, absentClass) == JNI_TRUE;
    pEnv->DeleteLocalRef(absentClass);
    if (missing) {
      pEnv->DeleteLocalRef(pending);
      return false;
    }
  }
  bool keep = pEnv->Throw(pending) == 0;
  pEnv->DeleteLocalRef(pending);
  return keep;
}

void JNIclearPending(JNIEnv* pEnv) {
  if (pEnv->ExceptionCheck()) {
    pEnv->ExceptionDescribe();
    pEnv->ExceptionClear();
  }
}

void JNIthrowException(JNIEnv* pEnv, const char* classPath, const LEGerror& error, JNIhandleRelease release) {
  if (const JNIdllError* DllError = dynamic_cast<const JNIdllError*>(&error)) {
    JNIthrowByHandle(pEnv, classPath, DllError->handle(), release);
  } else {
    JNIthrowByDescription(pEnv, classPath, error);
  }
}

// Both throw roads clear a pending exception before their first call: FindClass,
// GetMethodID and NewObject are not allowed while one is pending, and the new exception
// replaces it anyway.
void JNIthrowByHandle(JNIEnv* pEnv, const char* classPath, void* handle, JNIhandleRelease release) {
  if (pEnv->ExceptionCheck()) pEnv->ExceptionClear();
  jobject Exception = nullptr;
  jclass Class = pEnv->FindClass(classPath);
  bool kept = false;
  if (Class == nullptr) {
    kept = JNIkeepLookupError(pEnv);
  } else if (jmethodID Constructor = pEnv->GetMethodID(Class, "<init>", "(J)V"); Constructor == nullptr) {
    kept = JNIkeepLookupError(pEnv);
  } else {
    Exception = pEnv->NewObject(Class, Constructor, JNIlongOf(handle));
    // Whatever the class's own code raised while the object was made reports the failure.
    if (Exception == nullptr) kept = pEnv->ExceptionCheck() == JNI_TRUE;
  }
  if (Class != nullptr) pEnv->DeleteLocalRef(Class);
  if (Exception == nullptr) {
    if (kept) {
      // No Java object adopted the handle's reference.
      if (release != nullptr) release(handle);
      return;
    }
    endWithClass(pEnv, 63, "Failed to create Java exception", classPath);
    return;
  }
  pEnv->ExceptionClear();
  if (pEnv->Throw(static_cast<jthrowable>(Exception)) != 0) {
    endWithClass(pEnv, 73, "Failed to throw Java exception", classPath);
  }
}

void JNIthrowByDescription(JNIEnv* pEnv, const char* classPath, const LEGerror& error) {
  if (pEnv->ExceptionCheck()) pEnv->ExceptionClear();
  jclass Class = pEnv->FindClass(classPath);
  if (Class == nullptr) {
    if (JNIkeepLookupError(pEnv)) return;
    endWithError(pEnv, 38, "Java exception class not found", classPath, error);
    return;
  }
  jint thrown = pEnv->ThrowNew(Class, error.description().c_str());
  pEnv->DeleteLocalRef(Class);
  if (thrown != 0) {
    if (pEnv->ExceptionCheck()) return;
    endWithError(pEnv, 46, "Failed to throw Java exception", classPath, error);
  }
}

namespace {

// The last resort, for a failure that carries no text of ours, or when the road itself
// failed (no memory for a copy): it uses nothing but JNI.
void raiseUnhandled(JNIEnv* pEnv, const JNIexceptionClass& exception) noexcept {
  if (pEnv->ExceptionCheck()) pEnv->ExceptionClear();
  jclass Class = pEnv->FindClass(exception.ClassPath);
  if (Class == nullptr) {
    if (JNIkeepLookupError(pEnv)) return;
    endWithClass(pEnv, 38, "Java exception class not found", exception.ClassPath);
    return;
  }
  jint thrown = pEnv->ThrowNew(Class, exception.UnhandledText);
  pEnv->DeleteLocalRef(Class);
  if (thrown != 0 && !pEnv->ExceptionCheck()) {
    endWithClass(pEnv, 46, "Failed to throw Java exception", exception.ClassPath);
  }
}

}  // namespace

void JNIthrowBridgeException(JNIEnv* pEnv, const JNIexceptionClass& exception, const LEGerror& error) {
  if (dynamic_cast<const JNIdllError*>(&error) == nullptr && !JNIisModifiedUtf8(error.description().c_str())) {
    LEGerror repaired(error);
    repaired.set_description(JNImodifiedUtf8(error.description().c_str()));
    JNIthrowByDescription(pEnv, exception.ClassPath, repaired);
    return;
  }
  JNIthrowException(pEnv, exception.ClassPath, error, exception.Release);
}

void JNIraiseCurrent(JNIEnv* pEnv, const JNIexceptionClass& exception) noexcept {
  try {
    try {
      throw;
    } catch (const JNIjavaExceptionPending&) {
      if (pEnv->ExceptionCheck()) return;
      throw;  // nothing pending after all: the plainest exception
    } catch (const LEGerror& error) {
      JNIthrowBridgeException(pEnv, exception, error);
    } catch (const COLerror& error) {
      JNIthrowBridgeException(pEnv, exception, LEGerrorFrom(error));
    }
  } catch (...) {
    raiseUnhandled(pEnv, exception);
  }
}
