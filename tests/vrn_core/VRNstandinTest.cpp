// The vrn_core stand-in: its engine, tables and conversions must mean something, its
// injections and journal must be exact, and a LEGerror made elsewhere must be accepted
// as an error handle, since the bridge's tests rest on all of that.
#include "LEG/LEGerror.h"
#include "contracts/VRNlibraryContract.h"
#include "standins/vrn_core/VRNstandinControl.h"
#include "tests/support/TESTsupport.h"
#include "tests/support/TESTvrnEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
// null text shows as "<null>" in the comparison that follows.
std::string description_of(VRNresult error) {
  const char* text = nullptr;
  EXPECT_EQ(nullptr, VRNerrorGetDescription(error, &text));
  return text ? text : "<null>";
}

// Like description_of, for one parameter looked up by key; a key the error lacks is expected to
// read as the empty text.
std::string parameter_of(VRNresult error, const char* key) {
  const char* text = nullptr;
  EXPECT_EQ(nullptr, VRNerrorGetParameter(error, key, &text));
  return text ? text : "<null>";
}

// Takes the error's one reference back; the text of its description first.
std::string take_error(VRNresult error) {
  // Success and the all-ones result hold no object, so nothing is released; the labels let a table
  // of expected descriptions name them.
  if (error == nullptr) return "<success>";
  if (VRNisUnhandledError(error)) return "<all-ones>";
  // Read before the release, while this function still holds the error's reference.
  std::string text = description_of(error);
  EXPECT_EQ(nullptr, VRNerrorRelease(error));
  return text;
}

class StandinTest : public TESTvrnEngineTest {
protected:
  void TearDown() override {
    // The table is released before the engine, and the live counts are read only after both, so a
    // handle a test left behind shows as a count above zero.
    EXPECT_EQ(nullptr, VRNtableRelease(table));
    EXPECT_EQ(nullptr, VRNengineRelease(engine));
    EXPECT_EQ(0, VRNstandinLiveCount("engine"));
    EXPECT_EQ(0, VRNstandinLiveCount("table"));
    expectNoErrorOrTextLeft();
  }
  // The dump buffer goes back through VRNtableFreeBuffer, which is expected to set the caller's
  // pointer to null.
  std::string dump() {
    char* buffer = nullptr;
    EXPECT_EQ(nullptr, VRNtableDump(table, &buffer));
    std::string text = buffer ? buffer : "";
    EXPECT_EQ(nullptr, VRNtableFreeBuffer(&buffer));
    EXPECT_EQ(nullptr, buffer);
    return text;
  }
};

// Three segments, each ended by \r; PID.2 is empty, PID.3 holds two repeats, and PID.11 holds
// escape sequences that the parse test expects to read as A|B^C.
const char* const kAdt = "MSH|^~\\&|SEND|FAC|RECV|RFAC|20260101||ADT^A01|42|P|2.5\r"
                         "EVN|A01\r"
                         "PID|1||7^^^H~8^^^X||Doe^Jane||19800101|F|||A\\F\\B\\S\\C\r";

TEST_F(StandinTest, LoadsTheDefinitionFile) {
  int64_t value = -1;
  // Each getter is called through a pointer beside its expected value and a label, so a failure
  // names the getter.
  struct Row { VRNresult (*get)(VRNhandle, int64_t*); int64_t expected; const char* what; };
  const Row rows[] = {
      {VRNengineGetMajorVersion, 3, "major"},     {VRNengineGetMinorVersion, 7, "minor"},
      {VRNengineGetBuildNumber, 1021, "build"},   {VRNengineCountOfMessage, 3, "messages"},
      {VRNengineCountOfConfig, 3, "configs"},     {VRNengineGetAckMessageIndex, 2, "ack"},
      {VRNengineGetIgnoreMessageIndex, 1, "ignore"}, {VRNengineGetCurrentConfig, 0, "current"},
  };
  for (const Row& row : rows) {
    // ASSERT stops at the first failing call, since value would otherwise carry a stale number
    // into the checks after it.
    ASSERT_EQ(nullptr, row.get(engine, &value)) << row.what;
    EXPECT_EQ(row.expected, value) << row.what;
  }
  const char* name = nullptr;
  ASSERT_EQ(nullptr, VRNengineMessageName(engine, 1, &name));
  EXPECT_STREQ("ORU_R01", name);
  ASSERT_EQ(nullptr, VRNengineConfigName(engine, 2, &name));
  EXPECT_STREQ("alternate", name);
  VRNhandle message = nullptr;
  // Message 0 is the one kAdt parses to in the parse test; its second identifier must be A01.
  ASSERT_EQ(nullptr, VRNengineGetMessage(engine, 0, &message));
  ASSERT_EQ(nullptr, VRNmessageGetCountOfIdentifier(message, &value));
  EXPECT_EQ(2, value);
  ASSERT_EQ(nullptr, VRNmessageGetIdentValue(message, 1, &name));
  EXPECT_STREQ("A01", name);
}

TEST_F(StandinTest, RefusesWhatItCannotDo) {
  struct Row { const char* what; VRNresult result; std::string description; };
  const char* text = nullptr;
  int64_t index = 0;
  VRNhandle other = nullptr;
  // A second engine that never loads, so the missing-file row leaves the fixture's engine loaded
  // for the rows after it.
  ASSERT_EQ(nullptr, VRNengineCreate(&other));
  // Each call runs as the vector is built, in this order; the loop below compares each result and
  // releases it.
  std::vector<Row> rows = {
      {"missing file", VRNengineLoad(other, "no such definition file"), "Unable to open the engine definition file"},
      {"index -1", VRNengineSetCurrentConfig(engine, -1), "Configuration index out of range"},
      {"message 3", VRNengineMessageName(engine, 3, &text), "Message index out of range"},
      {"no MSH", VRNengineParseMessageA(engine, "PID|1\r", &index, table), "Message does not begin with an MSH segment"},
      {"unknown type", VRNengineParseMessageA(engine, "MSH|^~\\&|||||||ZZZ^Z99\r", &index, table),
       "No message definition matches the message type"},
      {"not XML", VRNengineTranslateHl7StandardXmlToMessage(engine, "<a><b>", &text), "Not a message in XML form"},
      {"reserved", VRNengineTransformMessage(engine, kAdt, 0, 1, &text, &index, 1), "The reserved argument must be 0"},
  };
  for (Row& row : rows) EXPECT_EQ(row.description, take_error(row.result)) << row.what;
  EXPECT_EQ(nullptr, VRNengineRelease(other));

  // Made again because the row above was already released; the parameter must be read before
  // take_error gives the error back.
  VRNresult error = VRNengineSetCurrentConfig(engine, -1);
  EXPECT_EQ("-1", parameter_of(error, "Index"));  // the value as vrn_core received it
  take_error(error);
}

TEST_F(StandinTest, ParsesIntoTablesAndGeneratesTheSameText) {
  int64_t index = -1;
  ASSERT_EQ(nullptr, VRNengineParseMessageA(engine, kAdt, &index, table));
  // Index 0 is the message definition that matched, and the table is named after it, ADT_A01.
  EXPECT_EQ(0, index);
  const char* name = nullptr;
  ASSERT_EQ(nullptr, VRNtableName(table, &name));
  EXPECT_STREQ("ADT_A01", name);
  int64_t rows = 0;
  ASSERT_EQ(nullptr, VRNtableCountOfRow(table, &rows));
  // One row for each of kAdt's three segments.
  EXPECT_EQ(3, rows);
  std::string text = dump();
  // Repeats are rows, components sub-tables, an empty field a null cell, escapes decoded.
  EXPECT_NE(std::string::npos, text.find("      PID.3[1]:\n        PID.3\n          PID.3.1[0] = \"8\"\n")) << text;
  EXPECT_NE(std::string::npos, text.find("      PID.2[0] null\n")) << text;
  EXPECT_NE(std::string::npos, text.find("      PID.11[0] = \"A|B^C\"\n")) << text;

  const char* generated = nullptr;
  // Generating from the parsed table must give back exactly the parsed text, with the escapes
  // encoded again and the empty fields kept.
  ASSERT_EQ(nullptr, VRNengineGenerateMessage(engine, &generated, 0, table));
  EXPECT_STREQ(kAdt, generated);
}

TEST_F(StandinTest, TransformsBetweenConfigurations) {
  const char* out = nullptr;
  int64_t second = -1;
  // From configuration 0 to 2 ("alternate" in the load test); the expected text has the same
  // fields under other delimiters, and second reports message index 0.
  ASSERT_EQ(nullptr, VRNengineTransformMessage(engine, kAdt, 0, 2, &out, &second, 0));
  EXPECT_EQ(0, second);
  EXPECT_STREQ("MSH|:*/%|SEND|FAC|RECV|RFAC|20260101||ADT:A01|42|P|2.5\r"
               "EVN|A01\r"
               "PID|1||7:::H*8:::X||Doe:Jane||19800101|F|||A/F/B^C\r",
               out);
}

TEST_F(StandinTest, AcknowledgesPrintsAndTranslates) {
  const char* out = nullptr;
  // The acknowledgement swaps the sending and receiving fields, keeps the control ID 42, and
  // answers AA with it in MSA.
  ASSERT_EQ(nullptr, VRNengineGenerateAckFromMessage(engine, kAdt, &out));
  EXPECT_STREQ("MSH|^~\\&|RECV|RFAC|SEND|FAC|||ACK^A01|42|P|2.5\rMSA|AA|42\r", out);

  // Each \r becomes the given line end, and the unprintable byte is written out as the four
  // characters \x01.
  ASSERT_EQ(nullptr, VRNengineMakePrintable(engine, "MSH|^~\\&\rPID|\x01\r", "\r\n", &out));
  EXPECT_STREQ("MSH|^~\\&\r\nPID|\\x01\r\n", out);

  ASSERT_EQ(nullptr, VRNengineTranslateMessageToHl7StandardXml(engine, kAdt, &out));
  std::string xml = out;
  // The XML must open with the message element and nest segment, field and component; translating
  // it back must give kAdt exactly.
  EXPECT_EQ(0u, xml.find("<ADT_A01><MSH><MSH.3><MSH.3.1>SEND</MSH.3.1></MSH.3>")) << xml;
  ASSERT_EQ(nullptr, VRNengineTranslateHl7StandardXmlToMessage(engine, xml.c_str(), &out));
  EXPECT_STREQ(kAdt, out);
}

TEST_F(StandinTest, RejectsBadSegmentsOnlyWhenAsked) {
  // The second segment's name is in lower case: accepted by default, refused once the flag is set,
  // with that name as the Detail parameter.
  const char* bad = "MSH|^~\\&|||||||ADT^A01\rpid|1\r";
  int64_t index = -1;
  EXPECT_EQ(nullptr, VRNengineParseMessageA(engine, bad, &index, table));
  ASSERT_EQ(nullptr, VRNengineSetRejectBadSegmentGrammarFlag(engine, 1));
  VRNresult error = VRNengineParseMessageA(engine, bad, &index, table);
  EXPECT_EQ("pid", parameter_of(error, "Detail"));
  EXPECT_EQ("Bad segment grammar", take_error(error));
}

TEST_F(StandinTest, ShapesAnEmptyMessageTable) {
  // Index 2 is the ack message by the load test, and its empty table holds one MSH and one MSA
  // segment.
  ASSERT_EQ(nullptr, VRNengineCreateEmptyMessageTable(engine, 2, table));
  EXPECT_EQ("ACK\n  Segment[0]:\n    MSH\n  Segment[1]:\n    MSA\n", dump());
}

TEST_F(StandinTest, InjectsOneFailureAndJournalsTheArguments) {
  // An existing function can be armed and an unknown name is refused; after the reset only the
  // second arming is in force, so exactly one call fails, as the last check of this block shows.
  ASSERT_TRUE(VRNstandinFailNext("VRNengineSetCurrentConfig", "Described", "Key", "Value"));
  ASSERT_FALSE(VRNstandinFailNext("VRNnoSuchFunction", "x", nullptr, nullptr));
  VRNstandinReset();
  ASSERT_TRUE(VRNstandinFailNext("VRNengineSetCurrentConfig", "Described", "Key", "Value"));
  // The injected error carries the given description, one Key/Value parameter and a single
  // reference, which take_error gives back.
  VRNresult error = VRNengineSetCurrentConfig(engine, 1);
  int count = -1;
  ASSERT_EQ(nullptr, VRNerrorGetCountOfParameter(error, &count));
  EXPECT_EQ(1, count);
  const char* key = nullptr;
  ASSERT_EQ(nullptr, VRNerrorGetKey(error, 0, &key));
  EXPECT_STREQ("Key", key);
  EXPECT_EQ("Value", parameter_of(error, "Key"));
  // A key the error does not hold reads as the empty text rather than as a failure.
  EXPECT_EQ("", parameter_of(error, "Other"));
  EXPECT_EQ(1, VRNstandinReferenceCount(error));
  EXPECT_EQ("Described", take_error(error));
  EXPECT_EQ(nullptr, VRNengineSetCurrentConfig(engine, 1));  // one call only

  // An unhandled injection makes the call return the all-ones result, which has no object to
  // release.
  ASSERT_TRUE(VRNstandinFailNextUnhandled("VRNwideCharToMultiByte"));
  char* text = nullptr;
  const VRNunit a[] = {'a'};
  EXPECT_TRUE(VRNisUnhandledError(VRNwideCharToMultiByte(a, 1, &text)));

  // Two calls since the reset: the one that failed by injection and the one that succeeded.
  EXPECT_EQ(2, VRNstandinCallCount("VRNengineSetCurrentConfig"));
  std::string journal = VRNstandinJournal();
  std::string first = journal.substr(0, journal.find('\n'));
  EXPECT_EQ(0u, first.find("VRNengineSetCurrentConfig ")) << journal;
  // The first journal line names the function and ends with its argument 1: the last " 1" starts
  // two characters before the end.
  EXPECT_EQ(first.size() - 2, first.rfind(" 1")) << journal;
  ASSERT_EQ(nullptr, VRNengineMakePrintable(engine, "x", "\r\n", &key));
  journal = VRNstandinJournal();
  // Texts are journalled quoted and escaped, so the line-end argument shows as backslash
  // sequences.
  EXPECT_NE(std::string::npos, journal.find(" \"x\" \"\\r\\n\"")) << journal;
}

TEST_F(StandinTest, AcceptsALEGerrorMadeElsewhere) {
  LEGerror* own = new LEGerror(COLstring("Made by the bridge"), static_cast<int>(0x80000100));
  // The add_ref gives the new error the one reference a caller would own before it is used as a
  // handle.
  own->add_ref();
  VRNhandle handle = own;
  int count = -1;
  ASSERT_EQ(nullptr, VRNerrorGetCountOfParameter(handle, &count));
  EXPECT_EQ(0, count);
  // Through the generic reference calls the count goes to 2 and back to 1, leaving take_error the
  // last release.
  ASSERT_EQ(nullptr, VRNreferenceAddRef(handle));
  EXPECT_EQ(2, VRNstandinReferenceCount(handle));
  ASSERT_EQ(nullptr, VRNreferenceRelease(handle));
  EXPECT_EQ("Made by the bridge", take_error(handle));  // the last release deletes it
}

TEST_F(StandinTest, ConvertsTextStrictly) {
  struct Row {
    const char* what;
    std::vector<VRNunit> wide;
    const char* utf8;  // null: the conversion fails
  };
  const Row rows[] = {
      {"empty", {}, ""},
      {"ASCII", {'H', 'L', '7'}, "HL7"},
      {"e-acute euro", {0xE9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
      {"grinning face", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"lone high surrogate", {'a', 0xD83D}, nullptr},
      {"lone low surrogate", {0xDE00, 'a'}, nullptr},
      // Runs of ASCII longer than eight, with what is not ASCII inside, at and after them.
      {"ASCII runs around a non-ASCII unit", {'0', '1', '2', '3', '4', '5', '6', 0xE9, '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'},
       "0123456\xC3\xA9" "89abcdefghi"},
      {"a surrogate pair right after eight ASCII units", {'0', '1', '2', '3', '4', '5', '6', '7', 0xD83D, 0xDE00}, "01234567\xF0\x9F\x98\x80"},
      {"a lone surrogate after a long run", {'0', '1', '2', '3', '4', '5', '6', '7', '8', 0xDE00}, nullptr},
  };
  for (const Row& row : rows) {
    char* text = nullptr;
    // Rows with a null utf8 must fail with the UTF-16 message; every other row must convert and
    // then round-trip.
    VRNresult error = VRNwideCharToMultiByte(row.wide.data(), int64_t(row.wide.size()), &text);
    if (row.utf8 == nullptr) {
      EXPECT_EQ("Text is not valid UTF-16", take_error(error)) << row.what;
      continue;
    }
    ASSERT_EQ(nullptr, error) << row.what;
    EXPECT_STREQ(row.utf8, text) << row.what;
    VRNunit* back = nullptr;
    // Back to UTF-16 from the result, with its length measured by strlen.
    ASSERT_EQ(nullptr, VRNmultiByteToWideChar(text, int64_t(std::strlen(text)), &back)) << row.what;
    EXPECT_EQ(row.wide, std::vector<VRNunit>(back, back + row.wide.size())) << row.what;
    // The wide result must have a zero unit just after the last converted one.
    EXPECT_EQ(0, back[row.wide.size()]) << row.what;
    // While both results are held, each kind has exactly one live object; freeing both before the
    // next row keeps these counts at 1.
    EXPECT_EQ(1, VRNstandinLiveCount("wide"));
    EXPECT_EQ(1, VRNstandinLiveCount("multibyte"));
    EXPECT_EQ(nullptr, VRNwideCharFree(back));
    EXPECT_EQ(nullptr, VRNmultiByteFree(text));
  }
  // Each of these texts must be refused as UTF-8; two of them put the bad bytes after ASCII runs
  // of eight or more.
  const char* const invalid[] = {"\xE9t\xE9", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82",
                                 "012345678\xE2\x82", "01234567\xFF" "89abcdef"};
  for (const char* text : invalid) {
    VRNunit* wide = nullptr;
    EXPECT_EQ("Text is not valid UTF-8", take_error(VRNmultiByteToWideChar(text, int64_t(std::strlen(text)), &wide)))
        << text;
  }
}

// Globals, because the callback is a plain function; the user pointer given with it must be
// &g_lines.
std::vector<std::string> g_lines;
std::vector<std::thread::id> g_threads;
void record_line(void* user, const char* line) {
  EXPECT_EQ(&g_lines, user);
  g_lines.push_back(line);
  g_threads.push_back(std::this_thread::get_id());
}

TEST_F(StandinTest, LogsOnTheCallerAndOnAWorkerUntilTheCallbackGoes) {
  g_lines.clear();
  g_threads.clear();
  ASSERT_EQ(nullptr, VRNengineSetLogCallBackPerEngine(engine, &g_lines, record_line));
  // Loading again while the callback is set gives the first recorded line.
  ASSERT_EQ(nullptr, VRNengineLoad(engine, TESTvrnDefinitionFile().c_str()));
  VRNstandinLog(engine, "here");
  VRNstandinLogFromWorker(engine, "there");
  // With the callback removed the next log line is not delivered, so exactly three lines are
  // recorded.
  ASSERT_EQ(nullptr, VRNengineSetLogCallBackPerEngine(engine, nullptr, nullptr));
  VRNstandinLog(engine, "never");
  ASSERT_EQ(3u, g_lines.size());
  EXPECT_EQ(0u, g_lines[0].find("Loaded 3 messages and 3 configurations from ")) << g_lines[0];
  EXPECT_EQ("here", g_lines[1]);
  EXPECT_EQ("there", g_lines[2]);
  // The caller's line arrives on this thread and the worker's on another.
  EXPECT_EQ(std::this_thread::get_id(), g_threads[1]);
  EXPECT_NE(std::this_thread::get_id(), g_threads[2]);
}

// An engine or date-time handle is checked before use, as the library's are: once the last reference
// is gone, every call with it, a release included, is an error and touches nothing. A call
// in progress keeps the engine alive: a listener that releases it from inside a line
// (the engine's last reference) still finds it usable until the line has ended.
void release_inside(void* engine, const char*) {
  VRNhandle handle = static_cast<VRNhandle>(engine);
  // This runs on the worker while the engine is still delivering the line, so the getter just
  // below must succeed.
  EXPECT_EQ(nullptr, VRNengineRelease(handle));
  int64_t major = -1;
  EXPECT_EQ(nullptr, VRNengineGetMajorVersion(handle, &major)) << "released under the line that delivers it";
}

TEST_F(StandinTest, AnEngineHandleIsCheckedAndACallKeepsItsEngineAlive) {
  VRNhandle gone = nullptr;
  // Created and released at once, so only the fixture's engine is live, and every call on gone, a
  // release included, must fail.
  ASSERT_EQ(nullptr, VRNengineCreate(&gone));
  ASSERT_EQ(nullptr, VRNengineRelease(gone));
  EXPECT_EQ(1, VRNstandinLiveCount("engine"));
  int64_t value = 0;
  const char* text = nullptr;
  EXPECT_EQ("Not an engine", take_error(VRNengineGetMajorVersion(gone, &value)));
  EXPECT_EQ("Not an engine", take_error(VRNengineMakePrintable(gone, "x", "\r\n", &text)));
  EXPECT_EQ("Not an engine", take_error(VRNengineAddRef(gone)));
  EXPECT_EQ("Not an engine", take_error(VRNengineRelease(gone)));
  // Logging to a released engine must be dropped without effect.
  VRNstandinLog(gone, "nobody hears this");

  VRNhandle inside = nullptr;
  ASSERT_EQ(nullptr, VRNengineCreate(&inside));
  // The engine is its own user pointer, so the callback can release it; that release drops its
  // only reference.
  ASSERT_EQ(nullptr, VRNengineSetLogCallBackPerEngine(inside, inside, release_inside));
  VRNstandinLogFromWorker(inside, "release me");
  // Once the worker's line has ended the released engine is gone, leaving only the fixture's.
  EXPECT_EQ(1, VRNstandinLiveCount("engine")) << "gone once the line ended";
  EXPECT_EQ("Not an engine", take_error(VRNengineGetMajorVersion(inside, &value)));

  VRNhandle date = nullptr;
  // A date-time handle follows the same rule, and none stays live after its release.
  ASSERT_EQ(nullptr, VRNdateTimeCreate(&date));
  ASSERT_EQ(nullptr, VRNdateTimeRelease(date));
  double day = 0;
  EXPECT_EQ("Not a date-time", take_error(VRNdateTimeGetDATE(date, &day)));
  EXPECT_EQ("Not a date-time", take_error(VRNdateTimeRelease(date)));
  EXPECT_EQ(0, VRNstandinLiveCount("datetime"));
}

// A table handle is checked as an engine's is: a released table, and a sub-table of one
// (a sub-table lives as long as its parent), take the error road on every kind of call.
TEST_F(StandinTest, ATableHandleIsCheckedAndASubTableLivesWithItsParent) {
  VRNhandle gone = nullptr;
  ASSERT_EQ(nullptr, VRNtableCreate(&gone));
  int64_t index = -1;
  // The table to be released is filled first, so that it has sub-tables to take.
  ASSERT_EQ(nullptr, VRNengineParseMessageA(engine, kAdt, &index, gone));
  VRNhandle segment = nullptr;
  ASSERT_EQ(nullptr, VRNtableSubTable(gone, 0, 2, &segment));  // PID
  VRNhandle components = nullptr;
  // Components inside the segment; reading their row count shows they work while the parent lives.
  ASSERT_EQ(nullptr, VRNtableSubTable(segment, 2, 1, &components));
  int64_t rows = 0;
  ASSERT_EQ(nullptr, VRNtableCountOfRow(components, &rows));
  // This reference keeps the parent alive after the parent's own handle is released.
  ASSERT_EQ(nullptr, VRNtableAddRef(segment));  // a reference on a sub-table is its parent's
  ASSERT_EQ(nullptr, VRNtableRelease(gone));
  ASSERT_EQ(nullptr, VRNtableCountOfRow(components, &rows)) << "the parent still has a reference";
  // Dropping the segment's reference removes the parent's last one, and with it all three handles.
  ASSERT_EQ(nullptr, VRNtableRelease(segment));
  // Every kind of call, including AddRef and Release, must fail on each of the three handles.
  for (VRNhandle table : {gone, segment, components}) {
    SCOPED_TRACE(table == gone ? "the table" : table == segment ? "its segment" : "a field's components");
    const char* text = nullptr;
    int32_t type = 0;
    EXPECT_EQ("Not a table", take_error(VRNtableCountOfRow(table, &rows)));
    EXPECT_EQ("Not a table", take_error(VRNtableName(table, &text)));
    EXPECT_EQ("Not a table", take_error(VRNtableColumnType(table, 0, &type)));
    EXPECT_EQ("Not a table", take_error(VRNtableGetStringA(table, 0, 0, &text)));
    EXPECT_EQ("Not a table", take_error(VRNtableSetInteger(table, 0, 0, 1)));
    EXPECT_EQ("Not a table", take_error(VRNengineGenerateMessage(engine, &text, 0, table)));
    EXPECT_EQ("Not a table", take_error(VRNtableAddRef(table)));
    EXPECT_EQ("Not a table", take_error(VRNtableRelease(table)));
  }
}

// The DATE type's rule on both sides of day 0: the whole part toward zero is the day, the
// fraction's absolute value the time of day. Setting the second fraction keeps the day and
// the whole seconds, and the formatted value reads the same day and time.
TEST_F(StandinTest, SetsTheSecondFractionByTheDateTypesRuleOnBothSidesOfDayZero) {
  // One second as a fraction of a day.
  const double second = 1.0 / 86400.0;
  struct Row {
    const char* why;
    double date;
    double fraction;
    double after;
    const char* formatted;
  };
  // Take the first row: -1.75 has whole part -1, one day before 1899-12-30, and a fraction of
  // 0.75, which is 18:00. The second fraction is added away from zero, so the value grows more
  // negative. A value that already ends in half a second, set to 0.5 again, stays unchanged.
  const Row rows[] = {
      {"before day 0, the time counts forwards", -1.75, 0.25, -1.75 - 0.25 * second, "1899-12-29 18:00:00"},
      {"inside day -1 of the type: day 0", -0.25, 0.5, -0.25 - 0.5 * second, "1899-12-30 06:00:00"},
      {"midnight before day 0", -1.0, 0.25, -1.0 - 0.25 * second, "1899-12-29 00:00:00"},
      {"day 0", 0.5, 0.75, 0.5 + 0.75 * second, "1899-12-30 12:00:00"},
      {"an ordinary day", 45292.5, 0.25, 45292.5 + 0.25 * second, "2024-01-01 12:00:00"},
      {"its last second", 45292 + 86399.5 * second, 0.25, 45292 + 86399.25 * second, "2024-01-01 23:59:59"},
      {"the last second before day 0", -2 - 86399.5 * second, 0.5, -2 - 86399.5 * second, "1899-12-28 23:59:59"},
      {"a hair under midnight is midnight", 1 - 1e-7 * second, 0.25, 1 + 0.25 * second, "1899-12-31 00:00:00"},
      {"and before day 0 it is the next day's", -1 - (86400 - 1e-7) * second, 0.25, -0.25 * second,
       "1899-12-30 00:00:00"},
  };
  VRNhandle dateTime = nullptr;
  ASSERT_EQ(nullptr, VRNdateTimeCreate(&dateTime));
  for (const Row& row : rows) {
    // Each row sets its own value on the one handle, so no row depends on the one before.
    ASSERT_EQ(nullptr, VRNdateTimeSetDATE(dateTime, row.date));
    const char* text = nullptr;
    ASSERT_EQ(nullptr, VRNdateTimeFormat(dateTime, "yyyy-MM-dd HH:mm:ss", &text)) << row.why;
    EXPECT_STREQ(row.formatted, text) << row.why << ": as set";
    ASSERT_EQ(nullptr, VRNdateTimeSetSecondFraction(dateTime, row.fraction)) << row.why;
    double after = 0;
    ASSERT_EQ(nullptr, VRNdateTimeGetDATE(dateTime, &after));
    // 1e-10 of a day is under ten microseconds, far finer than the quarter and half seconds the
    // rows set.
    EXPECT_NEAR(row.after, after, 1e-10) << row.why;
    ASSERT_EQ(nullptr, VRNdateTimeFormat(dateTime, "yyyy-MM-dd HH:mm:ss", &text)) << row.why;
    // The fraction must not change what the format shows, even when it is set within the last
    // second of a day.
    EXPECT_STREQ(row.formatted, text) << row.why << ": with the fraction";
  }
  EXPECT_EQ(nullptr, VRNdateTimeRelease(dateTime));
}

}  // namespace
