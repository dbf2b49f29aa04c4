#include "JNI/JNIlistenerProtocol.h"

#include "COL/COLerror.h"
#include "COL/COLostream.h"

namespace {

const char Source[] = "JNIlistenerProtocol";

[[noreturn]] void refuse(const char* method, void* token) {
  COLstring text;
  COLostream(text) << "The listener \"" << JNIlongOf(token) << "\" in method " << method
                   << " is not a listener of this object.";
  throw COLerror(text, 0, Source, COL_ERROR_PRECONDITION);
}

// The library's answer to ask, with undo made first when it throws.
template <typename Ask, typename Undo>
void* answerOf(Ask ask, Undo undo) {
  try {
    return ask();
  } catch (...) {
    undo();
    throw;
  }
}

}  // namespace

void* JNIlistenerRegistry::addFor(JNIEnv* pEnv, const JNIlistenerContract& contract, jobject listener, void* owner) {
  if (contract.SecondAdd == JNIsecondAdd::TheLiveOne) {
    // Registered already: the library holds that listener, and a second one would be lost.
    if (void* live = liveFor(owner)) return live;
  }
  const bool replaces = contract.SecondAdd == JNIsecondAdd::Replaces;
  void* token = enter(pEnv, listener, owner, replaces);
  const auto undo = [&] { drop(pEnv, contract, owner, token); };
  void* error = answerOf([&] { return contract.Add(owner, token); }, undo);
  if (error != nullptr) {
    // Refused: Java never receives the token, so nobody else could release it.
    undo();
    JNIcheckDllResult(error);
  }
  // With Replaces, the library holds the new listener only: the one it held before is
  // given back.
  registered(pEnv, contract, owner, token);
  return token;
}

void JNIlistenerRegistry::releaseFor(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, void* token) {
  Slot* slot = nullptr;
  switch (claim(owner, token, contract.SecondAdd == JNIsecondAdd::Replaces, slot)) {
    case Claim::Refused:
      refuse(contract.ReleaseMethod, token);
    case Claim::ObjectOnly:
    case Claim::Retry:
      releaseObject(pEnv, contract, owner, slot, nullptr);
      return;
    case Claim::Live:
      break;
  }
  const auto undo = [&] { unclaim(pEnv, contract, owner, slot); };
  void* refusal = answerOf([&] { return contract.Remove(owner, token); }, undo);
  if (refusal != nullptr) {
    if (contract.RefusedRemoval == JNIrefusedRemoval::Raises) {
      undo();
      JNIcheckDllResult(refusal);
    }
    // The library may still call back with this token: the calls must find this code, and
    // the slots they name.
    m_Kept.store(true);
    JNIpinThisLibrary();
  }
  takeOut(pEnv, contract, owner, slot);
  releaseObject(pEnv, contract, owner, slot, refusal);
}

// The object's release, the last step; slot is the claimed listener that waits for it
// (null for none). The first failure is the one reported (the removal's refusal, when the
// contract went on after it), a second one's error is given back.
void JNIlistenerRegistry::releaseObject(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, Slot* slot,
                                        void* refusal) {
  void* error = nullptr;
  try {
    error = contract.Release(owner);
  } catch (...) {
    if (slot != nullptr) objectKept(pEnv, owner, slot);
    if (refusal != nullptr) contract.GiveBack(refusal);
    throw;
  }
  if (error == nullptr) {
    objectReleased(pEnv, owner, slot);
  } else if (slot != nullptr) {
    objectKept(pEnv, owner, slot);  // kept for the caller's retry
  }
  if (refusal != nullptr) {
    if (error != nullptr) contract.GiveBack(error);
    JNIcheckDllResult(refusal);
  }
  JNIcheckDllResult(error);
}

jlong JNIlistenerAdd(JNIEnv* pEnv, const JNIlistenerContract& contract, jobject listener, jlong handle) noexcept {
  return JNIguard(pEnv, contract.Raise, jlong(0), [&] {
    return JNIlongOf(contract.Registry().addFor(pEnv, contract, listener, JNIhandleOf(handle)));
  });
}

void JNIlistenerRelease(JNIEnv* pEnv, const JNIlistenerContract& contract, jlong handle, jlong token) noexcept {
  JNIguard(pEnv, contract.Raise, 0, [&] {
    contract.Registry().releaseFor(pEnv, contract, JNIhandleOf(handle), JNIhandleOf(token));
    return 0;
  });
}
