// A class of callbacks' one-time set-up against the fake JNI environment: the JavaVM kept
// before anything is registered, the registration made once, and a set-up that failed on
// the way left for the next Create to do again.
#include "JNI/JNIcallbackSetup.h"

#include "COL/COLerror.h"
#include "tests/support/TESTfakeJni.h"

#include <gtest/gtest.h>

namespace {

int Installs = 0;
bool VmKeptFirst = false;
bool InstallRaises = false;
JNIcallbackSetup* Current = nullptr;

void install(JNIEnv*) {
  ++Installs;
  VmKeptFirst = Current->vm().get() != nullptr;
  if (InstallRaises) throw COLerror("refused", COL_ERROR_PRECONDITION);
}

TEST(JNIcallbackSetup, RegistersOnceAfterKeepingTheJavaVmAndAgainAfterAFailure) {
  struct Row {
    const char* why;
    bool vmFails;
    bool installRaises;
  };
  const Row rows[] = {
      {"both steps work", false, false},
      {"the JavaVM cannot be had", true, false},
      {"the registration raises", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TESTfakeJni fake;
    JNIcallbackSetup setup;
    Current = &setup;
    Installs = 0;
    VmKeptFirst = false;
    fake.faults.getJavaVmFails = row.vmFails;
    InstallRaises = row.installRaises;
    const bool fails = row.vmFails || row.installRaises;
    if (fails) {
      EXPECT_ANY_THROW(setup.once(fake.env(), install));
      EXPECT_FALSE(setup.done());
      EXPECT_EQ(Installs, row.vmFails ? 0 : 1) << "nothing is registered without the JavaVM";
    }
    fake.faults.getJavaVmFails = false;
    InstallRaises = false;
    const int before = Installs;
    setup.once(fake.env(), install);
    setup.once(fake.env(), install);
    EXPECT_TRUE(setup.done());
    EXPECT_EQ(Installs - before, 1) << "registered once by the Creates that follow";
    EXPECT_TRUE(VmKeptFirst);
    EXPECT_NE(setup.vm().get(), nullptr);
  }
  Current = nullptr;
}

}  // namespace
