// The listener registry against the fake JNI environment, whose global references to one
// object are alike, as the JVM's reused values are, driven through the protocol's two
// roads (addFor and releaseFor, the ones the natives take) over a library of the test's
// own: a listener is known by its owner and a token never used twice, its reference goes
// with whoever finishes last, and AddListener racing Release on one object, in any order,
// leaves every live listener named and released by its own token only, and the library
// holding the listeners the registry keeps live.
#include "JNI/JNIlistenerRegistry.h"
#include "tests/support/TESTfakeJni.h"

#include "COL/COLerror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const JNIeventKind Kinds[] = {{"heard", "()V"}};

// The outside library of the contracts below: it holds the listeners of each object as its
// contract says, counts the objects released, and can stop any of its three functions
// after its work, until the test lets it return, so that a test can run another road on
// another thread in that window.
class Library {
public:
  JNIsecondAdd Meaning = JNIsecondAdd::AnotherListener;

  std::set<void*> heldFor(void* owner) {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Held[owner];
  }
  int releasedOf(void* owner) {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Released[owner];
  }
  // The next call of the function stops after its work; arrived() waits until it has.
  void stopIn(const std::string& function) {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_StopIn = function;
    m_Stopped = false;
  }
  void waitUntilStopped() {
    std::unique_lock<std::mutex> hold(m_Lock);
    m_Changed.wait(hold, [this] { return m_Stopped; });
  }
  void letGo() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_StopIn.clear();
    m_Changed.notify_all();
  }

  void add(void* owner, void* token) {
    step("Add", [&] {
      if (Meaning == JNIsecondAdd::Replaces) m_Held[owner].clear();
      m_Held[owner].insert(token);
    });
  }
  void remove(void* owner, void* token) {
    step("Remove", [&] {
      if (Meaning == JNIsecondAdd::Replaces) {
        m_Held[owner].clear();
      } else {
        m_Held[owner].erase(token);
      }
    });
  }
  void release(void* owner) {
    step("Release", [&] { ++m_Released[owner]; });
  }

private:
  template <typename Work>
  void step(const char* function, Work work) {
    std::unique_lock<std::mutex> hold(m_Lock);
    work();
    if (m_StopIn != function || m_Stopped) return;
    m_Stopped = true;
    m_Changed.notify_all();
    m_Changed.wait(hold, [&] { return m_StopIn != function; });
  }

  std::mutex m_Lock;
  std::condition_variable m_Changed;
  std::map<void*, std::set<void*>> m_Held;
  std::map<void*, int> m_Released;
  std::string m_StopIn;
  bool m_Stopped = false;
};

Library* TheLibrary = nullptr;

void* libraryAdd(void* owner, void* token) {
  TheLibrary->add(owner, token);
  return nullptr;
}
void* libraryRemove(void* owner, void* token) {
  TheLibrary->remove(owner, token);
  return nullptr;
}
void* libraryRelease(void* owner) {
  TheLibrary->release(owner);
  return nullptr;
}
void ignore(void*) {}

JNIlistenerContract contractFor(JNIsecondAdd meaning) {
  return {nullptr,    nullptr, ignore, libraryAdd, libraryRemove, libraryRelease, meaning, JNIrefusedRemoval::Raises,
          "XRelease"};
}

// A fake JVM with one listener class, which has the method of the one kind, and the
// library of the contracts.
struct Listening {
  TESTfakeJni fake;
  Library library;
  Listening() {
    fake.defineClass("x/Listener");
    fake.defineMethod("x/Listener", "heard", "()V");
    TheLibrary = &library;
  }
  ~Listening() { TheLibrary = nullptr; }
  JNIEnv* env() { return fake.env(); }
  jobject listener() { return fake.newObject("x/Listener"); }
};

const JNIlistenerContract Several = contractFor(JNIsecondAdd::AnotherListener);

TEST(JNIlistenerRegistry, AListenerIsKnownByItsOwnerAndATokenNeverUsedTwice) {
  Listening listening;
  TESTfakeJni& fake = listening.fake;
  JNIEnv* env = fake.env();
  jobject listener = listening.listener();
  int a = 1;
  int b = 2;
  JNIlistenerRegistry registry(Kinds);

  void* first = registry.addFor(env, Several, listener, &a);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, registry.liveFor(&a));
  EXPECT_EQ(nullptr, registry.liveFor(&b));
  EXPECT_THROW(registry.releaseFor(env, Several, &b, first), COLerror) << "another owner's release";
  EXPECT_EQ(1, fake.globalReferences());
  EXPECT_NO_THROW(registry.releaseFor(env, Several, &a, first));
  EXPECT_EQ(0, fake.globalReferences());
  EXPECT_THROW(registry.releaseFor(env, Several, &a, first), COLerror) << "released twice";

  void* second = registry.addFor(env, Several, listener, &b);
  EXPECT_NE(first, second) << "a token used again";
  EXPECT_EQ(nullptr, registry.liveFor(&a));
  EXPECT_EQ(second, registry.liveFor(&b));
  {
    JNIlistenerRegistry::Share stale(registry, env, first);
    EXPECT_EQ(nullptr, stale.listener()) << "the released token reaches the new listener";
  }
  {
    JNIlistenerRegistry::Share event(registry, env, second);
    ASSERT_NE(nullptr, event.listener());
    EXPECT_NO_THROW(registry.releaseFor(env, Several, &b, second));
    EXPECT_EQ(1, fake.globalReferences()) << "deleted under an event in flight";
    JNIlistenerRegistry::Share late(registry, env, second);
    EXPECT_EQ(nullptr, late.listener()) << "an event after the release";
  }
  EXPECT_EQ(0, fake.globalReferences()) << "the last share deletes the reference";
  EXPECT_EQ(std::vector<std::string>{}, fake.violations());
}

// A library unloaded and loaded again starts with a registry afresh: its tokens must still
// never be ones an earlier registry issued, nor repeat among themselves.
TEST(JNIlistenerRegistry, ARegistryMadeLaterIssuesNoTokenOfAnEarlierOne) {
  Listening listening;
  TESTfakeJni& fake = listening.fake;
  JNIEnv* env = listening.env();
  jobject listener = listening.listener();
  int owner = 0;
  std::set<jlong> issued;
  jlong latest = 0;
  for (int load = 0; load < 3; ++load) {
    std::unique_ptr<JNIlistenerRegistry> registry(new JNIlistenerRegistry(Kinds));
    std::vector<void*> tokens;
    for (int i = 0; i < 100; ++i) tokens.push_back(registry->addFor(env, Several, listener, &owner));
    for (void* token : tokens) {
      jlong value = JNIlongOf(token);
      EXPECT_GT(value, latest) << "load " << load << ": a token not above the earlier ones";
      EXPECT_TRUE(issued.insert(value).second) << "load " << load << ": a token issued again";
      latest = value;
      EXPECT_NO_THROW(registry->releaseFor(env, Several, &owner, token));
    }
  }
  EXPECT_EQ(0, fake.globalReferences());
}

// Listeners by the thousand, more than the registry holds before it grows, released in a
// shuffled order: every one still live is found, by its token and through its owner, and
// none released is; then the same again, in the slots given back.
TEST(JNIlistenerRegistry, ListenersReleasedInAnyOrderLeaveTheOthersFound) {
  Listening listening;
  TESTfakeJni& fake = listening.fake;
  JNIEnv* env = listening.env();
  jobject listener = listening.listener();
  JNIlistenerRegistry registry(Kinds);
  const int count = 3000;
  std::vector<int> owners(count);
  std::set<void*> every;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<void*> tokens;
    for (int i = 0; i < count; ++i) tokens.push_back(registry.addFor(env, Several, listener, &owners[i]));
    for (void* token : tokens) EXPECT_TRUE(every.insert(token).second) << "a token issued again";
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    std::mt19937 shuffle(7 + round);
    std::shuffle(order.begin(), order.end(), shuffle);
    std::vector<bool> released(count, false);
    for (int step = 0; step < count; ++step) {
      const int gone = order[step];
      ASSERT_NO_THROW(registry.releaseFor(env, Several, &owners[gone], tokens[gone])) << "step " << step;
      released[gone] = true;
      if (step % 97 != 0 && step != count - 1) continue;
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(released[i] ? nullptr : tokens[i], registry.liveFor(&owners[i])) << "step " << step << ", owner " << i;
        JNIlistenerRegistry::Share share(registry, env, tokens[i]);
        ASSERT_EQ(released[i], share.listener() == nullptr) << "step " << step << ", event " << i;
      }
    }
    EXPECT_EQ(0, fake.globalReferences());
  }
}

// Events on eight threads while listeners come and go on a ninth: an event reaches the
// listener its token names or none, never another's, and every reference is deleted once.
TEST(JNIlistenerRegistry, EventsOnManyThreadsMeetOnlyTheirOwnListeners) {
  Listening listening;
  TESTfakeJni& fake = listening.fake;
  JNIEnv* env = listening.env();
  JNIlistenerRegistry registry(Kinds);
  const int slots = 64;
  std::vector<int> owners(slots);
  std::vector<jobject> objects;
  std::vector<std::atomic<void*>> tokens(slots);
  for (int i = 0; i < slots; ++i) {
    objects.push_back(fake.newObject("x/Listener", i));
    tokens[i] = registry.addFor(env, Several, objects[i], &owners[i]);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> strangers{0};
  std::atomic<long> heard{0};
  std::vector<std::thread> events;
  for (int t = 0; t < 8; ++t) {
    events.emplace_back([&, t] {
      JNIEnv* own = nullptr;
      fake.vm()->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr);
      for (unsigned n = static_cast<unsigned>(t); !stop.load(); n = n * 1103515245u + 12345u) {
        const int slot = static_cast<int>(n >> 8) % slots;
        JNIlistenerRegistry::Share share(registry, own, tokens[slot].load());
        if (share.listener() == nullptr) continue;
        ++heard;
        if (fake.valueOf(share.listener()) != slot) ++strangers;
      }
      fake.vm()->DetachCurrentThread();
    });
  }
  for (int round = 0; round < 20000; ++round) {
    const int slot = round * 7 % slots;
    void* old = tokens[slot].load();
    tokens[slot] = registry.addFor(env, Several, objects[slot], &owners[slot]);
    ASSERT_NO_THROW(registry.releaseFor(env, Several, &owners[slot], old)) << round;
  }
  stop = true;
  for (std::thread& thread : events) thread.join();
  EXPECT_GT(heard.load(), 0);
  EXPECT_EQ(0, strangers.load());
  for (int i = 0; i < slots; ++i) EXPECT_NO_THROW(registry.releaseFor(env, Several, &owners[i], tokens[i].load()));
  EXPECT_EQ(0, fake.globalReferences());
  EXPECT_EQ(std::vector<std::string>{}, fake.violations());
}

// An event names its kind by its place in the bridge's table; a place outside it is
// refused, never read.
TEST(JNIlistenerRegistry, AMethodIsFoundOnlyForAKindOfTheTable) {
  Listening listening;
  TESTfakeJni& fake = listening.fake;
  JNIEnv* env = listening.env();
  JNIlistenerRegistry registry(Kinds);
  void* token = registry.addFor(env, Several, listening.listener(), &fake);
  {
    JNIlistenerRegistry::Share share(registry, env, token);
    EXPECT_NE(nullptr, share.method(env, 0));
    for (int outside : {-1, 1, 12}) {
      EXPECT_THROW(share.method(env, outside), COLerror) << outside;
    }
  }
  EXPECT_NO_THROW(registry.releaseFor(env, Several, &fake, token));
  EXPECT_EQ(std::vector<std::string>{}, fake.violations());
}

// AddListener and Release on one object from two threads, the one stopped in a library
// function (after its work) while the other runs its whole road: for every meaning of a
// second AddListener, the listener added is the one the owners' index names and the
// library holds, Release with 0 is refused while it is live, and its own token releases it.
TEST(JNIlistenerRegistry, AddListenerRacingReleaseOnOneObjectStrandsNoListener) {
  enum Race {
    AddWhileReleaseRemoves,   // Release(t1) stopped after the library removed t1; AddListener runs
    AddWhileReleaseReleases,  // Release(t1) stopped in the object's release; AddListener runs
    ZeroWhileAddRegisters,    // AddListener stopped after the library took t2; Release(0) runs
    RemoveAfterAdd,           // AddListener stopped after the library took t2; Release(t1) runs
  };
  const struct {
    Race Kind;
    const char* What;
    const char* StopIn;
  } races[] = {{AddWhileReleaseRemoves, "an AddListener while a Release removes", "Remove"},
               {AddWhileReleaseReleases, "an AddListener while a Release releases the object", "Release"},
               {ZeroWhileAddRegisters, "a Release with 0 while an AddListener registers", "Add"},
               {RemoveAfterAdd, "a Release whose library Remove lands after an AddListener's Add", "Add"}};
  const struct {
    JNIsecondAdd Meaning;
    const char* What;
  } meanings[] = {{JNIsecondAdd::AnotherListener, "another listener"},
                  {JNIsecondAdd::TheLiveOne, "the live one"},
                  {JNIsecondAdd::Replaces, "replaces"}};
  for (const auto& meaning : meanings) {
    for (const auto& race : races) {
      // The live one is handed back without the library's Add, which the race stops in.
      if (race.Kind == RemoveAfterAdd && meaning.Meaning == JNIsecondAdd::TheLiveOne) continue;
      SCOPED_TRACE(std::string(meaning.What) + ": " + race.What);
      Listening listening;
      TESTfakeJni& fake = listening.fake;
      Library& library = listening.library;
      library.Meaning = meaning.Meaning;
      const JNIlistenerContract contract = contractFor(meaning.Meaning);
      JNIEnv* env = fake.env();
      JNIlistenerRegistry registry(Kinds);
      int owner = 0;
      void* first = race.Kind == ZeroWhileAddRegisters ? nullptr : registry.addFor(env, contract, listening.listener(), &owner);
      void* second = nullptr;
      jobject secondListener = listening.listener();

      library.stopIn(race.StopIn);
      std::thread stopped([&] {
        JNIEnv* own = nullptr;
        fake.vm()->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr);
        if (race.Kind == ZeroWhileAddRegisters || race.Kind == RemoveAfterAdd) {
          second = registry.addFor(own, contract, secondListener, &owner);
        } else {
          EXPECT_NO_THROW(registry.releaseFor(own, contract, &owner, first));
        }
        fake.vm()->DetachCurrentThread();
      });
      library.waitUntilStopped();
      if (race.Kind == ZeroWhileAddRegisters) {
        EXPECT_THROW(registry.releaseFor(env, contract, &owner, nullptr), COLerror)
            << "Release with 0 accepted while a listener is added";
      } else if (race.Kind == RemoveAfterAdd) {
        EXPECT_NO_THROW(registry.releaseFor(env, contract, &owner, first));
      } else {
        second = registry.addFor(env, contract, secondListener, &owner);
      }
      library.letGo();
      stopped.join();

      ASSERT_NE(nullptr, second);
      EXPECT_NE(first, second) << "the listener being released handed out again";
      EXPECT_EQ(second, registry.liveFor(&owner)) << "the index does not name the live listener";
      EXPECT_EQ(std::set<void*>{second}, library.heldFor(&owner)) << "the library holds another";
      EXPECT_EQ(1, fake.globalReferences());
      {
        JNIlistenerRegistry::Share event(registry, env, second);
        EXPECT_NE(nullptr, event.listener()) << "the live listener hears nothing";
      }
      const int released = library.releasedOf(&owner);
      EXPECT_THROW(registry.releaseFor(env, contract, &owner, nullptr), COLerror)
          << "Release with 0 accepted while a listener is live";
      if (first != nullptr) {
        EXPECT_THROW(registry.releaseFor(env, contract, &owner, first), COLerror);
      }
      EXPECT_EQ(released, library.releasedOf(&owner)) << "a refused Release released the object";
      EXPECT_NO_THROW(registry.releaseFor(env, contract, &owner, second));
      EXPECT_EQ(released + 1, library.releasedOf(&owner));
      EXPECT_EQ(std::set<void*>{}, library.heldFor(&owner));
      EXPECT_EQ(nullptr, registry.liveFor(&owner));
      EXPECT_EQ(0, fake.globalReferences()) << "a listener stranded";
      EXPECT_EQ(std::vector<std::string>{}, fake.violations());
    }
  }
}

// Where the library keeps one listener per object, two AddListeners on it whose Adds land
// in one order and register in the other: the library ends holding the listener the
// registry keeps live, the other is given back, and each token releases only what it names.
TEST(JNIlistenerRegistry, TwoAddListenersOnAnObjectOfOneListenerLeaveTheLibraryHoldingTheLiveOne) {
  Listening listening;
  TESTfakeJni& fake = listening.fake;
  Library& library = listening.library;
  library.Meaning = JNIsecondAdd::Replaces;
  const JNIlistenerContract contract = contractFor(JNIsecondAdd::Replaces);
  JNIEnv* env = fake.env();
  JNIlistenerRegistry registry(Kinds);
  int owner = 0;
  void* stoppedOne = nullptr;
  library.stopIn("Add");
  std::thread stopped([&] {
    JNIEnv* own = nullptr;
    fake.vm()->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr);
    stoppedOne = registry.addFor(own, contract, listening.listener(), &owner);
    fake.vm()->DetachCurrentThread();
  });
  library.waitUntilStopped();
  void* landedLast = registry.addFor(env, contract, listening.listener(), &owner);
  library.letGo();
  stopped.join();

  ASSERT_NE(nullptr, stoppedOne);
  EXPECT_EQ(stoppedOne, registry.liveFor(&owner)) << "the one registered last is not the live one";
  EXPECT_EQ(std::set<void*>{stoppedOne}, library.heldFor(&owner)) << "the library holds another";
  EXPECT_EQ(1, fake.globalReferences());
  EXPECT_THROW(registry.releaseFor(env, contract, &owner, landedLast), COLerror) << "a listener replaced released";
  EXPECT_NO_THROW(registry.releaseFor(env, contract, &owner, stoppedOne));
  EXPECT_EQ(std::set<void*>{}, library.heldFor(&owner));
  EXPECT_EQ(0, fake.globalReferences());
  EXPECT_EQ(std::vector<std::string>{}, fake.violations());
}

}  // namespace
