// Elements that fail to be made, and a check of COLvector and LEGvector alike with them:
// every operation that makes elements is run once to count the elements it makes, then
// again once for each of them with that one failing. The failure must leave every vector
// as it was (size, capacity, slots and elements) and the count of live elements as it was.
#pragma once

#include "COL/COLstring.h"
#include "tests/support/TESTsupport.h"

#include <functional>
#include <sstream>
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

// The text of an element, for comparing what containers hold before and after.
inline std::string TESTfragileText(const TESTfragile& e) {
  return std::to_string(e.id) + ":" + TESTtext(e.head) + "/" + TESTtext(e.tail);
}

// Runs the operation on a fresh Fixture once unfailing, to count the elements it makes,
// then once for each of them with that one failing. Each failure must leave the
// fixture's state() (a list of texts) and the count of live elements as they were, and
// every element must be gone once the fixture is.
template <class Fixture>
void TESTeachMakingFails(const char* why, const std::function<void(Fixture&)>& operation) {
  int makings = 0;
  for (int failing = 0; failing <= makings; ++failing) {
    {
      Fixture fixture;
      const std::vector<std::string> before = fixture.state();
      const int live = TESTfragile::live, made = TESTfragile::made;
      if (failing == 0) {
        operation(fixture);
        makings = TESTfragile::made - made;
      } else {
        TESTfragile::makesLeft = failing - 1;
        EXPECT_THROW(operation(fixture), std::runtime_error) << why << ", making " << failing;
        TESTfragile::makesLeft = -1;
        EXPECT_EQ(fixture.state(), before) << why << ", making " << failing;
        EXPECT_EQ(TESTfragile::live, live) << why << ", making " << failing;
      }
    }
    EXPECT_EQ(TESTfragile::live, 0) << why << ", making " << failing << ": an element left or went twice";
    TESTfragile::live = 0;
  }
}

// Two vectors: a full one (ids 0 to 7 in 8 slots) and one with room (ids 10 to 12 in 8).
template <class Vector>
struct TESTfragileVectors {
  Vector full, roomy;
  TESTfragileVectors() {
    for (int id = 0; id < 8; ++id) full.push_back(TESTfragile(id));
    for (int id = 10; id < 13; ++id) roomy.push_back(TESTfragile(id));
  }
  // Each vector's size, capacity and slots, then its elements; of those only as many as
  // it held at first, since a slot counted though its element was never made cannot be
  // read.
  std::vector<std::string> state() {
    std::vector<std::string> texts;
    describe(full, 8, texts);
    describe(roomy, 3, texts);
    return texts;
  }
  static void describe(Vector& v, int readable, std::vector<std::string>& texts) {
    std::ostringstream fields;
    fields << "size " << v.size() << ", capacity " << v.capacity() << ", slots "
           << static_cast<const void*>(v.size() > 0 ? &v[0] : nullptr);
    texts.push_back(fields.str());
    for (int i = 0; i < v.size() && i < readable; ++i) texts.push_back(TESTfragileText(v[i]));
  }
};

// Every operation of a vector that makes elements, each making failing in turn.
template <template <class> class Vector>
void TESTfailedMakingsLeaveTheVectorsAsTheyWere() {
  using V = Vector<TESTfragile>;
  using F = TESTfragileVectors<V>;
  struct Case {
    const char* why;
    std::function<void(F&)> operation;
  } cases[] = {
      {"push_back of a value, with room", [](F& f) { f.roomy.push_back(TESTfragile(20)); }},
      {"push_back of a value, when full", [](F& f) { f.full.push_back(TESTfragile(20)); }},
      {"push_back of its own element, with room", [](F& f) { f.roomy.push_back(f.roomy[1]); }},
      {"push_back of its own element, when full", [](F& f) { f.full.push_back(f.full[7]); }},
      {"push_back of the other vector's element", [](F& f) { f.full.push_back(f.roomy[0]); }},
      {"push_back(), with room", [](F& f) { f.roomy.push_back(); }},
      {"push_back(), when full", [](F& f) { f.full.push_back(); }},
      {"reserve past the capacity", [](F& f) { f.full.reserve(30); }},
      {"a copy", [](F& f) { V copy(f.full); }},
      {"assignment of a full vector", [](F& f) { f.roomy = f.full; }},
      {"assignment of a vector with room", [](F& f) { f.full = f.roomy; }},
  };
  for (const Case& c : cases) TESTeachMakingFails<F>(c.why, c.operation);
}
