// The vrn_core stand-in from a fresh start, with an engine that has loaded the test
// definition and an empty table: the fixture of the programs that drive the stand-in, or
// vrn_java over it. Each program is given the definition's path (VRN_TEST_DEFINITION).
#pragma once

#include "contracts/VRNlibraryContract.h"
#include "standins/vrn_core/VRNstandinControl.h"
#include "tests/support/TESTsupport.h"

#include <gtest/gtest.h>

#include <string>

#ifdef VRN_TEST_DEFINITION
inline std::string TESTvrnDefinitionFile() { return TESTbuildPath(VRN_TEST_DEFINITION); }

// Each test's TearDown gives the engine and the table back in the order its program checks.
class TESTvrnEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    VRNstandinReset();
    ASSERT_EQ(nullptr, VRNengineCreate(&engine));
    ASSERT_EQ(nullptr, VRNengineLoad(engine, TESTvrnDefinitionFile().c_str()));
    ASSERT_EQ(nullptr, VRNtableCreate(&table));
  }
  // Every error object and every converted text has gone back to the stand-in.
  static void expectNoErrorOrTextLeft() {
    EXPECT_EQ(0, VRNstandinLiveCount("error"));
    EXPECT_EQ(0, VRNstandinLiveCount("multibyte"));
    EXPECT_EQ(0, VRNstandinLiveCount("wide"));
  }
  VRNhandle engine = nullptr;
  VRNhandle table = nullptr;
};
#endif
