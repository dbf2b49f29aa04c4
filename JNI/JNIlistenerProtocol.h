// JNIlistenerProtocol: the protocol that every AddListener and Release native of both
// bridges follows (JNIlistenerAdd, JNIlistenerRelease), each bridge naming only what its
// contract makes different (JNIlistenerContract). Every release names the owner (the
// outside object listened to) with the token: a release only ever touches its own
// object's listener, and refuses a token that is not one. AddListener and Release may race
// on one object from any number of threads: whatever the order, every listener still live
// is named by the owners' index and released by its own token only.
#pragma once

#include "JNI/JNIimplement.h"
#include "JNI/JNIlistenerRegistry.h"

#include <jni.h>

// What a second AddListener on one object means in a bridge's contract.
enum class JNIsecondAdd {
  AnotherListener,  // the library keeps several listeners per object: a new one each time
  TheLiveOne,       // one listener per object: the live one's token is handed back
  Replaces,         // the new listener replaces the live one, given back once the library took the new
};

// What a Release does when the library refuses to remove the listener.
enum class JNIrefusedRemoval {
  Raises,          // the library's error, with the listener and the object kept for a retry
  ReleasesAnyway,  // the listener and the object given back all the same, then the error: the
                   // library may still call back, so this library stays loaded (pinned in the
                   // process) and those calls deliver nothing
};

// What a bridge's class of listeners makes different. The library functions take the
// object's handle (and the token as the user value) and return the library's error handle.
struct JNIlistenerContract {
  JNIlistenerRegistry& (*Registry)();
  JNIraiseCaught Raise;       // leaves the bridge's exception pending for what was raised
  JNIhandleRelease GiveBack;  // an error handle of the library that is not reported
  void* (*Add)(void* owner, void* token);
  void* (*Remove)(void* owner, void* token);
  void* (*Release)(void* owner);
  JNIsecondAdd SecondAdd;
  JNIrefusedRemoval RefusedRemoval;
  const char* ReleaseMethod;  // the Release native's name, which a refusal's text names
};

// A class's listener contract over the library functions named
// <Stem>AddListener, <Stem>RemoveListener and <Stem>Release, its Release native named
// after the last; SecondAdd and RefusedRemoval name the contract's choices.
#define JNI_LISTENER_CONTRACT(Registry, Raise, GiveBack, Stem, SecondAdd, RefusedRemoval)             \
  {Registry, Raise, GiveBack, Stem##AddListener, Stem##RemoveListener, Stem##Release,                \
   JNIsecondAdd::SecondAdd, JNIrefusedRemoval::RefusedRemoval, #Stem "Release"}

// AddListener(handle): a new global reference to the listener, live (and named by the
// owners' index) before the library's Add is called, so that its first event reaches it;
// the token is returned. A refused registration deletes the reference again (Java never
// receives the token) and raises. Never raises into the JVM: a failure is the bridge's
// exception, and 0 is returned.
jlong JNIlistenerAdd(JNIEnv* pEnv, const JNIlistenerContract& contract, jobject listener, jlong handle) noexcept;

// Release(handle, token), stopping at the first failure:
//   - the object's live listener: the library is asked to remove it (the only case in which
//     it is asked), then its reference goes, once no event holds it, and the object is
//     released;
//   - a listener of the object whose Release removed it and then failed at releasing the
//     object: the object is released (the caller's retry), while it has no live listener
//     (a listener added since is released with its own token) and until the object has
//     gone by another Release, which forgets that token;
//   - 0 when the object has no live listener (nor one being added): the object is released;
//   - anything else (0 while the object has a live listener, a token never issued, one
//     released already, another object's, another library's) is refused with the
//     bridge's exception naming the native, and nothing is touched.
void JNIlistenerRelease(JNIEnv* pEnv, const JNIlistenerContract& contract, jlong handle, jlong token) noexcept;
