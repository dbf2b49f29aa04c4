// A class of callbacks' one-time set-up against the fake JNI environment: the JavaVM kept
// before anything is registered, the registration made once, and a set-up that failed on
// the way left for the next Create to do again.
#include "JNI/JNIcallbackSetup.h"

#include "COL/COLerror.h"
#include "tests/support/TESTfakeJni.h"

#include <gtest/gtest.h>

#include <utility>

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
  // The step of the first Create that fails, if any.
  enum class Failing { Nothing, JavaVm, Registration };
  const std::pair<const char*, Failing> rows[] = {
      {"both steps work", Failing::Nothing},
      {"the JavaVM cannot be had", Failing::JavaVm},
      {"the registration raises", Failing::Registration},
  };
  for (const auto& [why, failing] : rows) {
    SCOPED_TRACE(why);
    TESTfakeJni fake;
    JNIcallbackSetup setup;
    Current = &setup;
    Installs = 0;
    VmKeptFirst = false;
    fake.faults.getJavaVmFails = failing == Failing::JavaVm;
    InstallRaises = failing == Failing::Registration;
    if (failing != Failing::Nothing) {
      EXPECT_ANY_THROW(setup.once(fake.env(), install));
      EXPECT_FALSE(setup.done());
      EXPECT_EQ(Installs, failing == Failing::JavaVm ? 0 : 1) << "nothing is registered without the JavaVM";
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
