// JNIlistenerRegistry: the Java listeners a bridge hands an outside library to call back,
// each known by a token of the registry's own; the owners' index, which names every
// listener of an object (the outside object listened to) by its token; and an event's
// share of the listener its token names. The protocol that every AddListener and Release
// native follows is in JNIlistenerProtocol.h, the road of an event in JNIeventRoad.h; this
// header gives all three.
//
// The library never gets the listener's global reference as its user value, nor does Java
// get it back as the listener's long: the JVM hands a deleted reference's value out again,
// so a stale one would name someone else's listener. Both get a token instead, never
// issued twice in the process (JNIlistenerRegistry.cpp tells how).
//
// A listener lives in a slot of a table, and its token names the slot and the slot's
// generation. An event takes its share of the listener with one atomic operation on the
// slot's own word, which holds the generation, whether the listener is live and the
// count of events in flight: no lock, no table walk, nothing shared with events on other
// listeners. Whoever gives back the last share of a listener that is no longer live deletes
// the reference, so nothing is deleted twice, nothing live is deleted, and nothing ever
// waits for an event in flight. The owners' index and the free slots are kept under
// standard locks that only AddListener and Release take, each for a lookup or a link;
// memory is allocated and freed outside them.
//
// The library is called outside every lock, so an AddListener and a Release on one object
// may call it at once. Where the library keeps one listener per object (JNIsecondAdd::
// Replaces), its Remove clears whatever it holds, and so a Remove that lands after an Add
// it overlapped would leave the registry's live listener with no call from the library.
// The rule: a library call (Add or Remove) that begins while another of the same object's
// is in flight notes the overlap on its listener, as does a Remove that begins while the
// object has another listener registered (one whose Add ended before it); a call that ends with an overlap noted
// hands the note on to every call of the object still in flight, or, when none is, asks
// the library again, before it counts as ended, for what the registry is about to hold:
// Add with the object's latest registered listener, or Remove when it has none. Asking
// again is idempotent, and an overlap with the asking (a call begun meanwhile) is noted
// the same way, so the last call of a crowd to end leaves the library agreeing with the
// registry. Nobody waits for anybody: a listener may call AddListener or Release from
// inside its own event while a Remove waits for that event to return.
#pragma once

#include "JNI/JNIimplement.h"

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

// One kind of event: the listener's method that it calls. A bridge lists its kinds in one
// table; an event names its kind by its place there.
struct JNIeventKind {
  const char* Method;
  const char* Signature;
};

struct JNIlistenerContract;

class JNIlistenerRegistry {
public:
  static const int kMaxKinds = 16;

  template <std::size_t Count>
  explicit JNIlistenerRegistry(const JNIeventKind (&kinds)[Count]) : JNIlistenerRegistry(kinds, int(Count)) {
    static_assert(Count <= kMaxKinds, "a listener keeps the methods of at most kMaxKinds kinds");
  }
  ~JNIlistenerRegistry();
  JNIlistenerRegistry(const JNIlistenerRegistry&) = delete;
  JNIlistenerRegistry& operator=(const JNIlistenerRegistry&) = delete;

  // The protocol's two roads (see JNIlistenerAdd and JNIlistenerRelease); they raise.
  void* addFor(JNIEnv* pEnv, const JNIlistenerContract& contract, jobject listener, void* owner);
  void releaseFor(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, void* token);

  // The token of owner's live listener that the library holds, null when it has none; of
  // several (TLM.dll's), the one with the highest token. A listener that a Release is
  // removing is not counted.
  void* liveFor(void* owner);

private:
  class Slot;

public:
  // An event's share of the listener a token names, given back at the end of its scope
  // (the last share of a listener no longer live deletes the reference). listener() is
  // null when the token names no live listener: the event is dropped.
  class Share {
  public:
    Share(JNIlistenerRegistry& registry, JNIEnv* pEnv, void* token);
    ~Share();
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    jobject listener() const { return m_Listener; }
    // The listener's method for an event kind (its place in the registry's table), found
    // once per listener and kind and kept while the listener is: its class cannot be
    // unloaded under it. Null, with the JVM's exception pending, when the class has no
    // such method; a kind outside the table raises a COLerror.
    jmethodID method(JNIEnv* pEnv, int kind) const;

  private:
    JNIlistenerRegistry& m_Registry;
    JNIEnv* m_pEnv;
    Slot* m_Slot;
    jobject m_Listener;
  };

  int kindCount() const { return m_KindCount; }
  const JNIeventKind& kind(int index) const { return m_Kinds[index]; }

private:
  JNIlistenerRegistry(const JNIeventKind* kinds, int count);

  // The stages of a listener, each changed only under its owner's lock. Live is what an
  // event can take a share of; Held keeps the slot (and so the token) out of the free slots.
  //
  //   Gone --AddListener--> Adding                   live, held, indexed; the library's Add runs
  //                                                  (Adding and Removing: a library call in flight)
  //   Adding --the library took it--> Registered
  //   Adding --the library refused it--> Gone        (the token never reached Java)
  //   Registered --Release claims it--> Removing     still live: the library may still call
  //   Registered --replaced by one registered later--> Gone   (an Engine's second listener)
  //   Removing --the library refused, or threw--> Registered
  //   Removing --the library let it go--> Releasing  no longer live; the object's release next
  //   Releasing, Retrying --the object released--> Gone
  //   Releasing, Retrying --the object's release failed--> Awaiting   the token is the retry's
  //   Awaiting --Release with its token, no live listener of the owner--> Retrying
  //   Awaiting --the object released by another Release, or a newer Awaiting--> Gone
  //
  // A Gone slot that events still hold is freed by the last of them; its reference goes
  // with the last share once it is no longer live, whoever that is.
  enum class Stage : std::uint8_t { Gone, Adding, Registered, Removing, Releasing, Awaiting, Retrying };

  // One listener: on cache lines of its own, so that events on two listeners write no line
  // in common. Word is the only field events write; the others belong to the owner's
  // index (under its lock) while the slot is held, and to the free slots while it is free.
  class alignas(64) Slot {
  public:
    std::atomic<std::uint64_t> Word{0};
    jobject Reference = nullptr;
    std::atomic<void*> Owner{nullptr};
    std::uint32_t Number = 0;  // its place in the table
    std::uint32_t Next = 0;    // the next slot's number + 1 in its owner's bucket or the free slots; 0 ends
    Stage At = Stage::Gone;
    // Under the owner's lock: another call of the owner's overlapped this listener's library
    // call (Replaces only); and the order in which the owner's listeners were registered.
    bool Overlapped = false;
    std::uint64_t Order = 0;
    std::atomic<jmethodID> Methods[kMaxKinds] = {};
  };

  // A slot number below 2^20 (the first 512 slots are the registry's own, the rest come in
  // chunks of doubling size when needed), a generation below 2^43.
  static const int kSlotBits = 20;
  static const std::uint32_t kFirstSlots = 512;
  static const int kChunks = 12;
  // The owners' index: 64 shards, each a table of buckets of slots chained by Next, kept
  // at most two slots a bucket on average; a table with nothing in it is the shard's own.
  static const int kOwnerShardBits = 6;
  static const int kInlineBucketBits = 3;
  struct alignas(64) OwnerShard {
    std::mutex Lock;
    std::uint32_t* Buckets = nullptr;
    int Bits = kInlineBucketBits;
    std::uint32_t Count = 0;
    std::uint64_t Registrations = 0;  // the latest Order given
    std::uint32_t Inline[1 << kInlineBucketBits] = {};
  };

  // What an atomic change of a slot's word leaves to the thread that made it.
  struct Outcome {
    jobject Delete = nullptr;  // the reference, when the change ended the last share of a listener no longer live
    Slot* Free = nullptr;      // the slot, when the change let it go
  };
  enum class Claim { Refused, Live, Retry, ObjectOnly };
  // What a listener whose library call ends becomes: the owner's latest registered one, a
  // registered one again (in its old order), or none the library holds.
  enum class Becomes { Latest, Registered, Out };

  // Slots and tokens.
  Slot* slotAt(std::uint32_t number) const;
  Slot* slotOf(void* token) const;
  std::uint32_t takeSlot(std::uint64_t& stamp);
  void freeSlot(Slot* slot);
  void settle(JNIEnv* pEnv, const Outcome& outcome);
  static Outcome change(Slot* slot, jobject reference, std::uint64_t old, std::uint64_t now);
  static void* tokenOf(const Slot* slot);

  // The owners' index.
  OwnerShard& shardOf(void* owner) const;
  std::size_t bucketOf(const OwnerShard& shard, void* owner) const;
  std::unique_lock<std::mutex> lockWithRoom(OwnerShard& shard);
  void link(OwnerShard& shard, Slot* slot);
  Outcome letGo(OwnerShard& shard, Slot* slot, std::uint32_t*& spare);
  template <typename Match>
  Slot* findOf(OwnerShard& shard, void* owner, Match match);
  bool hasLive(OwnerShard& shard, void* owner);
  bool noteOverlap(OwnerShard& shard, void* owner, Slot* slot, bool handOn);
  template <typename End>
  void endCall(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, Slot* slot, Becomes becomes, End end);
  template <typename Match>
  void letGoEvery(JNIEnv* pEnv, void* owner, Match match);

  // The steps of the protocol, each under the owner's lock; the protocol itself, addFor
  // and releaseFor, is in JNIlistenerProtocol.cpp.
  void* enter(JNIEnv* pEnv, jobject listener, void* owner, bool replaces);
  void registered(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, void* token);
  void drop(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, void* token);
  Claim claim(void* owner, void* token, bool replaces, Slot*& claimed);
  void unclaim(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, Slot* slot);
  void takeOut(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, Slot* slot);
  void objectReleased(JNIEnv* pEnv, void* owner, Slot* slot);
  void objectKept(JNIEnv* pEnv, void* owner, Slot* slot);
  void releaseObject(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, Slot* slot, void* refusal);

  const JNIeventKind* m_Kinds;
  int m_KindCount;
  Slot m_First[kFirstSlots];
  std::atomic<Slot*> m_Chunks[kChunks] = {};
  mutable OwnerShard m_Owners[1 << kOwnerShardBits];
  // The free slots, first freed first taken, and the slots never taken yet.
  std::mutex m_FreeLock;
  std::uint32_t m_FreeHead = 0;
  std::uint32_t m_FreeTail = 0;
  std::uint32_t m_Fresh = 0;
  std::uint32_t m_Held = 0;    // slots taken and not yet freed
  std::uint64_t m_Issued = 0;  // the latest generation given out
  std::uint64_t m_Floor = 0;   // a fresh slot's generation is later than this
  std::atomic<bool> m_Kept{false};  // a token given up may still come: no chunk is freed
};

// A bridge's registry, over its table of event kinds: made on first use in static storage
// and never destroyed, as an event may still be in flight on one of the outside library's
// threads when the process exits.
template <const auto& Kinds>
JNIlistenerRegistry& JNIkeptRegistry() {
  alignas(JNIlistenerRegistry) static unsigned char storage[sizeof(JNIlistenerRegistry)];
  static JNIlistenerRegistry* kept = new (storage) JNIlistenerRegistry(Kinds);
  return *kept;
}

#include "JNI/JNIeventRoad.h"
#include "JNI/JNIlistenerProtocol.h"
