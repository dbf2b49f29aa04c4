// Shared test helpers.
#include "tests/support/TESTsupport.h"
#include "tests/support/TESTchild.h"
#include "tests/support/TESTprocess.h"

#include "COL/COLostream.h"
#include "platform/PLATwindows.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

// Joins the recorded writes in order, so a test that does not care how the output was split can
// compare it as one text.
std::string TESTrecordingSink::text() const {
  std::string all;
  for (const std::string& piece : writes) all += piece;
  return all;
}

// Each character of the set gets a backslash first, so it matches itself: "a.b" becomes a\.b and
// "(x)" becomes \(x\).
std::string TESTexactly(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (strchr("\\^$.|?*+()[]{}", c) != nullptr) pattern += '\\';
#if GTEST_USES_SIMPLE_RE
    // Under GoogleTest's simple regular expressions a newline is written as its two-character
    // escape rather than as the raw byte.
    if (c == '\n') {
      pattern += "\\n";
      continue;
    }
#endif
    pattern += c;
  }
  return pattern;
}

void TESTstandardOutputToStandardError() {
  // Flushed first, so that text already buffered on stdout is not overtaken by writes that now go
  // straight to stderr.
  fflush(stdout);
  COLstandardOutput.set_sink(new COLsinkFileHandle(stderr), true);
}

// Copies size() bytes rather than stopping at the first NUL, so a text with embedded NULs survives
// whole.
std::string TESTtext(const COLstring& text) { return std::string(text.c_str(), text.size()); }

TESTerrorFields TESTfieldsOf(const COLerror& error) {
  return TESTerrorFields{TESTtext(error.description()), error.code(), error.line(),
                         TESTtext(error.file())};
}

TESTerrorFields TESTerrnoError(const std::string& action, int error) {
  return TESTerrorFields{action + " " + TESTtext(COLstrerror(error)) + ".", error, 0, ""};
}

TESTerrorFields TESTwindowsError(const std::string& text, int code) {
  return TESTerrorFields{text + TESTtext(COLwindowsErrorText(code)), code, 0, ""};
}

std::ostream& operator<<(std::ostream& out, const TESTerrorFields& fields) {
  char code[16];
  // Cast to unsigned so the code always prints as eight hex digits: 5 prints as 0x00000005 and -1
  // as 0xFFFFFFFF.
  snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(fields.code));
  return out << "{\"" << fields.description << "\", " << code << ", " << fields.line << ", \""
             << fields.file << "\"}";
}

namespace {
void setZone(const char* tz) {
  // _tzset makes the C runtime read TZ again; without it the new setting would not reach the time
  // conversions.
  TESTsetEnvironment("TZ", tz);
  _tzset();
}
}  // namespace

TESTtimeZone::TESTtimeZone(const char* tz) : m_HadZone(getenv("TZ") != nullptr) {
  // Copied now, because setting TZ below can change the text that getenv pointed to.
  if (m_HadZone) m_Previous = getenv("TZ");
  setZone(tz);
}

// With no previous TZ, a null value removes the variable rather than leaving it set and empty.
TESTtimeZone::~TESTtimeZone() { setZone(m_HadZone ? m_Previous.c_str() : nullptr); }

long long TESTdaysFromCivil(long long year, unsigned month, unsigned day) {
  // Years counted from March, so that February's leap day ends the year.
  year -= month <= 2;
  // Floor division for negative years: year -1 gives era -1, not 0, so yearOfEra stays within
  // 0..399.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months counted from March as 0: the formula gives 0, 31, 61 and so on as each month's first
  // day, with January and February last as months 10 and 11.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1970-01-01: year becomes 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4
  // × 146097 + 135080 = 719468, so the result is 0.
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

void TESTsetEnvironment(const std::string& name, const char* value) {
  std::string assignment = name + "=" + (value != nullptr ? value : "");  // "NAME=" removes it
  _putenv(assignment.c_str());
}

TESTtemporaryDirectory::TESTtemporaryDirectory() {
  // Shared by every instance in the process, so two directories made within one clock tick still
  // get different names.
  static unsigned count = 0;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  uint64_t stamp = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (;;) {
    char name[64];
    snprintf(name, sizeof name, "coltest-%llx-%u", static_cast<unsigned long long>(stamp), count++);
    std::filesystem::path candidate = base / name;
    // create_directory returns false when the name already exists, and the loop then tries the
    // next count.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
}

TESTtemporaryDirectory::~TESTtemporaryDirectory() {
  // Every filesystem error lands in this code instead of throwing, so a failed cleanup never
  // throws out of the destructor.
  std::error_code ignored;
  // Tests may leave files read-only; give the owner its rights back so all can go.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

TESTprivateRegistryStore::TESTprivateRegistryStore() {
  // directory_ is still made in the Windows build; only the environment is left alone.
  if (TESTwindowsBuild) return;
  const char* before = getenv("PLAT_REGISTRY_DIR");
  hadBefore_ = before != nullptr;
  if (hadBefore_) before_ = before;
  TESTsetEnvironment("PLAT_REGISTRY_DIR", directory_.path().c_str());
}

TESTprivateRegistryStore::~TESTprivateRegistryStore() {
  if (TESTwindowsBuild) return;
  // Puts back the earlier value, or removes the variable when there was none.
  TESTsetEnvironment("PLAT_REGISTRY_DIR", hadBefore_ ? before_.c_str() : nullptr);
}

std::string TESTfileText(const std::string& path) {
  // Binary mode keeps \r\n and every other byte as the file holds them.
  std::ifstream file(path, std::ios::binary);
  if (!file) return "<missing>";
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void TESTwriteFile(const std::string& path, const std::string& text) {
  // trunc empties an existing file before the text is written.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

namespace {
std::string backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}
}  // namespace

std::string TESTwindowsPath(const std::string& nativePath) {
  if (TESTwindowsBuild) return nativePath;
  // Only an absolute path gains the drive: "/tmp/a" becomes "Z:\tmp\a", while a relative "a/b"
  // becomes "a\b".
  return (!nativePath.empty() && nativePath[0] == '/' ? "Z:" : "") + backslashed(nativePath);
}

std::string TESTdriveZPath(const std::string& posixPath) { return "Z:" + backslashed(posixPath); }

// Slashes are kept here; only the Windows build adds the drive, giving "Z:/src/x" for "/src/x".
std::string TESTbuildPath(const std::string& posixPath) { return TESTwindowsBuild ? "Z:" + posixPath : posixPath; }

TESTcurrentDirectory::TESTcurrentDirectory(const std::string& windowsPath) {
  // With a null buffer _getcwd allocates one of the size it needs, released by free; on failure
  // previous_ stays empty and the destructor changes nothing.
  char* here = _getcwd(nullptr, 0);
  if (here != nullptr) previous_ = here;
  free(here);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a constructor; the message carries
  // errno's text.
  EXPECT_EQ(_chdir(windowsPath.c_str()), 0) << windowsPath << ": " << strerror(errno);
}

TESTcurrentDirectory::~TESTcurrentDirectory() {
  if (!previous_.empty()) _chdir(previous_.c_str());
}

void TESTwriteWindowsFile(const std::string& windowsPath, const std::string& text) {
  FILE* file = PLATfopen(windowsPath.c_str(), "wb");
  // ASSERT returns from the function on a null file, so the writes below never run without one.
  ASSERT_NE(file, nullptr) << "cannot write " << windowsPath << ": " << strerror(errno);
  EXPECT_EQ(fwrite(text.data(), 1, text.size(), file), text.size()) << windowsPath;
  EXPECT_EQ(fclose(file), 0) << windowsPath;
}

std::string TESTreadWindowsFile(const std::string& windowsPath) {
  FILE* file = PLATfopen(windowsPath.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot read " << windowsPath << ": " << strerror(errno);
    return std::string();
  }
  std::string text;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  fclose(file);
  return text;
}

int TESTrunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  // argv[0] is the program itself, and the null entry ends the list that _spawnv reads.
  argv.push_back(program.c_str());
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  // Both streams are flushed so this process's buffered output comes before the child's where they
  // share a terminal or file.
  fflush(stdout);
  fflush(stderr);
  return static_cast<int>(_spawnv(_P_WAIT, program.c_str(), argv.data()));
}

std::string TESTprogramPath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    // GetModuleFileNameA returns the buffer's size when the path was cut short and 0 on failure; a
    // 300-character path gives 260 at first, and the buffer doubles to 520.
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

void TESTcopyProgram(const std::string& utf8Path, const std::string& program) {
  if (TESTwindowsBuild) {
    // Windows' own paths, through the wide calls of the standard library.
    const std::filesystem::path copy = std::filesystem::u8path(utf8Path);
    std::error_code error;
    std::filesystem::create_directories(copy.parent_path(), error);
    ASSERT_FALSE(error) << utf8Path << ": " << error.message();
    // copy_file with default options fails when the copy already exists.
    std::filesystem::copy_file(std::filesystem::u8path(program), copy, error);
    ASSERT_FALSE(error) << utf8Path << ": " << error.message();
  } else {
    // Our layer's code page is UTF-8: its ANSI calls take the path as it is.
    const std::string directory = utf8Path.substr(0, utf8Path.find_last_of('\\'));
    // The search starts at 3 to pass the drive and its root backslash; levels are made in turn,
    // "Z:\a" and then "Z:\a\b", and the last pass, with end at npos, takes the whole directory.
    for (size_t end = directory.find('\\', 3);; end = directory.find('\\', end + 1)) {
      const std::string level = directory.substr(0, end);
      // _access with mode 0 only tests that the path exists, so a level already there is not made
      // again.
      if (_access(level.c_str(), 0) != 0) {
        ASSERT_EQ(_mkdir(level.c_str()), 0) << level;
      }
      if (end == std::string::npos) break;
    }
    // TRUE makes CopyFileA fail when the copy already exists, matching copy_file in the other
    // branch.
    ASSERT_TRUE(CopyFileA(program.c_str(), utf8Path.c_str(), TRUE)) << utf8Path;
  }
}

std::wstring TESTwideOfUtf8(const std::string& utf8) {
  std::wstring wide;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length: below 0x80 one byte, up to 0xDF two, up to 0xEF three,
    // beyond that four.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // Each continuation byte adds six bits; a sequence cut off at the end of the text keeps the
    // bits it has.
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    // With 16-bit WCHARs a point above U+FFFF becomes a surrogate pair, so U+10000 gives 0xD800
    // then 0xDC00; with 32-bit WCHARs it stays one unit.
    if (point > 0xFFFF && sizeof(WCHAR) == 2) {
      point -= 0x10000;
      wide += static_cast<WCHAR>(0xD800 + (point >> 10));
      wide += static_cast<WCHAR>(0xDC00 + (point & 0x3FF));
    } else {
      wide += static_cast<WCHAR>(point);
    }
  }
  return wide;
}

std::string TESTutf8OfWide(const std::wstring& wide) {
  std::string utf8;
  for (size_t i = 0; i < wide.size(); ++i) {
    unsigned point = static_cast<unsigned>(wide[i]);
    // Only a high surrogate followed by a low one is joined; any other surrogate falls through to
    // the three-byte branch as it stands.
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < wide.size() && static_cast<unsigned>(wide[i + 1]) >= 0xDC00 &&
        static_cast<unsigned>(wide[i + 1]) <= 0xDFFF) {
      // The inverse of the split above: 0xD800 followed by 0xDC00 gives 0x10000.
      point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<unsigned>(wide[i + 1]) - 0xDC00);
      ++i;
    }
    if (point < 0x80) {
      utf8 += static_cast<char>(point);
    } else if (point < 0x800) {
      utf8 += static_cast<char>(0xC0 | (point >> 6));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (point >> 12));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (point >> 18));
      utf8 += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return utf8;
}

bool TESTcodePageText(const std::string& utf8, std::string& text) {
  text.clear();
  const std::wstring wide = TESTwideOfUtf8(utf8);
  // Empty text needs no conversion and fits any code page.
  if (wide.empty()) return true;
  const int length = static_cast<int>(wide.size());
  // The first call, with no buffer, returns the byte count; the second fills text of exactly that
  // size.
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  text.assign(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &text[0], bytes, nullptr, nullptr);
  // Room for one unit more than the original: a longer result either fits and compares unequal, or
  // fails and leaves back empty, and in both cases the check below returns false.
  std::wstring back(wide.size() + 1, L'\0');
  int units = MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, &back[0], static_cast<int>(back.size()));
  back.resize(units > 0 ? static_cast<size_t>(units) : 0);
  // Only an exact round trip shows that the code page held every character; a substituted
  // character would come back different.
  if (back == wide) return true;
  text.clear();
  return false;
}

TESTprogramRun TESTcaptureChildRole(const char* role) {
  // The program's own path comes first as its argv[0], followed by the role's words.
  std::vector<std::string> words{TESTprogramPath()};
  for (const std::string& word : TESTchildRole(role)) words.push_back(word);
  return TESTcaptureProgram(TESTprogramPath(), words);
}
