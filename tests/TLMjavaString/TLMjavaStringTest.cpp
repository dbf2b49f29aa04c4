// The two conversions of Java strings, through the fake JNI environment: what reaches Java
// and what comes back, U+FFFD and the rest dropped on bad input, the characters given back
// exactly once, and the refusals (no characters lent, a string too long for its room).
#include "plugin_bridge/TLMjavaString.h"

#include "COL/COLerror.h"
#include "JNI/JNIimplement.h"
#include "tests/support/TESTfakeJni.h"
#include "tests/support/TESTsupport.h"

#include <string>
#include <vector>

namespace {

// Compared with Fake.violations(), so a row passes only if the fake recorded no breach of the JNI
// rules it checks.
const std::vector<std::string> NoViolations;

TEST(TLMjavaString, FromUtf8MakesTheJavaStringEndingInUFFFDAtTheFirstBadSequence) {
  struct Row {
    const char* why;
    const char* text;
    std::u16string java;
  } Rows[] = {
      {"empty", "", u""},
      {"a null text", nullptr, u""},
      {"one, two and four bytes", "A\xC3\xA9\xF0\x9F\x98\x80", u"A\u00E9\U0001F600"},
      {"FF after ab; what follows is lost", "ab\xFF" "cd\xC3\xA9", u"ab\uFFFD"},
      {"ends inside a sequence", "\xE2\x82", u"\uFFFD"},
      {"an encoded surrogate", "x\xED\xA0\x80y", u"x\uFFFD"},
      {"overlong NUL", "\xC0\x80", u"\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"a long ASCII text with a bad byte late", "0123456789abcdefghij\x80!", u"0123456789abcdefghij\uFFFD"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.why);
    // A fresh fake for every row, so the call counts below start at zero.
    TESTfakeJni Fake;
    jstring Made = TLMjavaStringFromUtf8(Fake.env(), R.text);
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Fake.textOf(Made), R.java);
    // Exactly one NewString call, even for the empty and the null rows.
    EXPECT_EQ(Fake.calls("NewString"), 1);
    EXPECT_EQ(Fake.calls("NewStringUTF"), 0) << "never JNI's modified UTF-8";
    EXPECT_EQ(Fake.violations(), NoViolations);
  }
}

// Each row gives Java UTF-16 and the UTF-8 expected. A lone surrogate, high or low, ends the
// output with EF BF BD, the UTF-8 of U+FFFD, and nothing after it is kept. The last row puts out
// three bytes for each of five units, fifteen bytes in all.
TEST(TLMjavaString, ToUtf8GivesTheBytesAndTheCharactersBackOnce) {
  struct Row {
    const char* why;
    std::u16string java;
    std::string utf8;
  } Rows[] = {
      {"empty", u"", ""},
      {"one to four bytes", u"A\u00E9\u20AC\U0001F600", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"U+0000 stays a zero byte inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"a lone high surrogate last", u"ab\xD83D", "ab\xEF\xBF\xBD"},
      {"a lone low surrogate; what follows is lost", u"a\xDE00" u"bc", "a\xEF\xBF\xBD"},
      {"a high surrogate before no low one", u"\xD83D" u"x", "\xEF\xBF\xBD"},
      {"three bytes for every unit", u"\u20AC\u20AC\u20AC\u20AC\u20AC",
       "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.why);
    TESTfakeJni Fake;
    const COLstring Utf8 = TLMjavaStringToUtf8(Fake.env(), Fake.newString(R.java));
    // Built from Utf8.size() rather than up to the first zero byte, so the row whose U+0000 must
    // stay inside is compared whole.
    EXPECT_EQ(std::string(Utf8.c_str(), static_cast<size_t>(Utf8.size())), R.utf8);
    // The characters lent are given back: no borrow is left outstanding, there is one release per
    // borrow, and a conversion borrows at most once.
    EXPECT_EQ(Fake.borrowedChars(), 0);
    EXPECT_EQ(Fake.calls("ReleaseStringChars"), Fake.calls("GetStringChars"));
    EXPECT_LE(Fake.calls("GetStringChars"), 1);
    EXPECT_EQ(Fake.calls("GetStringUTFChars"), 0) << "never JNI's modified UTF-8";
    EXPECT_EQ(Fake.violations(), NoViolations);
  }
}

TEST(TLMjavaString, ToUtf8RaisesWhenTheJvmLendsNoCharacters) {
  TESTfakeJni Fake;
  jstring Text = Fake.newString(u"text");
  // From here the fake's GetStringChars returns null and leaves an OutOfMemoryError pending.
  Fake.faults.getStringCharsFails = true;
  // The JVM's own error is what Java is to see: nothing of ours replaces it.
  EXPECT_THROW(TLMjavaStringToUtf8(Fake.env(), Text), JNIjavaExceptionPending);
  // Asked once, not again with the OutOfMemoryError pending; nothing to give back.
  EXPECT_EQ(Fake.calls("GetStringChars"), 1);
  // Nothing was lent, so a release here would be a breach.
  EXPECT_EQ(Fake.calls("ReleaseStringChars"), 0);
  EXPECT_EQ(Fake.classNameOf(Fake.pending()), "java/lang/OutOfMemoryError");
  EXPECT_EQ(Fake.violations(), NoViolations);
}

// The fake reports the length set below while the real string stays short, so only the size check
// runs; 536870912 is 2^29 and 2147483647 is the largest jsize.
TEST(TLMjavaString, ToUtf8RefusesAStringWhoseRoomWouldNotFitAnInt) {
  TESTfakeJni Fake;
  jstring Text = Fake.newString(u"short, but reported long");
  for (jsize Length : {536870912, 2147483647}) {
    SCOPED_TRACE(Length);
    Fake.faults.stringLength = Length;
    EXPECT_EQ(TEST_ERROR_OF(TLMjavaStringToUtf8(Fake.env(), Text)),
              (TESTerrorFields{"A Java string of " + std::to_string(Length) +
                                   " characters is too long to convert to UTF-8.",
                               COL_ERROR_CONVERSION, 0, ""}));
  }
  // Both refusals come before any characters are borrowed.
  EXPECT_EQ(Fake.calls("GetStringChars"), 0);
  EXPECT_EQ(Fake.violations(), NoViolations);
}

}  // namespace
