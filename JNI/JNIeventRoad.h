// JNIeventRoad: the one road that carries an outside library's event to the Java listener
// its token names (JNIdeliverEvent), with the JavaVM a class of callbacks keeps
// (JNIkeptVm), and the pin that keeps this library loaded while the outside library may
// still call it back (JNIpinThisLibrary).
#pragma once

#include "JNI/JNIlistenerRegistry.h"

#include <jni.h>

#include <atomic>

// The JavaVM that a class of callbacks uses, kept by the first Create of the class, before
// its callbacks are registered. A GetJavaVM that fails raises a COLerror in that Create,
// which then fails: no callback can find the JavaVM unset.
class JNIkeptVm {
public:
  void keep(JNIEnv* pEnv);
  JavaVM* get() const { return m_Vm.load(); }

private:
  std::atomic<JavaVM*> m_Vm{nullptr};
};

// What an event does with its listener once the road holds a share of it and a local
// frame: finds its method (listener.method) and calls it on listener.listener(). It may
// raise (the event is then reported as not delivered) or leave a Java exception pending
// (described and cleared).
typedef void (*JNIeventBody)(JNIEnv* pEnv, const JNIlistenerRegistry::Share& listener, const void* event);

// Where a class of callbacks delivers: its bridge's registry and its JavaVM, and the
// bridge's name for reports (null: events that cannot be delivered are said nowhere).
struct JNIeventRoad {
  JNIlistenerRegistry& (*Registry)();
  const JNIkeptVm& Vm;
  const char* Bridge;
};

// Carries one event of a kind to the listener a token names, on whatever thread the
// outside library calls back on: the thread's JNIEnv is found (a thread the JVM does not
// know is attached for this event only, see JNIscopedEnvPointer; callbacks ask for JNI
// 1.2), the body runs inside a local frame of 16 references, and every failure stays on
// this side of the boundary. A Java exception left pending is described and cleared; an
// error raised, or a thread that cannot be attached, is reported on standard error as one
// line, "<bridge>: the <method> event was not delivered: <reason>", written at once, so
// that reports from several threads never mix. No JavaVM yet, a null token or a token no
// longer live delivers nothing. Never raises.
void JNIdeliverEvent(const JNIeventRoad& road, int kind, void* token, JNIeventBody body,
                     const void* event) noexcept;

// Keeps this library loaded until the process ends, for an outside library that may still
// call back into it. Once is enough; later calls do nothing.
void JNIpinThisLibrary() noexcept;
