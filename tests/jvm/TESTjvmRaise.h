// What the test libraries of natives raise: called inside a catch block, leaves one
// exception of the class the caller names pending for what was caught, as a bridge's raise
// does (JNIraiseCurrent).
#pragma once

#include "JNI/JNIimplement.h"

inline void TESTraiseCaught(JNIEnv* env, const char* classPath) noexcept {
  JNIraiseCurrent(env, JNIexceptionClass{classPath, nullptr, "Unhandled exception"});
}
