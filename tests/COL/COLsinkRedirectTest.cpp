// A stream's descriptor pointed elsewhere while the sink writes to it: terminals
// (pseudo-terminals here; tests/COL/console.sh does the same on Wine's console), pipes and
// files in turn behind one descriptor number. Each write must reach what the descriptor
// leads to at the time, a terminal through the console's road and anything else as the
// bytes themselves. The console's road shows the process's text as characters, so a byte
// that starts no character of UTF-8 reaches a terminal as U+FFFD and a pipe as itself.
#include "COL/COLostream.h"
#include "COL/COLsink.h"
#include "platform/PLATwindows.h"
#include "tests/support/TESTchild.h"
#include "tests/support/TESTsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !TEST_WINDOWS_BUILD

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

const char Lone[] = "\xFF";
const char ShownLone[] = "\xEF\xBF\xBD";

// Somewhere a descriptor can lead: a pseudo-terminal (its slave is written, its master
// read), a pipe or a file. Read back whatever reached it.
class Place {
public:
  enum Kind { Terminal, Pipe, File };
  explicit Place(Kind kind) : m_Kind(kind) {
    if (kind == Terminal) {
      m_Read = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      EXPECT_GE(m_Read, 0) << strerror(errno);
      EXPECT_EQ(grantpt(m_Read), 0);
      EXPECT_EQ(unlockpt(m_Read), 0);
      m_Write = open(ptsname(m_Read), O_RDWR | O_NOCTTY | O_CLOEXEC);
      EXPECT_GE(m_Write, 0) << strerror(errno);
      // Bytes as they are written, without a carriage return put before a line feed.
      termios modes;
      tcgetattr(m_Write, &modes);
      cfmakeraw(&modes);
      tcsetattr(m_Write, TCSANOW, &modes);
      fcntl(m_Read, F_SETFL, O_NONBLOCK);
    } else if (kind == Pipe) {
      int ends[2];
      EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
      m_Read = ends[0];
      m_Write = ends[1];
      fcntl(m_Read, F_SETFL, O_NONBLOCK);
    } else {
      char name[] = "/tmp/COLsinkRedirectXXXXXX";
      m_Write = mkostemp(name, O_CLOEXEC);
      EXPECT_GE(m_Write, 0) << strerror(errno);
      m_Read = open(name, O_RDONLY | O_CLOEXEC);
      unlink(name);
    }
  }
  ~Place() {
    close(m_Read);
    close(m_Write);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  int descriptor() const { return m_Write; }
  bool isTerminal() const { return m_Kind == Terminal; }
  const char* name() const { return m_Kind == Terminal ? "terminal" : m_Kind == Pipe ? "pipe" : "file"; }
  // What the place shows for a lone byte 0xFF followed by a text of ASCII.
  std::string shows(const std::string& text) const { return (isTerminal() ? ShownLone : Lone) + text; }

  // What reached the place and was not read yet. A terminal hands its bytes on a moment
  // after they were written: this waits for the length expected, and a little longer for
  // any byte beyond it.
  std::string received(size_t expected) const {
    std::string got;
    char buffer[4096];
    for (int waited = 0; waited < 5000;) {
      pollfd ready{m_Read, POLLIN, 0};
      const int wait = got.size() < expected ? 100 : 50;
      if (poll(&ready, 1, wait) <= 0) {
        if (got.size() >= expected) break;
        waited += wait;
        continue;
      }
      const ssize_t n = read(m_Read, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

private:
  Kind m_Kind;
  int m_Read = -1;
  int m_Write = -1;
};

TEST(COLsinkFileHandle, EachWriteGoesWhereTheDescriptorLeadsThenByItsRoad) {
  // The sink asked once, when it was made, whether its stream led to a console: made on a
  // terminal it sent everything later to the console's call, which the pipe refused and
  // the text was lost; made on a pipe it wrote the bytes unchanged to every terminal.
  // Terminal to terminal and pipe to pipe keep the descriptor number and the kind, so
  // each write must reach the place of its own step, not the one before.
  // Reopened, the stream keeps its FILE and gets the descriptor of the name it is given.
  struct Case {
    const char* why;
    std::vector<Place::Kind> places;  // the first is where the descriptor leads when the sink is made
    bool reopened;                    // by freopen, else by _dup2 onto the descriptor
  } cases[] = {
      {"made on a terminal",
       {Place::Terminal, Place::Terminal, Place::Pipe, Place::Pipe, Place::Terminal, Place::File},
       false},
      {"made on a pipe", {Place::Pipe, Place::Terminal, Place::File, Place::Terminal, Place::Pipe}, false},
      {"made on a terminal, then reopened", {Place::Terminal, Place::Pipe, Place::Terminal, Place::File}, true},
  };
  for (const Case& c : cases) {
    std::vector<Place*> places;
    for (Place::Kind kind : c.places) places.push_back(new Place(kind));
    const int descriptor = _dup(places[0]->descriptor());
    ASSERT_GE(descriptor, 0);
    FILE* stream = _fdopen(descriptor, "w");
    ASSERT_NE(stream, nullptr);
    {
      COLsinkFileHandle sink(stream);
      for (size_t step = 0; step < places.size(); ++step) {
        // The program flushes the stream before it points the descriptor elsewhere.
        sink.flush();
        if (c.reopened) {
          const std::string name = "/proc/self/fd/" + std::to_string(places[step]->descriptor());
          ASSERT_EQ(freopen(name.c_str(), "w", stream), stream) << strerror(errno);
        } else {
          ASSERT_EQ(_dup2(places[step]->descriptor(), descriptor), 0);
        }
        const std::string text = Lone + ("step" + std::to_string(step));
        sink.write(text.data(), static_cast<unsigned>(text.size()));
      }
      sink.flush();
    }
    for (size_t step = 0; step < places.size(); ++step) {
      const std::string expected = places[step]->shows("step" + std::to_string(step));
      EXPECT_EQ(places[step]->received(expected.size()), expected)
          << c.why << ": step " << step << ", a " << places[step]->name();
    }
    fclose(stream);
    for (Place* place : places) delete place;
  }
}

// Writes through the three standard streams, points descriptors 1 and 2 at descriptor 3,
// writes again, points them back where they led at the start and writes once more.
TEST_CHILD_ROLE(PointsTheStandardStreamsElsewhereAndBack) {
  auto writeAll = [](const char* tag) {
    COLstandardOutput << Lone << "out" << tag << flush;
    COLstandardError << Lone << "err" << tag << flush;
    COLstandardOutput2 << Lone << "two" << tag << flush;
  };
  writeAll("1");
  const int output = _dup(1), error = _dup(2);
  if (output < 0 || error < 0 || _dup2(3, 1) != 0 || _dup2(3, 2) != 0) return 3;
  writeAll("2");
  if (_dup2(output, 1) != 0 || _dup2(error, 2) != 0) return 4;
  writeAll("3");
  return 0;
}

TEST(COLstandardStreams, FollowDescriptorsOneAndTwoWhereverTheyArePointed) {
  // The process-wide streams are made before main, on whatever the program starts with;
  // the child starts with 1 and 2 on the first place and 3 on the second.
  struct Case {
    Place::Kind start;
    Place::Kind then;
  } cases[] = {{Place::Terminal, Place::Pipe}, {Place::Pipe, Place::Terminal}, {Place::Terminal, Place::File}};
  for (const Case& c : cases) {
    Place start(c.start), then(c.then);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, start.descriptor(), 1);
    posix_spawn_file_actions_adddup2(&actions, start.descriptor(), 2);
    posix_spawn_file_actions_adddup2(&actions, then.descriptor(), 3);
    const std::string program = TESTprogramPath().substr(2);
    std::string path = program;
    for (char& ch : path)
      if (ch == '\\') ch = '/';
    std::vector<std::string> words{path};
    for (const std::string& word : TESTchildRole("PointsTheStandardStreamsElsewhereAndBack")) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string atStart = start.shows("out1") + start.shows("err1") + start.shows("two1") +
                                start.shows("out3") + start.shows("err3") + start.shows("two3");
    const std::string atThen = then.shows("out2") + then.shows("err2") + then.shows("two2");
    EXPECT_EQ(start.received(atStart.size()), atStart) << "from a " << start.name() << " to a " << then.name();
    EXPECT_EQ(then.received(atThen.size()), atThen) << "from a " << start.name() << " to a " << then.name();
  }
}

}  // namespace

#endif
