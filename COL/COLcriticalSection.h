// The library's locks: the system's critical sections held by value (COLcriticalSection)
// or on the heap (COLmutex), and COLscopedLock, which holds a COLmutex for exactly its own
// lifetime. The thread that holds a lock may take it again; each lock needs its unlock.
// The system's section lives in the object's own storage, which its includers see only as
// bytes: taking and leaving a lock allocate nothing.
#pragma once

class COLcriticalSection {
public:
  COLcriticalSection();
  ~COLcriticalSection();
  COLcriticalSection(const COLcriticalSection&) = delete;
  COLcriticalSection& operator=(const COLcriticalSection&) = delete;

  // True when the section was entered; false, at once, when another thread holds it.
  bool try_lock();
  void lock();
  void unlock();
  // The system's section (a CRITICAL_SECTION), for a caller that hands it to the system.
  void* handle() { return m_Section; }

private:
  // As large and as aligned as the system's section; COLcriticalSection.cpp checks both.
  static constexpr int SectionSize = 40;
  static constexpr int SectionAlignment = 8;
  alignas(SectionAlignment) unsigned char m_Section[SectionSize];
};

class COLmutex {
public:
  COLmutex();
  ~COLmutex();
  COLmutex(const COLmutex&) = delete;
  COLmutex& operator=(const COLmutex&) = delete;

  bool try_lock();
  void lock();
  void unlock();
  void* handle() { return m_pSection == nullptr ? nullptr : m_pSection->handle(); }

private:
  COLcriticalSection* m_pSection;
};

class COLscopedLock {
public:
  explicit COLscopedLock(COLmutex* m);
  ~COLscopedLock();
  COLscopedLock(const COLscopedLock&) = delete;
  COLscopedLock& operator=(const COLscopedLock&) = delete;

private:
  COLmutex* m_pMutex;
};
