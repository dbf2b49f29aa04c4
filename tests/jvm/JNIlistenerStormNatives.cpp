// The natives of framework.ListenerNatives (java/framework): the listener protocol of
// JNIlistenerAdd and JNIlistenerRelease over an outside library of the test's own, whose
// objects hold their listeners as each contract says, so that Java threads can race
// AddListener and Release on one object with -Xcheck:jni watching. Only the tests load
// this library.
#include "JNI/JNIlistenerRegistry.h"
#include "tests/jvm/TESTjvmRaise.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

const char TestException[] = "framework/TestException";
const JNIeventKind Kinds[] = {{"heard", "()V"}};

JNIlistenerRegistry& registry() { return JNIkeptRegistry<Kinds>(); }
JNIkeptVm Vm;
const JNIeventRoad Road = {registry, Vm, "jniframeworktest"};

// An object of the library: a count of references, and the listeners it holds.
struct Object {
  std::mutex Lock;
  int References = 1;
  std::set<void*> Held;
};
std::atomic<int> LiveObjects{0};

void raise(JNIEnv* env) noexcept { TESTraiseCaught(env, TestException); }

Object* objectOf(void* owner) { return static_cast<Object*>(owner); }

// Each lets the other threads run once it has done its work, as a library that has more
// to do would, so that the races' windows open wide.
template <bool Replaces>
void* add(void* owner, void* token) {
  {
    std::lock_guard<std::mutex> hold(objectOf(owner)->Lock);
    if (Replaces) objectOf(owner)->Held.clear();
    objectOf(owner)->Held.insert(token);
  }
  std::this_thread::yield();
  return nullptr;
}
template <bool Replaces>
void* remove(void* owner, void* token) {
  {
    std::lock_guard<std::mutex> hold(objectOf(owner)->Lock);
    if (Replaces) {
      objectOf(owner)->Held.clear();
    } else {
      objectOf(owner)->Held.erase(token);
    }
  }
  std::this_thread::yield();
  return nullptr;
}
void* release(void* owner) {
  Object* object = objectOf(owner);
  {
    std::lock_guard<std::mutex> hold(object->Lock);
    if (--object->References > 0) return nullptr;
  }
  delete object;
  --LiveObjects;
  return nullptr;
}
void ignore(void*) {}

// By meaning: AnotherListener, TheLiveOne, Replaces (in JNIsecondAdd's order).
const JNIlistenerContract Contracts[] = {
    {registry, raise, ignore, add<false>, remove<false>, release, JNIsecondAdd::AnotherListener,
     JNIrefusedRemoval::Raises, "release"},
    {registry, raise, ignore, add<false>, remove<false>, release, JNIsecondAdd::TheLiveOne, JNIrefusedRemoval::Raises,
     "release"},
    {registry, raise, ignore, add<true>, remove<true>, release, JNIsecondAdd::Replaces, JNIrefusedRemoval::Raises,
     "release"},
};

void heard(JNIEnv* env, const JNIlistenerRegistry::Share& share, const void*) {
  jmethodID method = share.method(env, 0);
  if (method != nullptr) env->CallVoidMethod(share.listener(), method);
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_framework_ListenerNatives_create(JNIEnv* env, jclass) {
  Vm.keep(env);
  ++LiveObjects;
  return static_cast<jlong>(reinterpret_cast<std::intptr_t>(new Object));
}

JNIEXPORT void JNICALL Java_framework_ListenerNatives_addRef(JNIEnv*, jclass, jlong handle) {
  Object* object = objectOf(JNIhandleOf(handle));
  std::lock_guard<std::mutex> hold(object->Lock);
  ++object->References;
}

JNIEXPORT jlong JNICALL Java_framework_ListenerNatives_addListener(JNIEnv* env, jclass, jobject listener, jlong handle,
                                                                  jint meaning) {
  return JNIlistenerAdd(env, Contracts[meaning], listener, handle);
}

JNIEXPORT void JNICALL Java_framework_ListenerNatives_release(JNIEnv* env, jclass, jlong handle, jlong token,
                                                             jint meaning) {
  JNIlistenerRelease(env, Contracts[meaning], handle, token);
}

// The object's event, delivered to every listener it holds, on the calling thread.
JNIEXPORT void JNICALL Java_framework_ListenerNatives_fire(JNIEnv*, jclass, jlong handle) {
  Object* object = objectOf(JNIhandleOf(handle));
  std::vector<void*> held;
  {
    std::lock_guard<std::mutex> hold(object->Lock);
    held.assign(object->Held.begin(), object->Held.end());
  }
  for (void* token : held) JNIdeliverEvent(Road, 0, token, heard, nullptr);
}

JNIEXPORT jint JNICALL Java_framework_ListenerNatives_heldBy(JNIEnv*, jclass, jlong handle) {
  Object* object = objectOf(JNIhandleOf(handle));
  std::lock_guard<std::mutex> hold(object->Lock);
  return static_cast<jint>(object->Held.size());
}

// The one listener the object holds (its callback, where it keeps one), 0 for none, -1 for
// several; and the one the registry names live for it.
JNIEXPORT jlong JNICALL Java_framework_ListenerNatives_heldToken(JNIEnv*, jclass, jlong handle) {
  Object* object = objectOf(JNIhandleOf(handle));
  std::lock_guard<std::mutex> hold(object->Lock);
  if (object->Held.size() > 1) return -1;
  return object->Held.empty() ? 0 : JNIlongOf(*object->Held.begin());
}

JNIEXPORT jlong JNICALL Java_framework_ListenerNatives_liveToken(JNIEnv*, jclass, jlong handle) {
  return JNIlongOf(registry().liveFor(JNIhandleOf(handle)));
}

JNIEXPORT jint JNICALL Java_framework_ListenerNatives_liveObjects(JNIEnv*, jclass) { return LiveObjects.load(); }

}  // extern "C"
