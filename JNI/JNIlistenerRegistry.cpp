#include "JNI/JNIlistenerRegistry.h"

#include "COL/COLerror.h"
#include "platform/PLATwindows.h"

#include <thread>

namespace {

const char Source[] = "JNIlistenerRegistry";

// A slot's word: its generation above, then whether the listener is live, whether the
// protocol holds the slot, and the count of events in flight.
const int ShareBits = 19;
const std::uint64_t ShareMask = (std::uint64_t(1) << ShareBits) - 1;
const std::uint64_t Held = std::uint64_t(1) << ShareBits;
const std::uint64_t Live = std::uint64_t(1) << (ShareBits + 1);
const int StampShift = ShareBits + 2;
const std::uint64_t StampLimit = std::uint64_t(1) << (64 - StampShift);

std::uintptr_t keyOf(void* token) { return reinterpret_cast<std::uintptr_t>(token); }
std::uint64_t stampOf(std::uint64_t word) { return word >> StampShift; }
bool drained(std::uint64_t word) { return (word & Live) == 0 && (word & ShareMask) == 0; }

// The performance counter in units of 100 µs, which the whole process shares whatever is
// loaded and unloaded in it; 0 when it cannot be read.
std::uint64_t clockReading() {
  LARGE_INTEGER count, frequency;
  if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 ||
      count.QuadPart < 0)
    return 0;
  const std::uint64_t ticks = static_cast<std::uint64_t>(count.QuadPart);
  const std::uint64_t perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  const std::uint64_t reading = ticks / perSecond * 10000 + ticks % perSecond * 10000 / perSecond;
  return reading < StampLimit ? reading : 0;
}

std::uint64_t spread(void* owner) {
  return (static_cast<std::uint64_t>(keyOf(owner)) >> 4) * 0x9E3779B97F4A7C15ULL;
}

// The place of the highest bit of a number from 1 to 2^31, counted from 1.
int widthOf(std::uint32_t value) { return 32 - __builtin_clz(value); }

}  // namespace

// ---- slots and tokens
//
// A token is the slot's generation times 2^20 plus the slot's number. A generation is a
// reading of the performance counter in units of 100 µs, later than every generation the
// slot had before, and taken no earlier than the reading it is (a slot freed within the
// same 100 µs is taken again only once the clock has moved on; a fresh slot is taken
// meanwhile). The registry lives in the library's static storage, so a load of the library
// after an unload starts afresh; but it gives out no generation before the clock has moved
// past its first reading, which comes after every reading an earlier load took, so no
// token of an earlier load is issued again. 2^43 units of 100 µs are 27 years since the
// machine started: a token stays a positive long.

JNIlistenerRegistry::JNIlistenerRegistry(const JNIeventKind* kinds, int count) : m_Kinds(kinds), m_KindCount(count) {
  for (std::uint32_t i = 0; i < kFirstSlots; ++i) m_First[i].Number = i;
  for (OwnerShard& shard : m_Owners) shard.Buckets = shard.Inline;
  m_Floor = clockReading();
}

JNIlistenerRegistry::~JNIlistenerRegistry() {
  for (std::atomic<Slot*>& chunk : m_Chunks) delete[] chunk.load();
  for (OwnerShard& shard : m_Owners) {
    if (shard.Buckets != shard.Inline) delete[] shard.Buckets;
  }
}

JNIlistenerRegistry::Slot* JNIlistenerRegistry::slotAt(std::uint32_t number) const {
  if (number < kFirstSlots) return const_cast<Slot*>(&m_First[number]);
  const int chunk = widthOf(number / kFirstSlots);
  if (chunk >= kChunks) return nullptr;
  Slot* slots = m_Chunks[chunk].load(std::memory_order_acquire);
  return slots == nullptr ? nullptr : slots + (number - (kFirstSlots << (chunk - 1)));
}

JNIlistenerRegistry::Slot* JNIlistenerRegistry::slotOf(void* token) const {
  return slotAt(static_cast<std::uint32_t>(keyOf(token) & ((std::uintptr_t(1) << kSlotBits) - 1)));
}

// A free slot whose generation the clock has passed, else a fresh one; its chunk is made
// (outside the lock) before it is given out.
std::uint32_t JNIlistenerRegistry::takeSlot(std::uint64_t& stamp) {
  for (;;) {
    const std::uint64_t now = clockReading();
    int missing = 0;
    {
      std::lock_guard<std::mutex> hold(m_FreeLock);
      if (m_FreeHead != 0) {
        Slot* head = slotAt(m_FreeHead - 1);
        const std::uint64_t last = stampOf(head->Word.load(std::memory_order_relaxed));
        // A counter that cannot be read still gives generations of this load that never repeat.
        if (now == 0 || last < now) {
          m_FreeHead = head->Next;
          if (m_FreeHead == 0) m_FreeTail = 0;
          head->Next = 0;
          stamp = now == 0 ? last + 1 : now;
          if (stamp > m_Issued) m_Issued = stamp;
          ++m_Held;
          return head->Number;
        }
      }
      if (now != 0 && now <= m_Floor) {
        // Just after the registry was made or gave its chunks back: the clock moves on
        // within 100 µs.
      } else if (m_Fresh < (std::uint32_t(1) << kSlotBits)) {
        if (slotAt(m_Fresh) != nullptr) {
          stamp = now == 0 ? (m_Issued > m_Floor ? m_Issued : m_Floor) + 1 : now;
          if (stamp > m_Issued) m_Issued = stamp;
          ++m_Held;
          return m_Fresh++;
        }
        missing = widthOf(m_Fresh / kFirstSlots);
      } else if (m_FreeHead == 0) {
        throw COLerror("No more listeners can be added.", 0, Source, COL_ERROR_PRECONDITION);
      }
    }
    if (missing == 0) {
      std::this_thread::yield();
      continue;
    }
    const std::uint32_t size = kFirstSlots << (missing - 1);
    Slot* made = new Slot[size];
    for (std::uint32_t i = 0; i < size; ++i) made[i].Number = size + i;
    Slot* none = nullptr;
    if (!m_Chunks[missing].compare_exchange_strong(none, made)) delete[] made;
  }
}

// Back to the free slots, last in the line. When no slot is held any more and no token
// given up can still come, the chunks go back to the heap: a registry left with nothing in
// it holds no memory, which a library unloaded would otherwise leave behind.
void JNIlistenerRegistry::freeSlot(Slot* slot) {
  Slot* chunks[kChunks] = {};
  {
    std::lock_guard<std::mutex> hold(m_FreeLock);
    slot->Next = 0;
    if (m_FreeTail != 0) {
      slotAt(m_FreeTail - 1)->Next = slot->Number + 1;
    } else {
      m_FreeHead = slot->Number + 1;
    }
    m_FreeTail = slot->Number + 1;
    if (--m_Held != 0 || m_Chunks[1].load() == nullptr || m_Kept.load()) return;
    // Every slot is free: the registry's own stay, in their order, the others go.
    std::uint32_t kept = 0;
    for (std::uint32_t number = m_FreeHead; number != 0;) {
      Slot* free = slotAt(number - 1);
      number = free->Next;
      if (free->Number >= kFirstSlots) continue;
      free->Next = 0;
      if (kept == 0) {
        m_FreeHead = free->Number + 1;
      } else {
        slotAt(kept - 1)->Next = free->Number + 1;
      }
      kept = free->Number + 1;
    }
    m_FreeTail = kept;
    if (kept == 0) m_FreeHead = 0;
    if (m_Fresh > kFirstSlots) m_Fresh = kFirstSlots;
    m_Floor = m_Issued;
    for (int i = 1; i < kChunks; ++i) chunks[i] = m_Chunks[i].exchange(nullptr);
  }
  for (Slot* chunk : chunks) delete[] chunk;
}

// What a change of a slot's word from old to now leaves to the thread that made it: the
// reference, when the last share of a listener no longer live has gone; the slot, when
// nothing holds it any more. Each happens to exactly one change.
JNIlistenerRegistry::Outcome JNIlistenerRegistry::change(Slot* slot, jobject reference, std::uint64_t old,
                                                         std::uint64_t now) {
  Outcome outcome;
  if (drained(now) && !drained(old)) outcome.Delete = reference;
  const bool gone = drained(now) && (now & Held) == 0;
  const bool wasGone = drained(old) && (old & Held) == 0;
  if (gone && !wasGone) outcome.Free = slot;
  return outcome;
}

void* JNIlistenerRegistry::tokenOf(const Slot* slot) {
  const std::uint64_t stamp = stampOf(slot->Word.load(std::memory_order_relaxed));
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(stamp) << kSlotBits | slot->Number);
}

void JNIlistenerRegistry::settle(JNIEnv* pEnv, const Outcome& outcome) {
  if (outcome.Delete != nullptr) pEnv->DeleteGlobalRef(outcome.Delete);
  if (outcome.Free != nullptr) freeSlot(outcome.Free);
}

// ---- the owners' index

JNIlistenerRegistry::OwnerShard& JNIlistenerRegistry::shardOf(void* owner) const {
  return m_Owners[spread(owner) >> (64 - kOwnerShardBits)];
}

std::size_t JNIlistenerRegistry::bucketOf(const OwnerShard& shard, void* owner) const {
  return static_cast<std::size_t>(spread(owner) >> (64 - kOwnerShardBits - shard.Bits)) &
         ((std::size_t(1) << shard.Bits) - 1);
}

// The shard's lock, with room in its table for one more slot; a larger table is made
// outside the lock, and the one it replaces freed outside it.
std::unique_lock<std::mutex> JNIlistenerRegistry::lockWithRoom(OwnerShard& shard) {
  std::unique_lock<std::mutex> lock(shard.Lock);
  while (shard.Count + 1 > (2u << shard.Bits)) {
    const int bits = shard.Bits + 1;
    lock.unlock();
    std::uint32_t* spare = new std::uint32_t[std::size_t(1) << bits]();
    lock.lock();
    if (shard.Bits + 1 == bits && shard.Count + 1 > (2u << shard.Bits)) {
      std::uint32_t* old = shard.Buckets;
      const std::size_t size = std::size_t(1) << shard.Bits;
      shard.Buckets = spare;
      shard.Bits = bits;
      for (std::size_t i = 0; i < size; ++i) {
        for (std::uint32_t number = old[i]; number != 0;) {
          Slot* slot = slotAt(number - 1);
          number = slot->Next;
          std::uint32_t& bucket = shard.Buckets[bucketOf(shard, slot->Owner.load(std::memory_order_relaxed))];
          slot->Next = bucket;
          bucket = slot->Number + 1;
        }
      }
      spare = old == shard.Inline ? nullptr : old;
    }
    lock.unlock();
    delete[] spare;
    lock.lock();
  }
  return lock;
}

void JNIlistenerRegistry::link(OwnerShard& shard, Slot* slot) {
  std::uint32_t& bucket = shard.Buckets[bucketOf(shard, slot->Owner.load(std::memory_order_relaxed))];
  slot->Next = bucket;
  bucket = slot->Number + 1;
  ++shard.Count;
}

// Out of the index and the live set, and no longer held: the slot goes once no event holds
// it. spare is a table the shard gave up, for the caller to free once it has let go of the
// lock.
JNIlistenerRegistry::Outcome JNIlistenerRegistry::letGo(OwnerShard& shard, Slot* slot, std::uint32_t*& spare) {
  std::uint32_t* at = &shard.Buckets[bucketOf(shard, slot->Owner.load(std::memory_order_relaxed))];
  while (*at != slot->Number + 1) at = &slotAt(*at - 1)->Next;
  *at = slot->Next;
  slot->Next = 0;
  slot->At = Stage::Gone;
  if (--shard.Count == 0 && shard.Buckets != shard.Inline) {
    spare = shard.Buckets;
    shard.Buckets = shard.Inline;
    shard.Bits = kInlineBucketBits;
    for (std::uint32_t& bucket : shard.Inline) bucket = 0;
  }
  const jobject reference = slot->Reference;
  const std::uint64_t old = slot->Word.fetch_and(~(Live | Held), std::memory_order_acq_rel);
  return change(slot, reference, old, old & ~(Live | Held));
}

template <typename Match>
JNIlistenerRegistry::Slot* JNIlistenerRegistry::findOf(OwnerShard& shard, void* owner, Match match) {
  for (std::uint32_t number = shard.Buckets[bucketOf(shard, owner)]; number != 0;) {
    Slot* slot = slotAt(number - 1);
    number = slot->Next;
    if (slot->Owner.load(std::memory_order_relaxed) == owner && match(slot)) return slot;
  }
  return nullptr;
}

bool JNIlistenerRegistry::hasLive(OwnerShard& shard, void* owner) {
  return findOf(shard, owner, [](Slot* slot) {
           return slot->At == Stage::Adding || slot->At == Stage::Registered || slot->At == Stage::Removing;
         }) != nullptr;
}

// Whether a library call of owner's other than slot's is in flight; with handOn, each such
// call is told that an overlap was noted.
bool JNIlistenerRegistry::noteOverlap(OwnerShard& shard, void* owner, Slot* slot, bool handOn) {
  bool found = false;
  findOf(shard, owner, [&](Slot* other) {
    if (other == slot || (other->At != Stage::Adding && other->At != Stage::Removing)) return false;
    found = true;
    if (handOn) other->Overlapped = true;
    return !handOn;
  });
  return found;
}

// The end of slot's library call, end being its change of stage under the owner's lock
// (it returns what is to be settled outside it). While an overlap is noted on slot and no
// other call of owner's is in flight to hand it on to, the library is asked again, outside
// the lock, for what the registry is about to hold (see the header); slot's call counts as
// in flight until then. What the library says to a call asked again is given back: it
// refused, or threw at, an object it took a moment ago, and the one who asked is not the
// caller to tell.
template <typename End>
void JNIlistenerRegistry::endCall(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, Slot* slot,
                                  Becomes becomes, End end) {
  OwnerShard& shard = shardOf(owner);
  for (;;) {
    void* latest = nullptr;
    void* own = nullptr;
    {
      std::unique_lock<std::mutex> hold(shard.Lock);
      if (!slot->Overlapped || noteOverlap(shard, owner, slot, true)) {
        slot->Overlapped = false;
        std::uint32_t* spare = nullptr;
        const Outcome outcome = end(shard, spare);
        hold.unlock();
        delete[] spare;
        settle(pEnv, outcome);
        return;
      }
      slot->Overlapped = false;
      own = tokenOf(slot);
      if (becomes == Becomes::Latest) {
        latest = own;
      } else {
        const Slot* found = becomes == Becomes::Registered ? slot : nullptr;
        findOf(shard, owner, [&](Slot* other) {
          if (other->At == Stage::Registered && (found == nullptr || other->Order > found->Order)) found = other;
          return false;
        });
        if (found != nullptr) latest = tokenOf(found);
      }
    }
    void* error = nullptr;
    try {
      error = latest != nullptr ? contract.Add(owner, latest) : contract.Remove(owner, own);
    } catch (...) {
      error = nullptr;
    }
    if (error != nullptr) contract.GiveBack(error);
  }
}

// Lets go of every slot of owner's that match picks, one at a time, each outcome settled
// outside the lock.
template <typename Match>
void JNIlistenerRegistry::letGoEvery(JNIEnv* pEnv, void* owner, Match match) {
  OwnerShard& shard = shardOf(owner);
  for (;;) {
    Outcome outcome;
    std::uint32_t* spare = nullptr;
    {
      std::lock_guard<std::mutex> hold(shard.Lock);
      Slot* slot = findOf(shard, owner, match);
      if (slot == nullptr) return;
      outcome = letGo(shard, slot, spare);
    }
    delete[] spare;
    settle(pEnv, outcome);
  }
}

void* JNIlistenerRegistry::liveFor(void* owner) {
  OwnerShard& shard = shardOf(owner);
  std::lock_guard<std::mutex> hold(shard.Lock);
  std::uintptr_t latest = 0;
  findOf(shard, owner, [&](Slot* slot) {
    if (slot->At != Stage::Registered) return false;
    const std::uintptr_t key = keyOf(tokenOf(slot));
    if (key > latest) latest = key;
    return false;
  });
  return reinterpret_cast<void*>(latest);
}

// ---- the steps of the protocol

// A new global reference to the listener, live and indexed for owner as Adding; its token.
void* JNIlistenerRegistry::enter(JNIEnv* pEnv, jobject listener, void* owner, bool replaces) {
  jobject reference = pEnv->NewGlobalRef(listener);
  if (reference == nullptr) {
    throw COLerror("Unable to make a global reference to the listener.", 0, Source, COL_ERROR_PRECONDITION);
  }
  std::uint64_t stamp = 0;
  Slot* slot = nullptr;
  try {
    slot = slotAt(takeSlot(stamp));
    OwnerShard& shard = shardOf(owner);
    std::unique_lock<std::mutex> lock = lockWithRoom(shard);
    slot->Owner.store(owner, std::memory_order_relaxed);
    slot->Reference = reference;
    for (std::atomic<jmethodID>& method : slot->Methods) method.store(nullptr, std::memory_order_relaxed);
    slot->At = Stage::Adding;
    slot->Order = 0;
    slot->Word.store(stamp << StampShift | Live | Held, std::memory_order_release);
    link(shard, slot);
    slot->Overlapped = replaces && noteOverlap(shard, owner, slot, false);
  } catch (...) {
    pEnv->DeleteGlobalRef(reference);
    if (slot != nullptr) freeSlot(slot);
    throw;
  }
  return tokenOf(slot);
}

// The library holds the listener, the latest of owner's registered; with Replaces, it holds
// that one only: every one registered before is given back (not one a Release is working
// on, nor one registered after it by an AddListener that ended first).
void JNIlistenerRegistry::registered(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, void* token) {
  Slot* added = slotOf(token);
  endCall(pEnv, contract, owner, added, Becomes::Latest, [&](OwnerShard& shard, std::uint32_t*&) {
    added->At = Stage::Registered;
    added->Order = ++shard.Registrations;
    return Outcome();
  });
  if (contract.SecondAdd == JNIsecondAdd::Replaces) {
    letGoEvery(pEnv, owner, [added](Slot* slot) {
      return slot != added && slot->At == Stage::Registered && slot->Order < added->Order;
    });
  }
}

// A listener the library refused: Java never receives its token.
void JNIlistenerRegistry::drop(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, void* token) {
  Slot* dropped = slotOf(token);
  endCall(pEnv, contract, owner, dropped, Becomes::Out,
          [&](OwnerShard& shard, std::uint32_t*& spare) { return letGo(shard, dropped, spare); });
}

// The listener a Release names, taken by it: a live one the library holds (Live), one
// whose object waits for a retry while the owner has no live listener (Retry), or for 0
// none while the owner has no live listener (ObjectOnly).
JNIlistenerRegistry::Claim JNIlistenerRegistry::claim(void* owner, void* token, bool replaces, Slot*& claimed) {
  claimed = nullptr;
  OwnerShard& shard = shardOf(owner);
  std::lock_guard<std::mutex> hold(shard.Lock);
  if (token == nullptr) return hasLive(shard, owner) ? Claim::Refused : Claim::ObjectOnly;
  Slot* slot = slotOf(token);
  if (slot == nullptr) return Claim::Refused;
  // Held by owner's index, in the token's generation: it stays so while this lock is held.
  const std::uint64_t word = slot->Word.load(std::memory_order_acquire);
  if (stampOf(word) != (keyOf(token) >> kSlotBits) || (word & Held) == 0 ||
      slot->Owner.load(std::memory_order_relaxed) != owner)
    return Claim::Refused;
  if (slot->At == Stage::Registered) {
    slot->At = Stage::Removing;
    // The library's Remove clears whatever it holds: one registered after this one (that has
    // yet to give this one back) is asked for again as well.
    slot->Overlapped = replaces && (noteOverlap(shard, owner, slot, false) ||
                                    findOf(shard, owner, [slot](Slot* other) {
                                      return other != slot && other->At == Stage::Registered;
                                    }) != nullptr);
    claimed = slot;
    return Claim::Live;
  }
  // A retry would release the object under a listener added since, which would then never
  // be removed: that listener's own token releases both.
  if (slot->At == Stage::Awaiting && !hasLive(shard, owner)) {
    slot->At = Stage::Retrying;
    claimed = slot;
    return Claim::Retry;
  }
  return Claim::Refused;
}

void JNIlistenerRegistry::unclaim(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, Slot* slot) {
  endCall(pEnv, contract, owner, slot, Becomes::Registered, [slot](OwnerShard&, std::uint32_t*&) {
    slot->At = slot->At == Stage::Retrying ? Stage::Awaiting : Stage::Registered;
    return Outcome();
  });
}

// The library has let the listener go: no event takes it any more; its reference goes with
// the last event in flight.
void JNIlistenerRegistry::takeOut(JNIEnv* pEnv, const JNIlistenerContract& contract, void* owner, Slot* slot) {
  endCall(pEnv, contract, owner, slot, Becomes::Out, [slot](OwnerShard&, std::uint32_t*&) {
    slot->At = Stage::Releasing;
    const jobject reference = slot->Reference;
    const std::uint64_t old = slot->Word.fetch_and(~Live, std::memory_order_acq_rel);
    return change(slot, reference, old, old & ~Live);
  });
}

// The object is released: its listener (slot, null for none) is done with, and one that
// waited for a retry waits no more (the object's address may come again with another
// object, which that token must not release).
void JNIlistenerRegistry::objectReleased(JNIEnv* pEnv, void* owner, Slot* slot) {
  letGoEvery(pEnv, owner, [slot](Slot* other) { return other == slot || other->At == Stage::Awaiting; });
}

// The object's release failed after its listener was taken out: the listener's token is
// the owner's retry, instead of an earlier one's.
void JNIlistenerRegistry::objectKept(JNIEnv* pEnv, void* owner, Slot* slot) {
  letGoEvery(pEnv, owner, [slot](Slot* other) { return other != slot && other->At == Stage::Awaiting; });
  std::lock_guard<std::mutex> hold(shardOf(owner).Lock);
  slot->At = Stage::Awaiting;
}

// ---- events

JNIlistenerRegistry::Share::Share(JNIlistenerRegistry& registry, JNIEnv* pEnv, void* token)
    : m_Registry(registry), m_pEnv(pEnv), m_Slot(nullptr), m_Listener(nullptr) {
  if (token == nullptr) return;
  Slot* slot = registry.slotOf(token);
  if (slot == nullptr) return;
  const std::uint64_t stamp = keyOf(token) >> kSlotBits;
  std::uint64_t word = slot->Word.load(std::memory_order_acquire);
  do {
    if (stampOf(word) != stamp || (word & Live) == 0 || (word & ShareMask) == ShareMask) return;
  } while (!slot->Word.compare_exchange_weak(word, word + 1, std::memory_order_acquire, std::memory_order_acquire));
  m_Slot = slot;
  m_Listener = slot->Reference;
}

jmethodID JNIlistenerRegistry::Share::method(JNIEnv* pEnv, int kind) const {
  if (kind < 0 || kind >= m_Registry.kindCount()) {
    throw COLerror("The event is of no kind the bridge lists.", 0, Source, COL_ERROR_PRECONDITION);
  }
  std::atomic<jmethodID>& kept = m_Slot->Methods[kind];
  jmethodID known = kept.load(std::memory_order_acquire);
  if (known != nullptr) return known;
  jclass type = pEnv->GetObjectClass(m_Listener);
  jmethodID found = pEnv->GetMethodID(type, m_Registry.kind(kind).Method, m_Registry.kind(kind).Signature);
  pEnv->DeleteLocalRef(type);
  if (found != nullptr) kept.store(found, std::memory_order_release);
  return found;
}

JNIlistenerRegistry::Share::~Share() {
  if (m_Slot == nullptr) return;
  const std::uint64_t old = m_Slot->Word.fetch_sub(1, std::memory_order_acq_rel);
  if ((old & ShareMask) != 1 || (old & Live) != 0) return;
  m_Registry.settle(m_pEnv, change(m_Slot, m_Listener, old, old - 1));
}
