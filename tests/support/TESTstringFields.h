// A string at the most it holds, without the two gigabytes: for the life of the object the
// string (whose friend this is) has the fields of a full string of length bytes whose
// block is the one given, which is far too short for them; its own fields after. Only an
// operation that refuses to grow, and so touches no byte, may be tried on it, with bytes
// that lie below the block or far from it (a literal's, not a local array's).
#pragma once

#include "COL/COLstring.h"

#include <climits>

struct TESTstringFields {
  TESTstringFields(COLstring& Full, int length, char* block)
      : string(Full), m_Length(Full._length), m_Capacity(Full._capacity), m_Text(Full._u) {
    string._length = length;
    string._capacity = INT_MAX;
    string._u.heap = block;
  }
  ~TESTstringFields() {
    string._length = m_Length;
    string._capacity = m_Capacity;
    string._u = m_Text;
  }
  TESTstringFields(const TESTstringFields&) = delete;
  TESTstringFields& operator=(const TESTstringFields&) = delete;

  int length() const { return string._length; }
  int capacity() const { return string._capacity; }
  const char* block() const { return string._u.heap; }

  COLstring& string;

private:
  int m_Length;
  int m_Capacity;
  decltype(COLstring::_u) m_Text;
};
