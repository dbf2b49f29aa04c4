// JNIcallbackSetup: what a bridge's callbacks need before an outside library may call them
// and while it does. A class of callbacks is registered once per process, by the first
// Create of its Java class, after the JavaVM they deliver through has been kept; and each
// event finds its listener's method by one stated policy for a listener that lacks it.
#pragma once

#include "JNI/JNIlistenerRegistry.h"

#include <jni.h>

#include <atomic>

// A class of callbacks' one-time set-up. Written once by the first Create that gets through
// it, never cleared: two first Creates at the same moment on two threads repeat the same
// steps with the same values. The JavaVM is kept before anything is registered, so no
// callback finds it unset.
class JNIcallbackSetup {
public:
  typedef void (*Install)(JNIEnv* pEnv);

  // Keeps the JavaVM and runs install, unless a Create did both before. Whatever either
  // raises leaves the set-up undone, for the next Create to try again.
  void once(JNIEnv* pEnv, Install install);
  bool done() const { return m_Done.load(std::memory_order_acquire); }
  const JNIkeptVm& vm() const { return m_Vm; }

private:
  std::atomic<bool> m_Done{false};
  JNIkeptVm m_Vm;
};

// What an event does when its listener's class has no method for it; each bridge's table of
// event kinds says it per kind.
enum class JNImissingMethod {
  NotDelivered,  // the JVM's NoSuchMethodError described and cleared, and the event
                 // reported on standard error as not delivered; the next event tries again
  EndsProcess,   // the bridge's own fatal exit: nothing is delivered again
};

// The listener's method for an event kind (its place in the registry's table). A class
// without it: for NotDelivered the JVM's error is described and cleared and a COLerror is
// raised, which the event road reports as the event not delivered; for
// EndsProcess null is returned with the JVM's error pending, for the bridge's fatal exit.
jmethodID JNIeventMethod(JNIEnv* pEnv, const JNIlistenerRegistry::Share& listener, int kind,
                         JNImissingMethod missing);
