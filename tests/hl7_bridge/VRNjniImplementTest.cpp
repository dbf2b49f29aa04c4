// The error roads and text conversions driven directly through the fake JNI environment:
// what each conversion hands to vrn_core and back, what it frees, the bridge's own heap
// error for a null string, and the guard's last handler.
#include "hl7_bridge/VRNjniImplement.h"

#include "standins/vrn_core/VRNstandinControl.h"
#include "tests/support/TESTfakeJni.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

// Each test starts from zeroed counters in the library's control functions and ends with
// TearDown's checks: no JNI misuse, no borrowed string characters, and no live error, multibyte or
// wide object. So every test must give back everything it makes, including the error adopted by a
// pending exception (see take_pending).
class VRNjniImplement : public ::testing::Test {
protected:
  void SetUp() override {
    VRNstandinReset();
    // Registers the exception class the bridge throws, derived from RuntimeException, as a class
    // that carries a handle value; take_pending and the tests read that value back with valueOf.
    fake.defineHandleClass(VRN_EXCEPTION_CLASS, "java/lang/RuntimeException");
  }
  void TearDown() override {
    // An empty vector means the bridge made no JNI call that the fake counts as misuse.
    EXPECT_EQ(std::vector<std::string>{}, fake.violations());
    EXPECT_EQ(0, fake.borrowedChars());
    // Zero live errors requires that every exception's adopted error has been released, which is
    // what take_pending does.
    EXPECT_EQ(0, VRNstandinLiveCount("error"));
    EXPECT_EQ(0, VRNstandinLiveCount("multibyte"));
    EXPECT_EQ(0, VRNstandinLiveCount("wide"));
  }
  // The pending exception's adopted handle, given back; its description first.
  std::string take_pending() {
    jthrowable thrown = fake.pending();
    if (thrown == nullptr) return "<nothing pending>";
    // The exception's long value is the error handle; zero means the exception was raised from
    // text alone, so its message is reported instead.
    VRNhandle error = reinterpret_cast<VRNhandle>(static_cast<intptr_t>(fake.valueOf(thrown)));
    std::string text = error ? "" : "text: " + fake.messageOf(thrown);
    if (error) {
      const char* description = nullptr;
      VRNerrorGetDescription(error, &description);
      text = description ? description : "<null>";
      // A count of 1 shows the exception holds the error's only reference; the release must then
      // return null so the live count reaches zero by TearDown.
      EXPECT_EQ(1, VRNstandinReferenceCount(error)) << text;
      EXPECT_EQ(nullptr, VRNerrorRelease(error));
    }
    // Cleared so the next check in the test, and the fixture's end, see nothing pending.
    fake.clearPending();
    return text;
  }
  TESTfakeJni fake;
};

// A null text gives null without touching the library. Valid UTF-8 texts, including empty, become
// Java strings whose UTF-16 matches each row. Invalid UTF-8 throws LEGerror, but only after the
// wide buffer has been freed.
TEST_F(VRNjniImplement, LibraryTextBecomesAJavaStringAndTheWideTextIsFreed) {
  JNIEnv* env = fake.env();
  EXPECT_EQ(nullptr, VRNjavaStringFromMultiByte(env, nullptr));
  EXPECT_STREQ("", VRNstandinJournal()) << "a null text calls nothing";
  struct Row {
    const char* text;
    std::u16string java;
  };
  // The last row's four-byte sequence is one code point that Java holds as two UTF-16 units.
  const Row rows[] = {{"", u""}, {"HL7", u"HL7"}, {"\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
                      {"\xF0\x9F\x98\x80", u"\U0001F600"}};
  for (const Row& row : rows) {
    jstring made = VRNjavaStringFromMultiByte(env, row.text);
    ASSERT_NE(nullptr, made) << row.text;
    EXPECT_EQ(row.java, fake.textOf(made)) << row.text;
  }
  // Reset so that the call count checked below counts only the failing conversion.
  VRNstandinReset();
  try {
    // The final byte starts a sequence with no continuation bytes, so the conversion must throw.
    VRNjavaStringFromMultiByte(env, "caf\xE9");
    ADD_FAILURE() << "a Latin-1 text converted";
  } catch (const LEGerror&) {
    EXPECT_EQ(1, VRNstandinCallCount("VRNwideCharFree")) << "freed also after the failed conversion";
    // Turns the caught LEGerror into a pending Java exception, which take_pending reads as the
    // error's description.
    VRNjniRaiseCaught(env);
  }
  EXPECT_EQ("Text is not valid UTF-8", take_pending());
}

TEST_F(VRNjniImplement, AJavaStringBecomesLibraryTextFreedByTheHolder) {
  JNIEnv* env = fake.env();
  {
    // The holder owns the converted text; leaving this block must free it exactly once through
    // VRNmultiByteFree.
    VRNmultiByteHolder holder;
    VRNjavaStringToMultiByte(holder.text, env, fake.newString(u"\u00e9\U0001F600"), "Value", "Test");
    EXPECT_STREQ("\xC3\xA9\xF0\x9F\x98\x80", holder.text);
    EXPECT_EQ(1, VRNstandinLiveCount("multibyte"));
  }
  EXPECT_EQ(1, VRNstandinCallCount("VRNmultiByteFree"));

  VRNstandinReset();
  // With GetStringChars failing, the conversion throws JNIjavaExceptionPending. It leaves the
  // JVM's own OutOfMemoryError pending and never calls the library.
  fake.faults.getStringCharsFails = true;
  VRNmultiByteHolder holder;
  EXPECT_THROW(VRNjavaStringToMultiByte(holder.text, env, fake.newString(u"x"), "Value", "Test"),
               JNIjavaExceptionPending);
  fake.faults.getStringCharsFails = false;
  EXPECT_STREQ("", VRNstandinJournal()) << "no characters, no library call";
  EXPECT_EQ("java/lang/OutOfMemoryError", fake.classNameOf(fake.pending()));
  // Cleared so that no exception stays pending into the next test.
  fake.clearPending();
}

// The library reads its text arguments up to the first NUL: a Java string holding U+0000
// is refused before anything reaches it, wherever the character stands, naming the method
// (and the variable where the road has one).
TEST_F(VRNjniImplement, AJavaStringHoldingUPlus0000IsRefusedBeforeTheLibrarySeesIt) {
  JNIEnv* env = fake.env();
  struct Row {
    std::u16string text;
    const char* variable;
  };
  // U+0000 in the middle, alone, and at the end; the empty variable name checks a refusal that
  // names only the method.
  const Row rows[] = {{std::u16string(u"A\0B\rC", 5), "InputString"},
                      {std::u16string(u"\0", 1), ""},
                      {std::u16string(u"MSH|one two|\0", 13), "Message"}};
  for (const Row& row : rows) {
    VRNstandinReset();
    VRNmultiByteHolder holder;
    try {
      VRNjavaStringToMultiByte(holder.text, env, fake.newString(row.text), row.variable, "SomeMethod");
      ADD_FAILURE() << "converted: " << row.variable;
    } catch (const LEGerror& refused) {
      std::string text = refused.description().c_str();
      EXPECT_NE(std::string::npos, text.find("SomeMethod")) << text;
      // The variable must appear in the refusal only where one was given.
      if (*row.variable) {
        EXPECT_NE(std::string::npos, text.find(row.variable)) << text;
      }
    }
    // Still null, so the holder's destructor has nothing to free.
    EXPECT_EQ(nullptr, holder.text);
    EXPECT_EQ(0, VRNstandinCallCount("VRNwideCharToMultiByte")) << "nothing reached the library";
  }
}

TEST_F(VRNjniImplement, ModifiedUtf8BytesAreCopiedAsTheJvmGivesThem) {
  COLstring text = VRNjavaStringUtf8(fake.env(), fake.newString(std::u16string(u"a\0b", 3)));
  // Modified UTF-8 writes U+0000 as the two bytes C0 80, so the copy holds no zero byte. Comparing
  // with an explicit size keeps every byte in the check.
  EXPECT_EQ(std::string("a\xC0\x80" "b"), std::string(text.c_str(), size_t(text.size())));
}

TEST_F(VRNjniImplement, ANullStringRaisesTheBridgesOwnHeapError) {
  JNIEnv* env = fake.env();
  // A non-null string returns false and raises nothing; a null one returns true with an exception
  // already pending.
  EXPECT_FALSE(VRNjniCheckNullString(env, fake.newString(u""), "columnIndex"));
  EXPECT_EQ(nullptr, fake.pending());
  EXPECT_TRUE(VRNjniCheckNullString(env, nullptr, "columnIndex"));
  jthrowable thrown = fake.pending();
  ASSERT_NE(nullptr, thrown);
  // The handle carried by the exception points at the LEGerror itself, so its code and parameter
  // count can be read directly.
  LEGerror* error = static_cast<LEGerror*>(reinterpret_cast<VRNhandle>(static_cast<intptr_t>(fake.valueOf(thrown))));
  EXPECT_EQ(static_cast<int>(0x80000100), error->code());
  EXPECT_EQ(0, error->countOfParameter());
  EXPECT_EQ("Illegal - Null string passed in argument in method columnIndex", take_pending());
}

TEST_F(VRNjniImplement, TheGuardsTextsAreModifiedUtf8AndNothingEscapesIt) {
  JNIEnv* env = fake.env();
  // The invalid byte in the COLerror text is replaced before ThrowNew, so only modified UTF-8
  // reaches the JVM.
  VRNguardedCall(env, [] { throw COLerror(COLstring("caf\xE9 failed"), 1); });
  EXPECT_EQ("text: caf\xEF\xBF\xBD failed", take_pending()) << "ThrowNew is given modified UTF-8 only";
  // With nothing thrown, VRNguarded returns the lambda's value (0), not the fallback it was given
  // (7).
  EXPECT_EQ(0, VRNguarded(env, 7, [] { return 0; }));
  EXPECT_EQ(nullptr, fake.pending());
  // Any exception, whether of a non-standard type or std::bad_alloc, gives the fallback value and
  // the text "Unhandled exception".
  EXPECT_EQ(-1, VRNguarded(env, -1, []() -> int { throw 42; }));
  EXPECT_EQ("text: Unhandled exception", take_pending());
  EXPECT_EQ(-1, VRNguarded(env, -1, []() -> int { throw std::bad_alloc(); }));
  EXPECT_EQ("text: Unhandled exception", take_pending());
  // An exception already pending before the guarded call is replaced by the bridge's own
  // exception.
  fake.throwPending("java/lang/IllegalStateException", "pending before");
  VRNguardedCall(env, [] { VRNjniCheckResult(VRNunhandledError()); });
  EXPECT_EQ("text: Unhandled exception", take_pending()) << "the bridge's exception replaces one pending";
}

// Out of stack or memory the JVM cannot make the VarnelException: its own error is what
// reaches Java, on both roads, and the error object goes back to vrn_core (the fixture's
// end checks that none is left).
TEST_F(VRNjniImplement, AJvmOutOfRoomKeepsItsOwnErrorAndTheErrorObjectGoesBack) {
  JNIEnv* env = fake.env();
  struct Row {
    const char* why;
    bool direct;
    // Exactly one fault per row. Each noStack row makes FindClass fail; each row with neither
    // noStack nor initialiser makes NewObject fail.
    bool noStack;  // FindClass fails with StackOverflowError; otherwise NewObject with OutOfMemoryError
    const char* left;
    bool initialiser = false;  // instead, the exception's class alone cannot be initialised
  };
  // Defined as a LinkageError so the fake can create it and classNameOf can name it when FindClass
  // fails.
  const char* const Initialiser = "java/lang/ExceptionInInitializerError";
  fake.defineClass(Initialiser, "java/lang/LinkageError");
  const Row rows[] = {
      {"direct road, no stack to find the class", true, true, "java/lang/StackOverflowError"},
      {"direct road, no memory for the object", true, false, "java/lang/OutOfMemoryError"},
      {"guarded road, no stack to find the class", false, true, "java/lang/StackOverflowError"},
      {"guarded road, no memory for the object", false, false, "java/lang/OutOfMemoryError"},
      {"direct road, a class that cannot be initialised", true, false, Initialiser, true},
      {"guarded road, a class that cannot be initialised", false, false, Initialiser, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    VRNhandle error = nullptr;
    ASSERT_EQ(nullptr, VRNerrorCreate(&error, "refused"));
    fake.faults.findClassFailsWith = row.noStack ? "java/lang/StackOverflowError" : "";
    fake.faults.newObjectFails = !row.noStack && !row.initialiser;
    if (row.initialiser) {
      fake.faults.findClassFailsWith = Initialiser;
      fake.faults.findClassFailsOnlyFor = VRN_EXCEPTION_CLASS;
    }
    // The message printed when the exception class is missing goes to standard output; it must
    // stay silent here because the class exists and only the JVM ran out of room.
    testing::internal::CaptureStdout();
    if (row.direct) {
      VRNjniThrowFromErrorHandle(env, error);
    } else {
      VRNguardedCall(env, [&] { VRNjniCheckResult(error); });
    }
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "the class is there";
    // Faults are reset before the pending exception is inspected, so the inspection calls
    // themselves do not fail.
    fake.faults = TESTfakeJni::Faults();
    EXPECT_EQ(row.left, fake.classNameOf(fake.pending()));
    // No fatal exit was taken on either road.
    EXPECT_EQ(std::vector<std::string>{}, fake.fatalErrors());
    EXPECT_EQ(0, VRNstandinLiveCount("error"));
    fake.clearPending();
  }
}

}  // namespace
