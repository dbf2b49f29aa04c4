// Elements that fail to be made, and a check of COLvector and LEGvector alike with them:
// every operation that makes elements is run once to count the elements it makes, then
// again once for each of them with that one failing. The failure must leave every vector
// as it was (size, capacity, slots and elements) and the count of live elements as it was.
#pragma once

#include "COL/COLstring.h"
#include "tests/support/TESTsupport.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// An element of two heap texts with a failing step between them, as a copy of two
// strings fails when the second one finds no memory: the first text is made and freed
// again before the copy throws, so a slot counted though its element was never made is
// freed twice when the vector goes (which the address sanitizer reports).
struct TESTfragile {
  static inline int makesLeft = -1;  // makings before the one that throws; -1: none throws
  static inline int made = 0;
  static inline int live = 0;

  COLstring head;
  int id;
  COLstring tail;

  explicit TESTfragile(int Id = 0) : head(text(Id)), id(step(Id)), tail(text(Id)) {}
  TESTfragile(const TESTfragile& other) : head(other.head), id(step(other.id)), tail(other.tail) {}
  TESTfragile& operator=(const TESTfragile& other) {
    head = other.head;
    id = other.id;
    tail = other.tail;
    return *this;
  }
  ~TESTfragile() { --live; }

  // Long enough to live in a heap block of its own.
  static COLstring text(int Id) { return COLstring(40, static_cast<char>('a' + Id % 26)); }

private:
  static int step(int Id) {
    if (makesLeft == 0) throw std::runtime_error("no memory for the element");
    if (makesLeft > 0) --makesLeft;
    ++made;
    ++live;
    return Id;
  }
};

// What a vector holds, to compare before and after; of its elements only the first
// Readable, since a slot counted though its element was never made cannot be read.
template <class Vector>
struct TESTvectorState {
  int size;
  int capacity;
  const void* slots;
  std::vector<std::string> elements;

  TESTvectorState(Vector& v, int Readable)
      : size(v.size()), capacity(v.capacity()), slots(v.size() > 0 ? &v[0] : nullptr) {
    for (int i = 0; i < v.size() && i < Readable; ++i) {
      const TESTfragile& e = v[i];
      elements.push_back(std::to_string(e.id) + ":" + TESTtext(e.head) + "/" + TESTtext(e.tail));
    }
  }
  bool operator==(const TESTvectorState& other) const {
    return size == other.size && capacity == other.capacity && slots == other.slots &&
           elements == other.elements;
  }
};

template <class Vector>
std::ostream& operator<<(std::ostream& out, const TESTvectorState<Vector>& state) {
  out << "size " << state.size << ", capacity " << state.capacity << ", slots " << state.slots << ":";
  for (const std::string& e : state.elements) out << " " << e.substr(0, e.find(':'));
  return out;
}

// A vector of ids 0 to count - 1, reserved to capacity first.
template <class Vector>
void TESTfillFragile(Vector& v, int count, int capacity) {
  v.reserve(capacity);
  for (int id = 0; id < count; ++id) v.push_back(TESTfragile(id));
}

// Each operation makes elements in one of two vectors, a full one (ids 0 to 7 in 8 slots)
// and one with room (ids 10 to 12 in 8 slots).
template <template <class> class Vector>
void TESTfailedMakingsLeaveTheVectorsAsTheyWere() {
  using V = Vector<TESTfragile>;
  struct Case {
    const char* why;
    std::function<void(V& full, V& roomy)> operation;
  } cases[] = {
      {"push_back of a value, with room", [](V&, V& roomy) { roomy.push_back(TESTfragile(20)); }},
      {"push_back of a value, when full", [](V& full, V&) { full.push_back(TESTfragile(20)); }},
      {"push_back of its own element, with room", [](V&, V& roomy) { roomy.push_back(roomy[1]); }},
      {"push_back of its own element, when full", [](V& full, V&) { full.push_back(full[7]); }},
      {"push_back of the other vector's element", [](V& full, V& roomy) { full.push_back(roomy[0]); }},
      {"push_back(), with room", [](V&, V& roomy) { roomy.push_back(); }},
      {"push_back(), when full", [](V& full, V&) { full.push_back(); }},
      {"reserve past the capacity", [](V& full, V&) { full.reserve(30); }},
      {"a copy", [](V& full, V&) { V copy(full); }},
      {"assignment of a full vector", [](V& full, V& roomy) { roomy = full; }},
      {"assignment of a vector with room", [](V& full, V& roomy) { full = roomy; }},
  };
  for (const Case& c : cases) {
    // Unfailing, to count what the operation makes; then once for each making.
    int makings = 0;
    for (int failing = 0; failing <= makings; ++failing) {
      {
        V full, roomy;
        TESTfillFragile(full, 8, 8);
        roomy.push_back(TESTfragile(10));
        roomy.push_back(TESTfragile(11));
        roomy.push_back(TESTfragile(12));
        const TESTvectorState<V> fullBefore(full, 8), roomyBefore(roomy, 3);
        const int live = TESTfragile::live;
        const int made = TESTfragile::made;
        if (failing == 0) {
          c.operation(full, roomy);
          makings = TESTfragile::made - made;
        } else {
          TESTfragile::makesLeft = failing - 1;
          EXPECT_THROW(c.operation(full, roomy), std::runtime_error) << c.why << ", making " << failing;
          TESTfragile::makesLeft = -1;
          EXPECT_EQ(TESTvectorState<V>(full, 8), fullBefore) << c.why << ", making " << failing;
          EXPECT_EQ(TESTvectorState<V>(roomy, 3), roomyBefore) << c.why << ", making " << failing;
          EXPECT_EQ(TESTfragile::live, live) << c.why << ", making " << failing;
        }
      }
      EXPECT_EQ(TESTfragile::live, 0) << c.why << ", making " << failing << ": an element left or went twice";
      TESTfragile::live = 0;
    }
  }
}
