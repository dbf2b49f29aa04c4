// The lock classes forward to the system's critical sections, which report no failures.
#include "COL/COLcriticalSection.h"

#include "platform/PLATwindows.h"

#include <new>

namespace {
// Gives back the CRITICAL_SECTION that the constructor placed in the byte storage; std::launder
// lets a pointer cast from those bytes reach that object.
CRITICAL_SECTION* section(void* storage) { return std::launder(static_cast<CRITICAL_SECTION*>(storage)); }
}  // namespace

COLcriticalSection::COLcriticalSection() {
  static_assert(sizeof(CRITICAL_SECTION) <= SectionSize, "the storage holds the system's section");
  static_assert(alignof(CRITICAL_SECTION) <= SectionAlignment, "the storage is aligned for it");
  // Placement new starts the section's lifetime in m_Section before the system initializes it; the
  // static_asserts stop a build whose bytes are too few or misaligned.
  InitializeCriticalSection(new (m_Section) CRITICAL_SECTION);
}
COLcriticalSection::~COLcriticalSection() { DeleteCriticalSection(section(m_Section)); }
bool COLcriticalSection::try_lock() { return TryEnterCriticalSection(section(m_Section)) != FALSE; }
void COLcriticalSection::lock() { EnterCriticalSection(section(m_Section)); }
void COLcriticalSection::unlock() { LeaveCriticalSection(section(m_Section)); }

COLmutex::COLmutex() : m_pSection(new COLcriticalSection) {}
COLmutex::~COLmutex() { delete m_pSection; }
bool COLmutex::try_lock() { return m_pSection->try_lock(); }
void COLmutex::lock() { m_pSection->lock(); }
void COLmutex::unlock() { m_pSection->unlock(); }

// m is dereferenced here and in the destructor, so it must be non-null and outlive the lock.
COLscopedLock::COLscopedLock(COLmutex* m) : m_pMutex(m) { m_pMutex->lock(); }
COLscopedLock::~COLscopedLock() { m_pMutex->unlock(); }
