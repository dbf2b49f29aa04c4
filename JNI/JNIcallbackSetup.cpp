/*
 * Runs a callback class's one-time set-up, and finds an event's listener method, either raising or
 * returning null when the listener lacks it.
 */
#include "JNI/JNIcallbackSetup.h"

#include "COL/COLerror.h"
#include "COL/COLstring.h"
#include "JNI/JNIimplement.h"

void JNIcallbackSetup::once(JNIEnv* pEnv, Install install) {
  if (done()) return;
  m_Vm.keep(pEnv);
  install(pEnv);
  // Set only after both steps return, with release pairing done()'s acquire; a raise leaves it
  // false, so the next Create retries.
  m_Done.store(true, std::memory_order_release);
}

jmethodID JNIeventMethod(JNIEnv* pEnv, const JNIlistenerRegistry::Share& listener, int kind,
                         JNImissingMethod missing) {
  jmethodID method = listener.method(pEnv, kind);
  if (method != nullptr || missing == JNImissingMethod::EndsProcess) return method;
  // The JVM's NoSuchMethodError is described and cleared before the COLerror leaves.
  JNIclearPending(pEnv);
  throw COLerror(COLstring("The listener has no such method"), 0, "JNIcallbackSetup", COL_ERROR_PRECONDITION);
}
