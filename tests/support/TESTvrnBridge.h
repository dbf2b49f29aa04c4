// vrn_java loaded by name beside a fake JVM that knows VarnelException, once per test
// program: vrn_java keeps the JavaVM of the first engine, server or client that sets up
// its callbacks, so every later call must come through that same fake. A program's own
// Bridge derives from TESTvrnBridge<Bridge> and adds the Java classes its natives call.
#pragma once

#include "COL/COLdll.h"
#include "COL/COLstring.h"
#include "tests/support/TESTfakeJni.h"
#include "tests/support/TESTvrnNatives.h"

#include <mutex>

#ifdef VRN_JAVA_LIBRARY
template <typename Program>
class TESTvrnBridge {
public:
  // The program's one bridge, made at its first use.
  static Program& get() {
    static Program bridge;
    return bridge;
  }
  TESTfakeJni fake;
  COLdll library;
  // Held by the Java methods that record what they were called with, from any thread.
  std::mutex lock;

protected:
  TESTvrnBridge() : library(COLstring(TESTvrnJavaLibrary().c_str()), true) {
    fake.defineHandleClass("com/olvenmark/varnel/VarnelException", "java/lang/RuntimeException");
  }
};
#endif
