// The modified UTF-8 check and repair for texts handed to the JVM.
#include "JNI/JNImodifiedUtf8.h"

namespace {

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A valid four-byte sequence is standard UTF-8 for a supplementary character, which JNI
// reads only as its surrogate pair.
const int kSupplementary = 4;

// The sequence at text: its length, 0 when it is invalid; the number of bytes an invalid
// one spans (a lead and the continuation bytes that follow it); and the code point of a
// valid one.
struct Sequence {
  int length;
  int invalid;
  unsigned value;
};

// Lone surrogates written in three bytes pass: JNI reads them, and a Java string may hold
// them, so a pair that arrives already in that form passes unchanged too.
Sequence sequenceAt(const unsigned char* text) {
  const unsigned char lead = text[0];
  Sequence found{0, 1, lead};
  if (lead < 0x80) {
    found.length = 1;
    return found;
  }
  int length = lead >= 0xC0 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF7 ? 4 : 0;
  if (length == 0) return found;  // a stray continuation byte or F8..FF
  int present = 1;
  while (present < length && continuation(text[present])) ++present;
  found.invalid = present;
  if (present < length) return found;  // cut short
  bool shortest = false;
  unsigned& value = found.value;
  if (length == 2) {
    value = ((lead & 0x1Fu) << 6) | (text[1] & 0x3Fu);
    shortest = value >= 0x80 || (value == 0 && lead == 0xC0);  // U+0000 as C0 80
  } else if (length == 3) {
    value = ((lead & 0x0Fu) << 12) | ((text[1] & 0x3Fu) << 6) | (text[2] & 0x3Fu);
    shortest = value >= 0x800;
  } else {
    value = ((lead & 0x07u) << 18) | ((text[1] & 0x3Fu) << 12) | ((text[2] & 0x3Fu) << 6) | (text[3] & 0x3Fu);
    shortest = value >= 0x10000 && value <= 0x10FFFF;
  }
  if (shortest) found.length = length;
  return found;
}

// One UTF-16 unit (a surrogate here) in the three bytes of modified UTF-8.
void appendUnit(COLstring& out, unsigned unit) {
  char bytes[3] = {static_cast<char>(0xE0 | (unit >> 12)), static_cast<char>(0x80 | ((unit >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (unit & 0x3F))};
  out.append(bytes, 3);
}

}  // namespace

bool JNIisModifiedUtf8(const char* text) {
  if (text == nullptr) return true;
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at;) {
    const Sequence next = sequenceAt(at);
    if (next.length == 0 || next.length == kSupplementary) return false;
    at += next.length;
  }
  return true;
}

COLstring JNImodifiedUtf8(const char* text) {
  COLstring out;
  if (text == nullptr) return out;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
  while (*at) {
    const Sequence next = sequenceAt(at);
    if (next.length == 0) {
      out.append("\xEF\xBF\xBD");
      at += next.invalid;
    } else if (next.length == kSupplementary) {
      unsigned offset = next.value - 0x10000;
      appendUnit(out, 0xD800 + (offset >> 10));
      appendUnit(out, 0xDC00 + (offset & 0x3FF));
      at += next.length;
    } else {
      out.append(reinterpret_cast<const char*>(at), next.length);
      at += next.length;
    }
  }
  return out;
}
