// The sink interface and the string and stdio sinks.
#include "COL/COLsink.h"

#include "COL/COLcriticalSection.h"
#include "COL/COLstring.h"
#include "platform/PLATwindows.h"

#include <string>

COLsink::~COLsink() {}
void COLsink::flush() {}
void COLsink::end_of_data() {}
bool COLsink::write_source(COLsource*) { return false; }

namespace {

// The handle of the stream's descriptor now, or null when it has none.
HANDLE handleOf(FILE* file) {
  const int fd = _fileno(file);
  if (fd < 0) return nullptr;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Whether the console's call takes text on the handle. A console's handle opened for
// writing alone (freopen("CONOUT$", "w", stdout)) tells no mode, so it is asked for an
// empty text as well.
bool isConsole(HANDLE handle) {
  if (handle == nullptr) return false;
  DWORD mode = 0;
  DWORD written = 0;
  return GetConsoleMode(handle, &mode) || WriteConsoleW(handle, L"", 0, &written, nullptr);
}

// How many bytes at the end of the text begin a character of the process's code page that
// they do not complete.
unsigned incompleteTail(const char* data, unsigned length) {
  if (GetACP() == CP_UTF8) {
    for (unsigned back = 1; back <= 3 && back <= length; ++back) {
      const unsigned char byte = static_cast<unsigned char>(data[length - back]);
      if ((byte & 0xC0) == 0x80) continue;
      const unsigned needs = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return needs > back ? back : 0;
    }
    return 0;
  }
  unsigned i = 0;
  while (i < length) {
    if (!IsDBCSLeadByte(static_cast<BYTE>(data[i]))) {
      ++i;
    } else if (i + 1 == length) {
      return 1;
    } else {
      i += 2;
    }
  }
  return 0;
}

// The text as characters on the console. False, with nothing shown, when the handle is no
// console's (the descriptor was pointed elsewhere); what a console refuses is lost, as a
// failed fwrite's bytes are.
bool showOnConsole(HANDLE console, const char* data, unsigned length) {
  if (length == 0) return true;
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, data, static_cast<int>(length), nullptr, 0);
  if (wideLength <= 0) return true;
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, data, static_cast<int>(length), &wide[0], wideLength);
  // In pieces of a size every console takes, never between the halves of a pair.
  const size_t Piece = 8192;
  for (size_t done = 0; done < wide.size();) {
    size_t count = wide.size() - done < Piece ? wide.size() - done : Piece;
    if (done + count < wide.size() && count > 1 && wide[done + count - 1] >= 0xD800 &&
        wide[done + count - 1] <= 0xDBFF)
      --count;
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(count), &written, nullptr))
      return done != 0 || isConsole(console);
    done += count;
  }
  return true;
}

}  // namespace

// The console's road of a sink: the first bytes of a character that the last write cut
// off, which wait for the rest, and the lock that keeps them and the order of the text
// whole when threads share the sink.
class COLsinkConsole {
public:
  COLsinkConsole() = default;
  COLsinkConsole(const COLsinkConsole&) = delete;
  COLsinkConsole& operator=(const COLsinkConsole&) = delete;

  // Shows the bytes, after what waits of a character, on the console that the stream's
  // descriptor leads to. When it leads to none, they go to it unchanged through the
  // stream instead, and the answer is false.
  bool show(FILE* file, const char* bytes, unsigned length);

private:
  COLmutex m_Lock;
  char m_Pending[4] = {};
  unsigned m_PendingLength = 0;
};

bool COLsinkConsole::show(FILE* file, const char* bytes, unsigned length) {
  COLscopedLock hold(&m_Lock);
  // What the stream holds goes first, so that the order of the text stays.
  fflush(file);
  std::string text(m_Pending, m_PendingLength);
  if (length != 0) text.append(bytes, length);
  // The bytes of a character cut off at the end wait for the next write; a flush (length
  // 0) shows them as they are.
  const unsigned tail = length == 0 ? 0 : incompleteTail(text.data(), static_cast<unsigned>(text.size()));
  const unsigned whole = static_cast<unsigned>(text.size()) - tail;
  m_PendingLength = 0;
  if (!showOnConsole(handleOf(file), text.data(), whole)) {
    fwrite(text.data(), 1, text.size(), file);
    return false;
  }
  for (unsigned i = 0; i < tail; ++i) m_Pending[i] = text[whole + i];
  m_PendingLength = tail;
  return true;
}

COLsinkFileHandle::COLsinkFileHandle(FILE* file)
    : m_File(file), m_pConsole(new COLsinkConsole), m_ToConsole(isConsole(handleOf(file))) {}

COLsinkFileHandle::~COLsinkFileHandle() {
  if (m_ToConsole.load(std::memory_order_relaxed)) m_pConsole->show(m_File, nullptr, 0);
  delete m_pConsole;
}

unsigned COLsinkFileHandle::write(const void* data, unsigned length) {
  if (length == 0) return length;
  // While bytes of the stream wait in its buffer, the descriptor is where they go: the
  // road stays. Otherwise this write is the first to reach the descriptor since the last
  // flush, and it asks where that leads.
  if (!m_ToConsole.load(std::memory_order_relaxed) &&
      (PLATpendingOutput(m_File) != 0 || !isConsole(handleOf(m_File)))) {
    fwrite(data, 1, length, m_File);
    return length;
  }
  m_ToConsole.store(m_pConsole->show(m_File, static_cast<const char*>(data), length), std::memory_order_relaxed);
  return length;
}

void COLsinkFileHandle::flush() {
  if (m_ToConsole.load(std::memory_order_relaxed))
    m_ToConsole.store(m_pConsole->show(m_File, nullptr, 0), std::memory_order_relaxed);
  fflush(m_File);
}

int COLsinkFileHandle::set_binary_mode(bool binary) { return COLsetBinaryMode(m_File, binary); }
int COLsinkStandardOut::set_binary_mode(bool binary) { return COLsetBinaryMode(stdout, binary); }
int COLsinkStandardErr::set_binary_mode(bool binary) { return COLsetBinaryMode(stderr, binary); }

int COLsetBinaryMode(FILE* file, bool binary) {
  return _setmode(_fileno(file), binary ? _O_BINARY : _O_TEXT);
}

COLsinkString::COLsinkString() : m_Target(new COLstring), m_Owns(true) {}
COLsinkString::COLsinkString(COLstring& target) : m_Target(&target), m_Owns(false) {}
COLsinkString::COLsinkString(COLstring* target) : m_Target(target), m_Owns(true) {}
COLsinkString::COLsinkString(COLstring* target, bool owns) : m_Target(target), m_Owns(owns) {}

COLsinkString::~COLsinkString() {
  if (m_Owns) delete m_Target;
}

// The string's own write, which refuses a length that an int cannot carry.
unsigned COLsinkString::write(const void* data, unsigned length) {
  return m_Target->write(static_cast<const char*>(data), length);
}

void COLsinkString::flush() {}
