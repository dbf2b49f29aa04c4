// What the test libraries of natives raise: called inside a catch block, leaves one
// exception of the class the caller names pending for what was caught.
#pragma once

#include "JNI/JNIimplement.h"

inline void TESTraiseCaught(JNIEnv* env, const char* classPath) noexcept {
  try {
    throw;
  } catch (const LEGerror& error) {
    JNIthrowException(env, classPath, error);
  } catch (const COLerror& error) {
    JNIthrowException(env, classPath, LEGerrorFrom(error));
  } catch (...) {
    JNIthrowException(env, classPath, LEGerror("Unhandled exception", COL_ERROR_PRECONDITION));
  }
}
