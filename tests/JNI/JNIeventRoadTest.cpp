// The road of an event against the fake JNI environment: what it says of an event it could
// not deliver.
#include "JNI/JNIlistenerRegistry.h"
#include "tests/support/TESTchild.h"
#include "tests/support/TESTfakeJni.h"
#include "tests/support/TESTprocess.h"

#include "COL/COLerror.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const JNIeventKind Kinds[] = {{"heard", "()V"}};

JNIlistenerRegistry& registry() { return JNIkeptRegistry<Kinds>(); }

void* accept(void*, void*) { return nullptr; }
void* acceptObject(void*) { return nullptr; }
void ignore(void*) {}

const int Threads = 16;
const int Reports = 200;

// The reason an event of a thread fails with: long, and the thread's own.
std::string reasonOf(int thread) { return "thread " + std::to_string(thread) + " " + std::string(400, char('a' + thread)); }

void failingBody(JNIEnv*, const JNIlistenerRegistry::Share&, const void* reason) {
  throw COLerror(static_cast<const std::string*>(reason)->c_str(), 0);
}

// Threads whose events all fail at once, each with a reason of its own.
TEST_CHILD_ROLE(ManyThreadsReportAtOnce) {
  TESTfakeJni fake;
  fake.defineClass("x/Listener");
  const JNIlistenerContract contract = {registry, nullptr, ignore, accept, accept, acceptObject,
                                        JNIsecondAdd::AnotherListener, JNIrefusedRemoval::Raises, "XRelease"};
  int owner = 0;
  void* token = registry().addFor(fake.env(), contract, fake.newObject("x/Listener"), &owner);
  static JNIkeptVm vm;
  vm.keep(fake.env());
  const JNIeventRoad road = {registry, vm, "bridge"};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      const std::string reason = reasonOf(t);
      for (int i = 0; i < Reports; ++i) JNIdeliverEvent(road, 0, token, failingBody, &reason);
    });
  }
  for (std::thread& thread : threads) thread.join();
  registry().releaseFor(fake.env(), contract, &owner, token);
  return 0;
}

// Every report is one line, whole, however many threads report at the same time.
TEST(JNIeventRoad, ReportsFromManyThreadsAtOnceAreEachOneWholeLine) {
  TESTprogramRun run = TESTcaptureChildRole("ManyThreadsReportAtOnce");
  ASSERT_EQ(0, run.exitCode) << run.err.substr(0, 2000);
  std::vector<int> heard(Threads, 0);
  std::istringstream lines(run.err);
  std::string line;
  int broken = 0;
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    bool whole = false;
    for (int t = 0; t < Threads && !whole; ++t) {
      if (line == "bridge: the heard event was not delivered: " + reasonOf(t)) {
        ++heard[t];
        whole = true;
      }
    }
    if (!whole && ++broken <= 3) ADD_FAILURE() << "a broken line: " << line.substr(0, 200);
  }
  EXPECT_EQ(0, broken);
  EXPECT_EQ(std::vector<int>(Threads, Reports), heard);
}

}  // namespace
