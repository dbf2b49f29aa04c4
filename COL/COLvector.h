// The library's growable arrays. COLvectorOf<T, Moves, Checks> is the one implementation:
// it owns its elements (not what they point to), checks every index, and grows by the rule
// of COLgrowth.h (doubling with a floor of 8 slots). Moves says how the elements go into a
// grown block, Checks what its failed checks report; COLvector<T> copies them
// (COLcopyMoves), LEGvector<T> (LEG/LEGvector.h) moves their bytes (COLbyteMoves). Sizes
// and indexes are int; growth past what an int counts, or past a block size_t can
// measure, is refused before anything changes.
//
// An element that fails to be made (its copy or default construction throws) leaves every
// vector as it was: size, capacity, slots and every element. A slot is counted only once
// its element is made, and a grown block takes the place of the old one only once the new
// element and every moved one are in it.
#pragma once

#include "COL/COLerror.h"
#include "COL/COLgrowth.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Where a vector's checks report their failures: the vector's name and each check's line.
struct COLvectorChecks {
  const char* Source;
  int IndexLine;
  int ReserveLine;
  int PushBackLine;
};
// The lines of back's and remove's checks, the same in every vector.
constexpr int COLvectorBackLine = 313;
constexpr int COLvectorRemoveLine = 248;

// Moves elements into a grown block with one byte copy, running no copy constructor or
// destructor; the originals are then no more than bytes.
struct COLbyteMoves {
  template <class T>
  static void move(T* To, T* From, int Count) {
    if (Count > 0) memcpy(static_cast<void*>(To), static_cast<const void*>(From), sizeof(T) * static_cast<size_t>(Count));
  }
};

// Copies each element into the grown block, from the last to the first, and destroys the
// originals only when all are copied, so that a copy that throws destroys the copies made
// so far and leaves the originals as they were. Trivially copyable elements, which cannot
// throw and need no destruction, are assigned in one loop, which the compiler makes a
// block copy of (a call to memcpy measured a fifth slower at a million push_backs: for a
// large block the C library writes around the cache).
struct COLcopyMoves {
  template <class T>
  static void move(T* To, T* From, int Count) {
    if constexpr (std::is_trivially_copyable<T>::value) {
      for (int i = Count - 1; i >= 0; --i) To[i] = From[i];
    } else {
      int i = Count - 1;
      try {
        for (; i >= 0; --i) new (To + i) T(From[i]);
      } catch (...) {
        for (int j = i + 1; j < Count; ++j) To[j].~T();
        throw;
      }
      for (int j = Count - 1; j >= 0; --j) From[j].~T();
    }
  }
};

template <class T, class Moves, const COLvectorChecks& Checks>
class COLvectorOf {
public:
  COLvectorOf() : size_(0), capacity_(0), data_(nullptr) {}
  // A copy holds copies of the elements, so that no two vectors share a slot array.
  COLvectorOf(const COLvectorOf& other) : size_(0), capacity_(0), data_(nullptr) {
    try {
      reserve(other.size_);
      for (; size_ < other.size_; ++size_) new (data_ + size_) T(other.data_[size_]);
    } catch (...) {
      clear();
      throw;
    }
  }
  // Made whole beside this vector first, so that a copy that throws changes nothing.
  COLvectorOf& operator=(const COLvectorOf& other) {
    if (this != &other) {
      COLvectorOf copy(other);
      swap(copy);
    }
    return *this;
  }

  int size() const { return size_; }
  int capacity() const { return capacity_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* end() { return data_ + size_; }
  const T* end() const { return data_ + size_; }

  T& operator[](int n) {
    COL_PRECONDITION(n >= 0 && n < size_, Checks.IndexLine, Checks.Source);
    return data_[n];
  }
  const T& operator[](int n) const {
    COL_PRECONDITION(n >= 0 && n < size_, Checks.IndexLine, Checks.Source);
    return data_[n];
  }

  T& back() {
    COL_PRECONDITION(size_ > 0, COLvectorBackLine, Checks.Source);
    return data_[size_ - 1];
  }

  void reserve(int n) {
    if (n > 0 && n > capacity_) grow(n, Checks.ReserveLine, [](T*) -> T* { return nullptr; });
  }

  T& push_back(const T& value) { return append(value); }
  T& push_back() { return append(); }

  void remove(int ItemIndex) {
    COL_PRECONDITION(ItemIndex >= 0 && ItemIndex < size_, COLvectorRemoveLine, Checks.Source);
    remove(data_ + ItemIndex);
  }

  // Shifts the later elements down by one; a place outside the live elements is ignored.
  // The vacated last slot is destroyed, since slots past size() hold no live element.
  T* remove(T* place) {
    // Compared as addresses: a place may point into another array, where < means nothing.
    uintptr_t at = reinterpret_cast<uintptr_t>(place);
    uintptr_t first = reinterpret_cast<uintptr_t>(data_);
    if (at < first || at - first >= sizeof(T) * static_cast<size_t>(size_)) return place;
    for (int i = static_cast<int>((at - first) / sizeof(T)); i + 1 < size_; ++i) data_[i] = data_[i + 1];
    --size_;
    data_[size_].~T();
    return place;
  }

  void pop_back() {
    if (size_ > 0) remove(data_ + size_ - 1);
  }

  void clear() {
    while (size_ > 0) data_[--size_].~T();
    ::operator delete(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

protected:
  // The public vectors are the classes built on this one; none is destroyed through it.
  ~COLvectorOf() { clear(); }

private:
  // The tests' own class (tests/support/TESTgrowth.h), which gives a vector the fields of
  // one at the limits of its count: no test could fill it with elements.
  template <class>
  friend struct TESTvectorFields;

  // Makes the new last element from nothing or from a value, which may be an element of
  // this vector: a growth makes it in the new block before moving the others there.
  template <class... From>
  T& append(const From&... from) {
    if (size_ == capacity_) {
      if constexpr (std::is_trivially_copyable<T>::value && sizeof...(From) == 1) {
        // Taken by value, so that the caller's value never has its address handed on,
        // which would keep it out of a register in a loop of push_backs.
        const T value(from...);
        return appendGrown([value](T* slot) { return new (slot) T(value); });
      } else {
        return appendGrown([&](T* slot) { return new (slot) T(from...); });
      }
    }
    T& added = *new (data_ + size_) T(from...);
    ++size_;
    return added;
  }

  // The new last element that make builds in a grown block.
  template <class Make>
  T& appendGrown(Make make) {
    T& added = *grow(size_ + 1LL, Checks.PushBackLine, make);
    ++size_;
    return added;
  }

  // Takes a block of the grown capacity for Wanted elements, has make build what it adds
  // in the slot after the elements (answering that element, or null when it adds none),
  // moves the elements there and frees the old block. A need past the most a block holds
  // fails the precondition at Line; a make or move that throws frees the new block and
  // leaves the vector as it was.
  template <class Make>
  T* grow(long long Wanted, int Line, Make make) {
    const int capacity = COLgrownCapacity(sizeof(T), capacity_, Wanted, Line, Checks.Source);
    T* slots = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(capacity)));
    T* added = nullptr;
    try {
      added = make(slots + size_);
      Moves::move(slots, data_, size_);
    } catch (...) {
      if (added != nullptr) added->~T();
      ::operator delete(slots);
      throw;
    }
    ::operator delete(data_);
    data_ = slots;
    capacity_ = capacity;
    return added;
  }

  void swap(COLvectorOf& other) {
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(data_, other.data_);
  }

  int size_;
  int capacity_;
  T* data_;
};

inline constexpr COLvectorChecks COLvectorNamed{"COLvector", 169, 59, 66};

template <class T>
class COLvector : public COLvectorOf<T, COLcopyMoves, COLvectorNamed> {};
