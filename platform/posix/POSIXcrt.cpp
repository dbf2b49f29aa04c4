// The Windows C runtime's "C" locale conversions and descriptor modes, over glibc.
#include "platform/PLATwindows.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// The whole environment is scanned below, for names that differ only in case.
extern char** environ;

// In the C locale each wide character up to 0xFF is one byte of the same value; anything larger
// gives EILSEQ and -1. With a null dest, max is ignored and the length without the terminator is
// returned. Reaching max stops with no terminator written, so L"ab" with max 2 writes 'a','b' and
// returns 2.
size_t PLATwcstombs(char* dest, const wchar_t* src, size_t max) {
  size_t count = 0;
  for (;; ++src) {
    if (dest != nullptr && count == max) return count;
    uint32_t c = static_cast<uint32_t>(*src);
    if (c > 0xFF) {
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
    if (dest != nullptr) dest[count] = static_cast<char>(c);
    if (c == 0) return count;
    ++count;
  }
}

// Each byte is widened as unsigned, so 0xE9 becomes the wide character 0xE9; no byte is rejected.
size_t PLATmbstowcs(wchar_t* dest, const char* src, size_t max) {
  size_t count = 0;
  for (;; ++src) {
    if (dest != nullptr && count == max) return count;
    wchar_t c = static_cast<wchar_t>(static_cast<unsigned char>(*src));
    if (dest != nullptr) dest[count] = c;
    if (c == 0) return count;
    ++count;
  }
}

// Only ASCII letters change; bytes above 0x7F stay as they are.
int PLATtoupper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
int PLATtolower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

namespace {
// The state is per thread and starts at 1, so each thread that never seeds gets the same sequence.
thread_local unsigned RandomState = 1;
}  // namespace

// A linear congruential step, answering bits 16 to 30 in the range 0 to 32767. From state 1:
// 1*214013+2531011 = 2745024, and 2745024 >> 16 = 41, so the first answer is 41.
int PLATrand() {
  RandomState = RandomState * 214013u + 2531011u;
  return static_cast<int>((RandomState >> 16) & 0x7FFF);
}

void PLATsrand(unsigned seed) { RandomState = seed; }

// One byte per character: 1 for any non-empty text, 0 for null, empty or a zero count.
int PLATmblen(const char* text, size_t count) {
  if (text == nullptr || *text == '\0' || count == 0) return 0;
  return 1;
}

int PLATismbblead(unsigned int) { return 0; }

namespace {

// The length of the name of an environment entry "NAME=value" when it names name, ignoring
// case; 0 otherwise.
size_t namedBy(const char* entry, const char* name) {
  size_t i = 0;
  for (; name[i] != '\0'; ++i)
    if (entry[i] == '\0' || PLATtoupper(static_cast<unsigned char>(entry[i])) !=
                                 PLATtoupper(static_cast<unsigned char>(name[i])))
      return 0;
  return entry[i] == '=' ? i : 0;
}

bool isVariableName(const char* name, size_t length) {
  return length > 0 && memchr(name, '=', length) == nullptr;
}

}  // namespace

// An exact match comes first; otherwise the value after '=' of the first entry matching without
// case is returned.
char* PLATgetenv(const char* name) {
  if (name == nullptr || !isVariableName(name, strlen(name))) return nullptr;
  if (char* exact = getenv(name)) return exact;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    size_t length = namedBy(*entry, name);
    if (length != 0) return *entry + length + 1;
  }
  return nullptr;
}

int _putenv(const char* assignment) {
  const char* equals = assignment == nullptr ? nullptr : strchr(assignment, '=');
  if (equals == nullptr || equals == assignment) {
    errno = EINVAL;
    return -1;
  }
  // Every spelling is collected before any unsetenv, because unsetenv changes environ while it is
  // being scanned; all of them are removed so only one spelling remains. "NAME=" with an empty
  // value only removes.
  std::string name(assignment, static_cast<size_t>(equals - assignment));
  std::vector<std::string> spellings;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    size_t length = namedBy(*entry, name.c_str());
    if (length != 0) spellings.emplace_back(*entry, length);
  }
  for (const std::string& spelling : spellings) unsetenv(spelling.c_str());
  if (equals[1] == '\0') return 0;
  if (setenv(name.c_str(), equals + 1, 1) != 0) return -1;
  return 0;
}

int _fileno(FILE* file) { return fileno(file); }

int _fseeki64(FILE* file, long long offset, int origin) {
  return fseeko(file, static_cast<off_t>(offset), origin);
}

long long _ftelli64(FILE* file) { return static_cast<long long>(ftello(file)); }

namespace {
std::mutex ModesLock;
std::unordered_map<int, int>& modes() {
  // The table is allocated once and never freed, so it outlives static destruction.
  static std::unordered_map<int, int>* table = new std::unordered_map<int, int>;
  return *table;
}
}  // namespace

// Modes are only recorded per descriptor; one never set counts as text, and the previous mode is
// returned.
int _setmode(int fd, int mode) {
  if (fd < 0 || (mode != _O_TEXT && mode != _O_BINARY)) {
    errno = EINVAL;
    return -1;
  }
  std::lock_guard<std::mutex> guard(ModesLock);
  auto found = modes().find(fd);
  int previous = found == modes().end() ? _O_TEXT : found->second;
  modes()[fd] = mode;
  return previous;
}

// The copy inherits the recorded mode of its source.
int _dup(int fd) {
  const int copy = fd < 0 ? -1 : dup(fd);
  if (copy == -1) {
    errno = EBADF;
    return -1;
  }
  std::lock_guard<std::mutex> guard(ModesLock);
  auto found = modes().find(fd);
  if (found != modes().end()) modes()[copy] = found->second;
  return copy;
}

int _dup2(int from, int to) {
  if (from < 0 || to < 0 || fcntl(from, F_GETFD) == -1) {
    errno = EBADF;
    return -1;
  }
  // EINTR and EBUSY are retried; any other failure is reported as EBADF.
  while (dup2(from, to) == -1) {
    if (errno != EINTR && errno != EBUSY) {
      errno = EBADF;
      return -1;
    }
  }
  std::lock_guard<std::mutex> guard(ModesLock);
  auto found = modes().find(from);
  if (found == modes().end()) {
    modes().erase(to);
  } else {
    modes()[to] = found->second;
  }
  return 0;
}

// The size argument is ignored, text together with binary is rejected, and _O_NOINHERIT becomes
// O_CLOEXEC; the requested mode is not recorded in the table.
int _pipe(int* fds, unsigned int, int mode) {
  if (fds == nullptr || (mode & ~(_O_TEXT | _O_BINARY | _O_NOINHERIT)) != 0 || (mode & _O_TEXT && mode & _O_BINARY)) {
    errno = EINVAL;
    return -1;
  }
  return pipe2(fds, (mode & _O_NOINHERIT) ? O_CLOEXEC : 0) == 0 ? 0 : -1;
}

