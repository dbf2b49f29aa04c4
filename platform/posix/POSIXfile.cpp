// The layer's file system over POSIX: attributes, directory searches, the current and
// temporary directories, descriptor handles, and the C runtime's path and descriptor
// functions, each with the Windows behaviour its header describes.
#include "platform/PLATwindows.h"
#include "platform/posix/POSIXpath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- What the file system knows of an entry ----

struct EntryInfo {
  // The entry's type and permission bits as stat reports them. After entryInfo they are the link
  // target's, unless the link dangles.
  mode_t mode = 0;
  // Set only by entryInfo, when the path itself is a symbolic link; attributesOf turns it into
  // FILE_ATTRIBUTE_REPARSE_POINT.
  bool link = false;
  long long size = 0;
  timespec accessed{};
  timespec modified{};
  timespec changed{};
  // Valid only when hasBirth is set; readers use the modification time otherwise.
  timespec born{};
  bool hasBirth = false;
};

// Copies a statx timestamp into the timespec shape that stat's st_atim fields already have, so
// both branches of statOf fill EntryInfo alike.
timespec timeOf(const statx_timestamp& t) {
  timespec result{};
  result.tv_sec = t.tv_sec;
  result.tv_nsec = t.tv_nsec;
  return result;
}

// statx where the kernel has it (it alone knows the birth time), else stat. Returns 0 or
// the errno of the failure.
int statOf(const std::string& path, bool follow, EntryInfo& info) {
  struct statx x;
  int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  // STATX_BTIME is only a request: a file system without birth times leaves its bit clear in
  // stx_mask, which is tested below.
  if (statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &x) == 0) {
    info.mode = x.stx_mode;
    info.size = static_cast<long long>(x.stx_size);
    info.accessed = timeOf(x.stx_atime);
    info.modified = timeOf(x.stx_mtime);
    info.changed = timeOf(x.stx_ctime);
    info.hasBirth = (x.stx_mask & STATX_BTIME) != 0;
    if (info.hasBirth) info.born = timeOf(x.stx_btime);
    return 0;
  }
  // Some sandboxes refuse statx itself.
  if (errno != ENOSYS && errno != EPERM) return errno;
  // Reached only when statx itself is refused. stat gives no birth time, so hasBirth is cleared.
  struct stat s;
  if ((follow ? stat(path.c_str(), &s) : lstat(path.c_str(), &s)) != 0) return errno;
  info.mode = s.st_mode;
  info.size = static_cast<long long>(s.st_size);
  info.accessed = s.st_atim;
  info.modified = s.st_mtim;
  info.changed = s.st_ctim;
  info.hasBirth = false;
  return 0;
}

// The entry a path names, through a symbolic link; a dangling link describes itself.
int entryInfo(const std::string& path, EntryInfo& info) {
  // The link itself is read first, so a path that is no link costs one call, and its error
  // (ENOENT, say) comes back unchanged.
  int error = statOf(path, false, info);
  if (error != 0 || !S_ISLNK(info.mode)) return error;
  EntryInfo target;
  // If the target cannot be read, the link's own data stay, with mode S_IFLNK; attributesOf then
  // skips the read-only test for it.
  if (statOf(path, true, target) == 0) info = target;
  info.link = true;
  return 0;
}

// "." and ".." are not hidden; any other name starting with a dot, such as ".profile", is.
bool hiddenName(const std::string& name) {
  return name.size() > 1 && name[0] == '.' && name != "..";
}

std::string lastComponent(const std::string& posix) {
  std::string path = posix;
  while (!path.empty() && path.back() == '/') path.pop_back();
  // Trailing slashes were dropped first, so "/a/b/" gives "b", while "/" and "" both give an empty
  // name.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A directory gets DIRECTORY and anything else ARCHIVE, so the result is never zero. Read-only
// comes from the owner's write bit only, whoever the caller is.
DWORD attributesOf(const EntryInfo& info, const std::string& name) {
  DWORD attributes = S_ISDIR(info.mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // A dangling link keeps S_IFLNK as its mode, and its write bits say nothing about the link, so
  // it is not called read-only.
  if ((info.mode & S_IWUSR) == 0 && !S_ISLNK(info.mode)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (hiddenName(name)) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (info.link) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes;
}

// 100-nanosecond intervals from 1601-01-01 to a POSIX time; a time before 1601 gives 0.
FILETIME fileTimeOf(const timespec& t) {
  // Seconds between the two epochs: 369 years with 89 leap days, 134774 days of 86400 seconds.
  const int64_t secondsFrom1601To1970 = 11644473600LL;
  FILETIME time = {0, 0};
  if (t.tv_sec < -secondsFrom1601To1970) return time;
  // For the POSIX epoch, tv_sec 0 gives 11644473600 * 10000000 = 116444736000000000 intervals:
  // high word 0x019DB1DE, low word 0xD53E8000. Nanoseconds below 100 are dropped.
  uint64_t intervals = static_cast<uint64_t>(t.tv_sec + secondsFrom1601To1970) * 10000000u +
                       static_cast<uint64_t>(t.tv_nsec / 100);
  time.dwLowDateTime = static_cast<DWORD>(intervals);
  time.dwHighDateTime = static_cast<DWORD>(intervals >> 32);
  return time;
}

// Device and inode together identify one file system object, whatever path reached it.
bool sameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool currentDirectory(std::string& posix) {
  // With a null buffer and size 0, glibc's getcwd allocates a buffer of the needed size. It is
  // freed once copied.
  char* text = getcwd(nullptr, 0);
  if (text == nullptr) return false;
  posix = text;
  free(text);
  return true;
}

// Converts a path for a C runtime function; false with errno set as Windows sets it.
bool crtPath(const char* path, std::string& posix) {
  // Path errors go to errno here and to the last error in win32Path, because the runtime functions
  // and the Win32 functions report failure through different channels.
  DWORD error = POSIXpathFromWindows(path, posix);
  if (error == ERROR_SUCCESS) return true;
  errno = POSIXerrnoFromPathError(error);
  return false;
}

// Converts a path for a Win32 function; false with the last error set.
bool win32Path(const char* path, std::string& posix) {
  DWORD error = POSIXpathFromWindows(path, posix);
  if (error == ERROR_SUCCESS) return true;
  SetLastError(error);
  return false;
}

int fail(int error) {
  errno = error;
  return -1;
}

// ---- Search patterns ----

// A pattern is read into tokens: bytes stand for themselves (compared without case), and
// four codes above the byte range for the wildcards. Win32 hands the file system '?' as
// DOS_QM, '*' before a dot as DOS_STAR and a dot before a wildcard or at the end as
// DOS_DOT; '<', '>' and '"' are those three written directly.
enum : int { Star = 256, DosStar, DosQm, DosDot };

// Each token comes from exactly one pattern byte. Example: "*.*" gives DosStar (the star is before
// a dot), DosDot (the dot is before a star), then Star.
std::vector<int> tokensOf(const std::string& pattern) {
  std::vector<int> tokens;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // A dot becomes DosDot only before a wildcard or at the end. One before a literal, as in
    // "*.txt", stays a literal dot.
    char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A '?' is never a plain single-character wildcard here. As DosQm it can also take nothing
    // before a dot or at the end, so "a?" matches "a" as well as "ab".
    if (c == '?' || c == '>')
      tokens.push_back(DosQm);
    else if (c == '*')
      tokens.push_back(next == '.' ? DosStar : Star);
    else if (c == '<')
      tokens.push_back(DosStar);
    else if (c == '"' || (c == '.' && (next == '?' || next == '*' || next == '\0')))
      tokens.push_back(DosDot);
    else
      tokens.push_back(static_cast<unsigned char>(c));
  }
  return tokens;
}

// ASCII-only upper-casing, as in the "C" locale; bytes 128..255 compare unchanged.
int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Runs the pattern over the name as a set of pattern positions, one name character at a
// time. Star takes any run; DosStar any run that stays before the name's last dot; DosQm
// takes one character other than a dot, or nothing at a dot or the end; DosDot takes a
// dot, or nothing at the end.
bool matches(const std::vector<int>& tokens, const std::string& name) {
  const size_t n = name.size();
  const size_t m = tokens.size();
  // DosStar may consume only characters before this index. With no dot (npos) it may consume the
  // whole name.
  const size_t lastDot = name.rfind('.');
  // here[p] marks pattern position p as reachable after the name's first i characters; position m
  // means the whole pattern is used up.
  std::vector<char> here(m + 1, 0);
  std::vector<char> next(m + 1, 0);
  here[0] = 1;
  // Runs once for each name character, plus a final pass at i == n in which only the empty moves
  // count.
  for (size_t i = 0;; ++i) {
    bool atDotOrEnd = i == n || name[i] == '.';
    // Empty moves let wildcards that can take nothing advance without consuming. They only go
    // forward (p to p + 1), so one ascending pass closes the set: Star, Star, DosDot all become
    // reachable in a single sweep.
    for (size_t p = 0; p < m; ++p) {
      if (!here[p]) continue;
      int t = tokens[p];
      if (t == Star || t == DosStar || (t == DosQm && atDotOrEnd) || (t == DosDot && i == n))
        here[p + 1] = 1;
    }
    // At the end of the name, the match holds only if the last pattern position was reached.
    if (i == n) return here[m] != 0;
    std::fill(next.begin(), next.end(), 0);
    int c = static_cast<unsigned char>(name[i]);
    bool any = false;
    for (size_t p = 0; p < m; ++p) {
      if (!here[p]) continue;
      int t = tokens[p];
      size_t to = m + 1;
      // Star stays at its position after taking a character, so it can take more; DosStar does so
      // only while i is before the last dot. Example: "*.txt" against "a.b.txt" (last dot at 3):
      // DosStar takes "a.b", the literal dot takes index 3, and the literals take "txt".
      if (t == Star || (t == DosStar && (lastDot == std::string::npos || i < lastDot)))
        to = p;
      else if ((t == DosQm && c != '.') || (t == DosDot && c == '.') ||
               (t < 256 && upper(t) == upper(c)))
        to = p + 1;
      // to == m + 1 marks "no move"; only positions actually set survive the character.
      if (to <= m) next[to] = any = true;
    }
    // No position survived this character, and none can come back later, so the scan stops early.
    if (!any) return false;
    here.swap(next);
  }
}

// NTFS lists a directory in the order of its upper-cased names; "." and ".." come first.
bool listedBefore(const std::string& a, const std::string& b) {
  // "." ranks 0, ".." ranks 1 and every other name 2, so these two sort first whatever follows.
  auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  size_t common = std::min(a.size(), b.size());
  // Upper-cased bytes put "a" before "_x" (65 < 95), where plain byte order would put "_x" first
  // (95 < 97).
  for (size_t i = 0; i < common; ++i) {
    int x = upper(static_cast<unsigned char>(a[i]));
    int y = upper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  // A name that is a case-insensitive prefix of the other sorts first.
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ only in case, such as "A" and "a", are then ordered by bytes, so the
  // comparison stays a strict weak order for std::sort.
  return a < b;
}

// ---- Searches ----

struct Search {
  std::string directory;  // POSIX, ending in '/'
  // Every matching name, read and sorted when the search opens. Later changes to the directory
  // show only as entries skipped once they no longer exist.
  std::vector<std::string> names;
  // Index of the next name to try; it also moves past names that vanished.
  size_t next = 0;
};

// Guards the set of open searches, which FindFirstFileA, FindNextFileA and FindClose reach from
// any thread.
std::mutex SearchesLock;
// Never destroyed: searches may be closed by other objects' destructors at exit.
std::unordered_set<const void*>& openSearches() {
  // Addresses of live Search objects. A handle is treated as a Search only after it is found here.
  static std::unordered_set<const void*>* searches = new std::unordered_set<const void*>;
  return *searches;
}

// The lock covers only the lookup; the Search itself is read afterwards without it.
bool isOpenSearch(HANDLE handle) {
  std::lock_guard<std::mutex> guard(SearchesLock);
  return openSearches().count(handle) != 0;
}

// Fills the find data with the next entry that still exists.
bool nextEntry(Search& search, LPWIN32_FIND_DATAA data) {
  // The names were matched when the directory was listed. Each is stat-ed only now, so entries
  // removed since then are skipped rather than reported.
  while (search.next < search.names.size()) {
    const std::string& name = search.names[search.next++];
    EntryInfo info;
    if (entryInfo(search.directory + name, info) != 0) continue;
    memset(data, 0, sizeof *data);
    data->dwFileAttributes = attributesOf(info, name);
    // Without a birth time, the creation time falls back to the modification time.
    data->ftCreationTime = fileTimeOf(info.hasBirth ? info.born : info.modified);
    data->ftLastAccessTime = fileTimeOf(info.accessed);
    data->ftLastWriteTime = fileTimeOf(info.modified);
    // Directories report size zero, left by the memset.
    if (!S_ISDIR(info.mode)) {
      uint64_t size = static_cast<uint64_t>(info.size);
      data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
      data->nFileSizeLow = static_cast<DWORD>(size);
    }
    // Longer names are cut to MAX_PATH - 1 bytes; the memset above supplies the terminating zero.
    size_t length = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
    memcpy(data->cFileName, name.data(), length);
    return true;
  }
  return false;
}

// The five characters that tokensOf treats as wildcards.
bool hasWildcard(const std::string& text) {
  return text.find_first_of("*?<>\"") != std::string::npos;
}

// Splits a search pattern into the POSIX directory to list (ending in '/') and the name
// pattern; false with the last error set when there is nothing to list.
bool splitPattern(const std::string& pattern, std::string& directory, std::string& name) {
  if (pattern.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // The last separator, of either kind, divides directory from name: "dir\\*.txt" gives "dir\\"
  // and "*.txt".
  size_t split = pattern.find_last_of("\\/");
  std::string windowsDirectory;
  if (split != std::string::npos) {
    windowsDirectory = pattern.substr(0, split + 1);
    name = pattern.substr(split + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    // A drive with no separator, as in "C:*.txt", is searched in the directory that "C:" converts
    // to.
    windowsDirectory = pattern.substr(0, 2);
    name = pattern.substr(2);
  } else {
    // A bare name is searched in the current directory.
    windowsDirectory = ".";
    name = pattern;
  }
  // Wildcards are allowed only in the last component, and '|' and ':' never occur in a name.
  if (hasWildcard(windowsDirectory) || name.find_first_of("|:") != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  }
  if (name == "." || name == "..") {
    // Win32 resolves these before searching, so they name the directory itself.
    std::string posix;
    // The whole pattern is converted, not just its directory.
    if (!win32Path(pattern.c_str(), posix)) return false;
    // A relative result is joined to the current directory and converted again, so the split below
    // works on an absolute path.
    if (posix[0] != '/') {
      std::string here;
      if (!currentDirectory(here)) {
        SetLastError(POSIXerrorFromErrno(errno));
        return false;
      }
      if (!win32Path((here + "/" + posix).c_str(), posix)) return false;
    }
    // The root has no parent to list it, so there is no entry to find.
    if (posix == "/") {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    // The last component becomes the name to search for and the rest, ending in '/', the directory
    // to list.
    size_t slash = posix.rfind('/');
    name = posix.substr(slash + 1);
    directory = posix.substr(0, slash + 1);
    return true;
  }
  // A pattern ending in a separator, such as "dir\\", leaves nothing to match.
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!win32Path(windowsDirectory.c_str(), directory)) return false;
  // Ensures the trailing '/' that nextEntry relies on when it appends names.
  if (directory.back() != '/') directory += '/';
  return true;
}

// ---- Descriptors and their handles ----

// Handles are (descriptor + 1) * 4: never null, never INVALID_HANDLE_VALUE, multiples of
// four as Windows handles are, and far below any address a search handle can have.
const intptr_t MostDescriptors = intptr_t(1) << 20;

// Descriptor 0 gives 4, 1 gives 8 and 2 gives 12.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>((static_cast<intptr_t>(fd) + 1) * 4); }

// The descriptor a handle names, open or not; -1 for a value that is no descriptor's.
int descriptorNamed(HANDLE handle) {
  intptr_t value = reinterpret_cast<intptr_t>(handle);
  // Rejects null, negative values, non-multiples of four and anything past MostDescriptors, such
  // as a search handle's address. The value 12 gives descriptor 2.
  if (value <= 0 || value % 4 != 0 || value / 4 > MostDescriptors) return -1;
  return static_cast<int>(value / 4 - 1);
}

int descriptorOf(HANDLE handle) {
  const int fd = descriptorNamed(handle);
  // F_GETFD fails for a descriptor that is not open, which is how closed ones are ruled out.
  return fd == -1 || fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

// The terminal a handle names, or -1: a closed descriptor is no terminal, so one call
// answers for both.
int terminalOf(HANDLE handle) {
  const int fd = descriptorNamed(handle);
  return fd != -1 && isatty(fd) ? fd : -1;
}

// Translates _open flags. It returns false for unknown bits, for both _O_TEXT and _O_BINARY, or
// for both access modes. _O_TEXT and _O_BINARY are then dropped.
bool openFlags(int flags, int& posix) {
  const int known = _O_RDONLY | _O_WRONLY | _O_RDWR | _O_APPEND | _O_CREAT | _O_TRUNC | _O_EXCL |
                    _O_TEXT | _O_BINARY | _O_NOINHERIT;
  if ((flags & ~known) != 0 || ((flags & _O_TEXT) && (flags & _O_BINARY))) return false;
  // _O_RDONLY has neither access bit, so masking the two selects one case; both bits set falls to
  // default.
  switch (flags & (_O_WRONLY | _O_RDWR)) {
    case _O_RDONLY: posix = O_RDONLY; break;
    case _O_WRONLY: posix = O_WRONLY; break;
    case _O_RDWR: posix = O_RDWR; break;
    default: return false;
  }
  // Truncating needs write access, so _O_TRUNC on a read-only open is refused.
  if ((flags & _O_TRUNC) && (flags & (_O_WRONLY | _O_RDWR)) == 0) return false;
  if (flags & _O_APPEND) posix |= O_APPEND;
  if (flags & _O_CREAT) posix |= O_CREAT;
  if (flags & _O_TRUNC) posix |= O_TRUNC;
  // _O_EXCL without _O_CREAT is ignored.
  if ((flags & _O_EXCL) && (flags & _O_CREAT)) posix |= O_EXCL;
  // _O_NOINHERIT becomes close-on-exec, so a program started with exec does not receive the
  // descriptor.
  if (flags & _O_NOINHERIT) posix |= O_CLOEXEC;
  return true;
}

// Windows will not open a directory as a file, nor write to or truncate a read-only file,
// whoever asks; POSIX lets root do both. 0, or the errno Windows gives.
int refusedOpen(const std::string& posix, bool writes, bool mustCreate) {
  struct stat info;
  // A path that does not exist is left for open to report.
  if (stat(posix.c_str(), &info) != 0) return 0;
  // An exclusive create of an existing entry fails before the directory and read-only tests run.
  if (mustCreate) return EEXIST;
  if (S_ISDIR(info.st_mode)) return EACCES;
  // Only the owner's write bit counts, as in attributesOf.
  if (writes && (info.st_mode & S_IWUSR) == 0) return EACCES;
  return 0;
}

// The stdio mode for glibc from a Windows one; writes tells whether it may change the file.
bool streamMode(const char* mode, std::string& posix, bool& writes) {
  // Only the first character picks the mode; 'b', 't' and every other letter except '+' are
  // dropped.
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
  bool update = false;
  // Scanning stops at ',' so that a ", ccs=..." suffix is not read as mode letters. Example: "rb+"
  // gives "r+" with writes true, and "rt" gives "r" with writes false.
  for (const char* p = mode + 1; *p != '\0' && *p != ','; ++p)
    if (*p == '+') update = true;
  posix.assign(1, mode[0]);
  if (update) posix += '+';
  writes = mode[0] != 'r' || update;
  return true;
}

// True for names that Windows runs by extension, compared without case: "setup.Exe" has extension
// "EXE". A name with no dot, or one ending in a dot, gives false.
bool windowsRuns(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension;
  for (size_t i = dot + 1; i < name.size(); ++i)
    extension += static_cast<char>(upper(static_cast<unsigned char>(name[i])));
  return extension == "EXE" || extension == "COM" || extension == "BAT" || extension == "CMD";
}

// Windows' runtime answers EINVAL for a directory call on a file, ENOENT where the path
// does not lead to anything.
int directoryCallErrno(int error, const std::string& posix) {
  // Other errors go through the usual runtime mapping.
  if (error != ENOTDIR) return POSIXcrtErrno(error);
  struct stat info;
  // If the path itself is a file, ENOTDIR becomes EINVAL. If an earlier component is no directory,
  // stat fails too and the result is ENOENT.
  return stat(posix.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) ? EINVAL : ENOENT;
}

}  // namespace

// ---- Win32 ----

DWORD GetFileAttributesA(LPCSTR path) {
  std::string posix;
  if (!win32Path(path, posix)) return INVALID_FILE_ATTRIBUTES;
  EntryInfo info;
  int error = entryInfo(posix, info);
  if (error != 0) {
    SetLastError(POSIXerrorForPath(error, posix));
    return INVALID_FILE_ATTRIBUTES;
  }
  // The hidden attribute depends on the name, taken from the converted path's last component.
  return attributesOf(info, lastComponent(posix));
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Allocated on the heap because its address becomes the search handle.
  Search* search = new Search;
  std::string name;
  if (!splitPattern(pattern, search->directory, name)) {
    delete search;
    return INVALID_HANDLE_VALUE;
  }
  // The directory is opened only to gather names. The Search keeps no open directory, so FindClose
  // only frees memory.
  DIR* directory = opendir(search->directory.c_str());
  if (directory == nullptr) {
    int error = errno;
    delete search;
    // A missing directory, or a component that is a file, is a missing path to Windows rather than
    // a missing file.
    SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                     : POSIXerrorFromErrno(error));
    return INVALID_HANDLE_VALUE;
  }
  struct stat listed, root;
  // Listing "/" skips "." and "..", as a Windows drive root lists neither.
  bool atRoot =
      fstat(dirfd(directory), &listed) == 0 && stat("/", &root) == 0 && sameEntry(listed, root);
  std::vector<int> tokens = tokensOf(name);
  while (struct dirent* entry = readdir(directory)) {
    std::string entryName = entry->d_name;
    if (atRoot && (entryName == "." || entryName == "..")) continue;
    if (matches(tokens, entryName)) search->names.push_back(entryName);
  }
  closedir(directory);
  // Sorted once here, so FindNextFileA only walks the list.
  std::sort(search->names.begin(), search->names.end(), listedBefore);
  // No name matched, or every match vanished before it was stat-ed. The search is then deleted
  // without ever being registered.
  if (!nextEntry(*search, data)) {
    delete search;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Registered only after it yields a first entry, so FindNextFileA and FindClose accept only
  // searches that FindFirstFileA returned.
  std::lock_guard<std::mutex> guard(SearchesLock);
  openSearches().insert(search);
  return search;
}

BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data) {
  // The registry test comes first, so a descriptor handle, a closed search or a stray pointer is
  // refused without being read.
  if (!isOpenSearch(search)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!nextEntry(*static_cast<Search*>(search), data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  {
    std::lock_guard<std::mutex> guard(SearchesLock);
    // Erasing under the lock means two FindClose calls on one handle delete it once; the second
    // gets ERROR_INVALID_HANDLE.
    if (openSearches().erase(search) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // Deleted outside the lock, since no other caller can find it in the set any more.
  delete static_cast<Search*>(search);
  return TRUE;
}

BOOL CopyFileA(LPCSTR existing, LPCSTR newFile, BOOL failIfExists) {
  std::string source, destination;
  if (!win32Path(existing, source) || !win32Path(newFile, destination)) return FALSE;
  // EISDIR is mapped here in case open refuses a directory itself. Otherwise the fstat test below
  // catches it.
  int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from == -1) {
    SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : POSIXerrorForPath(errno, source));
    return FALSE;
  }
  struct stat info;
  if (fstat(from, &info) != 0 || S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    close(from);
    return FALSE;
  }
  struct stat existingTarget;
  // An existing destination is checked here, so a directory or read-only file is refused as
  // Windows refuses it, even for root.
  if (stat(destination.c_str(), &existingTarget) == 0) {
    DWORD refused = ERROR_SUCCESS;
    if (failIfExists)
      refused = ERROR_FILE_EXISTS;
    else if (S_ISDIR(existingTarget.st_mode) || (existingTarget.st_mode & S_IWUSR) == 0)
      refused = ERROR_ACCESS_DENIED;
    if (refused != ERROR_SUCCESS) {
      SetLastError(refused);
      close(from);
      return FALSE;
    }
  }
  // With failIfExists, O_EXCL still fails the creation if the file appeared after the stat above.
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
  // Created as 0600 so the copy can be written whatever the source's mode is; fchmod later gives
  // it the source's bits.
  int to = open(destination.c_str(), flags, 0600);
  if (to == -1) {
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : POSIXerrorForPath(errno, destination));
    close(from);
    return FALSE;
  }
  char block[65536];
  bool copied = true;
  for (;;) {
    ssize_t got = read(from, block, sizeof block);
    // Interrupted reads are retried.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    // A write may store fewer bytes than asked, so the rest of the block is written until all of
    // it is stored or a write fails.
    for (ssize_t done = 0; done < got && copied;) {
      ssize_t put = write(to, block + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      // A zero-byte write counts as failure, so the loop cannot spin.
      if (put <= 0)
        copied = false;
      else
        done += put;
    }
    if (!copied) break;
  }
  int error = errno;
  if (copied) {
    // The source's access and modification times, read by fstat before the copy, are set after the
    // last write, which would otherwise have updated them.
    timespec times[2] = {info.st_atim, info.st_mtim};
    copied = fchmod(to, info.st_mode & 07777) == 0 && futimens(to, times) == 0;
    error = errno;
  }
  // A failing close can report a write error that the writes themselves did not. It only turns
  // success into failure.
  if (close(to) != 0 && copied) {
    copied = false;
    error = errno;
  }
  close(from);
  // error was captured right after the failing call, before close could change errno.
  if (!copied) SetLastError(POSIXerrorFromErrno(error));
  return copied ? TRUE : FALSE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::string posix;
  if (!currentDirectory(posix)) {
    POSIXsetLastErrorFromErrno();
    return 0;
  }
  return POSIXcopyOut(POSIXpathToWindows(posix), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  std::string posix;
  if (!win32Path(path, posix)) return FALSE;
  if (chdir(posix.c_str()) == 0) return TRUE;
  int error = errno;
  struct stat info;
  if (error == ENOTDIR && stat(posix.c_str(), &info) == 0)
    SetLastError(ERROR_DIRECTORY);
  else
    SetLastError(POSIXerrorForPath(error, posix));
  return FALSE;
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  const char* variable = getenv("TMPDIR");
  // TMPDIR is used only when it is an absolute path; otherwise "/tmp" is used.
  std::string posix = variable != nullptr && variable[0] == '/' ? variable : "/tmp";
  std::string windows;
  // Runs of backslashes in the converted path are reduced to one, and one is added at the end when
  // missing, so the result ends in exactly one backslash.
  for (char c : POSIXpathToWindows(posix))
    if (c != '\\' || windows.empty() || windows.back() != '\\') windows += c;
  if (windows.back() != '\\') windows += '\\';
  return POSIXcopyOut(windows, buffer, size);
}

BOOL GetHandleInformation(HANDLE object, LPDWORD flags) {
  int fd = descriptorOf(object);
  if (fd == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (flags == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The descriptor was just found open. Inheritance is reported as the absence of FD_CLOEXEC.
  int descriptorFlags = fcntl(fd, F_GETFD);
  *flags = (descriptorFlags & FD_CLOEXEC) ? 0 : HANDLE_FLAG_INHERIT;
  return TRUE;
}

BOOL SetHandleInformation(HANDLE object, DWORD mask, DWORD flags) {
  int fd = descriptorOf(object);
  if (fd == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Protection from close has no POSIX counterpart. Turning it on fails; turning it off succeeds
  // with nothing to do.
  if ((mask & HANDLE_FLAG_PROTECT_FROM_CLOSE) && (flags & HANDLE_FLAG_PROTECT_FROM_CLOSE)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (mask & HANDLE_FLAG_INHERIT) {
    // Only FD_CLOEXEC changes; any other descriptor flags are kept.
    int descriptorFlags = fcntl(fd, F_GETFD);
    if (flags & HANDLE_FLAG_INHERIT)
      descriptorFlags &= ~FD_CLOEXEC;
    else
      descriptorFlags |= FD_CLOEXEC;
    if (fcntl(fd, F_SETFD, descriptorFlags) == -1) {
      POSIXsetLastErrorFromErrno();
      return FALSE;
    }
  }
  return TRUE;
}

HANDLE GetStdHandle(DWORD which) {
  switch (which) {
    // Always descriptors 0, 1 and 2, whether open or not. A closed one shows up when the handle is
    // used.
    case STD_INPUT_HANDLE: return handleOf(0);
    case STD_OUTPUT_HANDLE: return handleOf(1);
    case STD_ERROR_HANDLE: return handleOf(2);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return INVALID_HANDLE_VALUE;
}

BOOL GetConsoleMode(HANDLE console, LPDWORD mode) {
  // Only a terminal counts as a console, so files and pipes are refused. Every terminal reports
  // the same fixed output mode.
  if (terminalOf(console) == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (mode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  return TRUE;
}

BOOL WriteConsoleW(HANDLE console, const void* text, DWORD length, LPDWORD written, LPVOID) {
  const int fd = terminalOf(console);
  if (fd == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (text == nullptr && length != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string bytes;
  if (length != 0) {
    const WCHAR* wide = static_cast<const WCHAR*>(text);
    // The first call only measures the UTF-8 length; the second converts into a buffer of that
    // size.
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    bytes.assign(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), &bytes[0], size, nullptr, nullptr);
  }
  size_t done = 0;
  // Short writes continue until every byte is out. A failure partway returns FALSE with part of
  // the text already written.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      POSIXsetLastErrorFromErrno();
      return FALSE;
    }
    done += static_cast<size_t>(n);
  }
  // The count reported is in WCHARs, as given, not the UTF-8 bytes written.
  if (written != nullptr) *written = length;
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  int fd = descriptorOf(file);
  if (fd == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (information == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat s;
  if (fstat(fd, &s) != 0) {
    POSIXsetLastErrorFromErrno();
    return FALSE;
  }
  EntryInfo info;
  info.mode = s.st_mode;
  info.size = static_cast<long long>(s.st_size);
  info.accessed = s.st_atim;
  info.modified = s.st_mtim;
  info.changed = s.st_ctim;
  struct statx x;
  // fstat has no birth time, so statx is asked for it alone on the descriptor itself, with an
  // empty path and AT_EMPTY_PATH.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &x) == 0 && (x.stx_mask & STATX_BTIME) != 0) {
    info.hasBirth = true;
    info.born = timeOf(x.stx_btime);
  }
  // The name decides whether the file is hidden; the descriptor's link in /proc knows it.
  std::string name;
  char target[PATH_MAX];
  // readlink does not terminate its result, so the returned length builds the string. A failed
  // readlink leaves the name empty, and the file is then not hidden.
  ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  if (length > 0) name = lastComponent(std::string(target, static_cast<size_t>(length)));
  information->dwFileAttributes = attributesOf(info, name);
  information->ftCreationTime = fileTimeOf(info.hasBirth ? info.born : info.modified);
  information->ftLastAccessTime = fileTimeOf(info.accessed);
  information->ftLastWriteTime = fileTimeOf(info.modified);
  // The device number, cut to 32 bits, serves as the volume number. With the inode below, it
  // identifies the file as a Windows volume and index would.
  information->dwVolumeSerialNumber = static_cast<DWORD>(s.st_dev);
  information->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(s.st_size) >> 32);
  information->nFileSizeLow = static_cast<DWORD>(s.st_size);
  information->nNumberOfLinks = static_cast<DWORD>(s.st_nlink);
  // The 64-bit inode is split into the high and low index words.
  information->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(s.st_ino) >> 32);
  information->nFileIndexLow = static_cast<DWORD>(s.st_ino);
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  int fd = descriptorOf(file);
  if (fd == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Windows needs write access to set the end of a file, so a read-only descriptor is refused
  // before ftruncate.
  if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The current offset becomes the new length: the file is cut there, or extended with zeros when
  // the offset is past the end.
  off_t position = lseek(fd, 0, SEEK_CUR);
  if (position == -1 || ftruncate(fd, position) != 0) {
    POSIXsetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

// ---- The C runtime ----

int _open(const char* path, int flags, ...) {
  // The variadic permission is read only when _O_CREAT is set, because callers pass it only then.
  int permission = 0;
  if (flags & _O_CREAT) {
    va_list arguments;
    va_start(arguments, flags);
    permission = va_arg(arguments, int);
    va_end(arguments);
  }
  int posixFlags = 0;
  if (!openFlags(flags, posixFlags)) return fail(EINVAL);
  std::string posix;
  if (!crtPath(path, posix)) return -1;
  bool writes = (flags & (_O_WRONLY | _O_RDWR)) != 0;
  int refused = refusedOpen(posix, writes, (flags & _O_CREAT) && (flags & _O_EXCL));
  if (refused != 0) return fail(refused);
  // Only _S_IWRITE matters: without it a new file is created read-only (0444), and the umask
  // further reduces either mode. Existing files keep their mode.
  int fd = open(posix.c_str(), posixFlags, (permission & _S_IWRITE) ? 0666 : 0444);
  if (fd == -1) return fail(POSIXcrtErrno(errno));
  return fd;
}

// EINTR is treated as success because Linux closes the descriptor even then. Retrying could close
// a descriptor that was reused meanwhile.
int _close(int fd) {
  // Linux closes the descriptor even when close() is interrupted.
  if (close(fd) != 0 && errno != EINTR) return -1;
  return 0;
}

int _read(int fd, void* buffer, unsigned int count) {
  // The count must fit the int result.
  if (count > static_cast<unsigned int>(INT_MAX)) return fail(EINVAL);
  for (;;) {
    ssize_t got = read(fd, buffer, count);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

int _write(int fd, const void* buffer, unsigned int count) {
  if (count > static_cast<unsigned int>(INT_MAX)) return fail(EINVAL);
  // Windows writes everything it can before it answers; a short count means the disk is full.
  const char* data = static_cast<const char*>(buffer);
  unsigned int done = 0;
  while (done < count) {
    ssize_t put = write(fd, data + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      // Once some bytes are written, the error is dropped and the count so far is returned, so the
      // caller sees a short count.
      if (done > 0) break;
      return -1;
    }
    // A zero-byte write would repeat forever, so it ends the loop with the count so far.
    if (put == 0) break;
    done += static_cast<unsigned int>(put);
  }
  return static_cast<int>(done);
}

long long _lseeki64(int fd, long long offset, int origin) {
  int whence;
  switch (origin) {
    // Windows origins 0, 1 and 2 are SEEK_SET, SEEK_CUR and SEEK_END, in that order.
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return fail(EINVAL);
  }
  off_t position = lseek(fd, static_cast<off_t>(offset), whence);
  return position == -1 ? -1 : static_cast<long long>(position);
}

int _commit(int fd) { return fsync(fd) == 0 ? 0 : -1; }

int _eof(int fd) {
  // The offset is saved, the end found, and the offset restored, so a successful call leaves the
  // position unchanged. Example: at offset 10 of a 10-byte file it returns 1; at offset 4 it
  // returns 0.
  off_t here = lseek(fd, 0, SEEK_CUR);
  if (here == -1) return -1;
  off_t end = lseek(fd, 0, SEEK_END);
  if (end == -1) return -1;
  if (lseek(fd, here, SEEK_SET) == -1) return -1;
  return here >= end ? 1 : 0;
}

intptr_t _get_osfhandle(int fd) {
  if (fd < 0 || fcntl(fd, F_GETFD) == -1) {
    errno = EBADF;
    return -1;
  }
  // The same value as handleOf gives, so descriptorOf turns it back into fd.
  return reinterpret_cast<intptr_t>(handleOf(fd));
}

FILE* _fdopen(int fd, const char* mode) {
  std::string posixMode;
  bool writes = false;
  if (!streamMode(mode, posixMode, writes)) {
    errno = EINVAL;
    return nullptr;
  }
  // The mode reaches glibc without 'b' or 't'; the writes result is not needed here.
  return fdopen(fd, posixMode.c_str());
}

int _access(const char* path, int mode) {
  std::string posix;
  if (!crtPath(path, posix)) return -1;
  struct stat info;
  if (stat(posix.c_str(), &info) != 0) return fail(POSIXcrtErrno(errno));
  // Only a write request (bit 2) is tested, against the owner's write bit. Existence (0) and read
  // (4) pass once the path exists.
  if ((mode & 2) && (info.st_mode & S_IWUSR) == 0) return fail(EACCES);
  return 0;
}

int _chmod(const char* path, int pmode) {
  std::string posix;
  if (!crtPath(path, posix)) return -1;
  struct stat info;
  if (stat(posix.c_str(), &info) != 0) return fail(POSIXcrtErrno(errno));
  // Keeps permission and special bits and drops the type bits, which chmod does not take.
  mode_t mode = info.st_mode & 07777;
  // With _S_IWRITE only the owner gains write; without it every write bit is removed. Example:
  // 0644 without _S_IWRITE becomes 0444, and 0444 with it becomes 0644.
  mode = (pmode & _S_IWRITE) ? (mode | S_IWUSR)
                             : (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  if (chmod(posix.c_str(), mode) != 0) return fail(POSIXcrtErrno(errno));
  return 0;
}

int _mkdir(const char* path) {
  std::string posix;
  if (!crtPath(path, posix)) return -1;
  // 0777 before the umask is applied.
  if (mkdir(posix.c_str(), 0777) != 0) return fail(POSIXcrtErrno(errno));
  return 0;
}

int _rmdir(const char* path) {
  std::string posix;
  if (!crtPath(path, posix)) return -1;
  struct stat own, target, current;
  // Trailing slashes are removed so that lstat sees the link itself; with a trailing slash it
  // would follow the link to its target.
  std::string unslashed = posix;
  while (unslashed.size() > 1 && unslashed.back() == '/') unslashed.pop_back();
  // A link to a directory is removed with unlink, which leaves the target directory and its
  // contents alone.
  if (lstat(unslashed.c_str(), &own) == 0 && S_ISLNK(own.st_mode) &&
      stat(unslashed.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
    if (unlink(unslashed.c_str()) == 0) return 0;
    return fail(POSIXcrtErrno(errno));
  }
  // Windows keeps its current directory open, so it cannot be removed.
  if (stat(posix.c_str(), &target) == 0 && S_ISDIR(target.st_mode) && stat(".", &current) == 0 &&
      sameEntry(target, current))
    return fail(EACCES);
  if (rmdir(posix.c_str()) == 0) return 0;
  int error = errno;
  // POSIX lets rmdir report a non-empty directory as EEXIST or ENOTEMPTY; both become ENOTEMPTY.
  if (error == EEXIST) error = ENOTEMPTY;
  // A busy directory, such as a mount point, counts as access denied.
  if (error == EBUSY) error = EACCES;
  return fail(directoryCallErrno(error, posix));
}

int _chdir(const char* path) {
  std::string posix;
  if (!crtPath(path, posix)) return -1;
  if (chdir(posix.c_str()) != 0) return fail(directoryCallErrno(errno, posix));
  return 0;
}

char* _getcwd(char* buffer, int size) {
  std::string posix;
  if (!currentDirectory(posix)) return nullptr;
  std::string windows = POSIXpathToWindows(posix);
  size_t needed = windows.size() + 1;
  if (buffer == nullptr) {
    // With no buffer, the block holds at least size bytes and at least the path plus its
    // terminator, and the caller frees it. Example: a 12-character path with size 0 gets 13 bytes;
    // with size 260 it gets 260 bytes.
    size_t length = std::max(needed, size > 0 ? static_cast<size_t>(size) : 0);
    char* block = static_cast<char*>(malloc(length));
    if (block == nullptr) {
      errno = ENOMEM;
      return nullptr;
    }
    memcpy(block, windows.c_str(), needed);
    return block;
  }
  if (size <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  if (needed > static_cast<size_t>(size)) {
    errno = ERANGE;
    return nullptr;
  }
  memcpy(buffer, windows.c_str(), needed);
  return buffer;
}

int _stat64(const char* path, struct _stat64* buffer) {
  std::string posix;
  if (!crtPath(path, posix)) return -1;
  EntryInfo info;
  // Follows links, so the target is reported.
  int error = statOf(posix, true, info);
  if (error != 0) return fail(POSIXcrtErrno(error));
  memset(buffer, 0, sizeof *buffer);
  // Block devices and sockets have no type here and are reported as regular files.
  unsigned short type = S_ISDIR(info.mode)    ? _S_IFDIR
                        : S_ISCHR(info.mode)  ? _S_IFCHR
                        : S_ISFIFO(info.mode) ? _S_IFIFO
                                              : _S_IFREG;
  unsigned short permission = _S_IREAD;
  if (info.mode & S_IWUSR) permission |= _S_IWRITE;
  if (S_ISDIR(info.mode) || windowsRuns(lastComponent(posix))) permission |= _S_IEXEC;
  // The owner's bits are copied to group and others: _S_IREAD (0400) shifted gives 0040 and 0004.
  // Example: a writable "a.exe" has 0700 and shows 0777; a read-only "x.txt" has 0400 and shows
  // 0444.
  buffer->st_mode =
      static_cast<unsigned short>(type | permission | (permission >> 3) | (permission >> 6));
  // 'Z' - 'A' is 25, drive Z when A counts as 0, and every file gets it.
  buffer->st_dev = buffer->st_rdev = 'Z' - 'A';
  buffer->st_nlink = 1;
  buffer->st_size = info.size;
  buffer->st_atime = info.accessed.tv_sec;
  buffer->st_mtime = info.modified.tv_sec;
  // Windows' st_ctime is the creation time, so the birth time is used when known, else the change
  // time.
  buffer->st_ctime = (info.hasBirth ? info.born : info.changed).tv_sec;
  return 0;
}

FILE* PLATfopen(const char* path, const char* mode) {
  std::string posixMode;
  bool writes = false;
  if (!streamMode(mode, posixMode, writes)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string posix;
  if (!crtPath(path, posix)) return nullptr;
  // Opening a read-only file for writing, or opening a directory, fails here even when the process
  // runs as root.
  int refused = refusedOpen(posix, writes, false);
  if (refused != 0) {
    errno = refused;
    return nullptr;
  }
  FILE* file = fopen(posix.c_str(), posixMode.c_str());
  if (file == nullptr) errno = POSIXcrtErrno(errno);
  return file;
}

int PLATrename(const char* from, const char* to) {
  std::string source, destination;
  if (!crtPath(from, source) || !crtPath(to, destination)) return -1;
  // RENAME_NOREPLACE makes the rename fail rather than replace an existing destination.
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  int error = errno;
  // EINVAL is how a file system without RENAME_NOREPLACE answers; ENOSYS is how a kernel without
  // renameat2 answers.
  if (error == EINVAL || error == ENOSYS) {
    // A file system without RENAME_NOREPLACE: test first, and accept the small race.
    struct stat info;
    // lstat, so even a dangling link at the destination counts as existing.
    if (lstat(destination.c_str(), &info) == 0) return fail(EEXIST);
    if (rename(source.c_str(), destination.c_str()) == 0) return 0;
    error = errno;
  }
  // ENOTEMPTY, from a non-empty directory at the destination, is reported as EEXIST like any other
  // existing destination.
  if (error == ENOTEMPTY) error = EEXIST;
  return fail(POSIXcrtErrno(error));
}

int PLATremove(const char* path) {
  std::string posix;
  if (!crtPath(path, posix)) return -1;
  struct stat info;
  if (lstat(posix.c_str(), &info) != 0) return fail(POSIXcrtErrno(errno));
  // lstat judges a link as a link; a real directory is refused outright.
  if (S_ISDIR(info.st_mode)) return fail(EACCES);
  // A link to a directory is a directory to Windows: _rmdir removes it.
  struct stat target;
  if (S_ISLNK(info.st_mode) && stat(posix.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
    return fail(EACCES);
  // A link's own mode bits are not checked, so a dangling link can be removed.
  if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0) return fail(EACCES);
  if (unlink(posix.c_str()) != 0) return fail(POSIXcrtErrno(errno));
  return 0;
}

char* PLATtmpnam(char* buffer) {
  static std::atomic<unsigned> count{0};
  thread_local char own[L_tmpnam];
  // Base-32 digits with lower-case letters, most significant first. Example: 1234 gives "16i"
  // (1×1024 + 6×32 + 18).
  auto base32 = [](unsigned long value) {
    std::string digits;
    do {
      digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuv"[value % 32]);
      value /= 32;
    } while (value != 0);
    return digits;
  };
  // Every name carries the process ID, so two processes never produce the same name; the counter
  // tells apart the names of one process.
  const std::string prefix =
      std::string(P_tmpdir) + "/s" + base32(static_cast<unsigned long>(getpid())) + ".";
  for (unsigned tries = 0; tries < TMP_MAX; ++tries) {
    // The shared atomic counter, taken modulo TMP_MAX, gives each call a new suffix. A count of 0
    // gives no suffix, so that name is the bare prefix ending in a dot.
    unsigned n = count++ % TMP_MAX;
    std::string posix = prefix + (n == 0 ? std::string() : base32(n));
    struct stat info;
    // A name whose path already exists, even as a dangling link, is skipped and the next count is
    // tried.
    if (lstat(posix.c_str(), &info) == 0) continue;
    std::string windows = POSIXpathToWindows(posix);
    // A name that would not fit in L_tmpnam bytes ends the search, which then fails with EEXIST.
    if (windows.size() + 1 > L_tmpnam) break;
    // With no buffer, the name goes to a per-thread buffer that the thread's next call overwrites.
    char* out = buffer != nullptr ? buffer : own;
    memcpy(out, windows.c_str(), windows.size() + 1);
    return out;
  }
  errno = EEXIST;
  return nullptr;
}
