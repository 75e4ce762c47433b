// The reader's character set: from the locale's name, and on POSIX from the
// variable that LC_CTYPE follows.
#include "platform/process/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::ScopedEnv;

// Only what follows the dot counts, whatever its case and hyphens, and a modifier such as "@euro"
// is left aside. A name without a dot therefore gives kOther, even "UTF-8" by itself.
TEST(CharsetOfLocaleName, ReadsTheCodeSetInAnySpelling) {
  struct Case {
    const char* name;
    ReaderCharset charset;
  } cases[] = {
      {"en_GB.UTF-8", ReaderCharset::kUtf8},
      {"C.utf8", ReaderCharset::kUtf8},
      {"de_DE.utf-8@euro", ReaderCharset::kUtf8},
      {"en_US.IBM437", ReaderCharset::kCodePage437},
      {"en_US.cp437", ReaderCharset::kCodePage437},
      {"de_DE.ISO-8859-1", ReaderCharset::kOther},
      {"C", ReaderCharset::kOther},
      {"POSIX", ReaderCharset::kOther},
      {"en_GB", ReaderCharset::kOther},
      {"UTF-8", ReaderCharset::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharsetOfLocaleName(c.name), c.charset) << c.name;
  }
}

// An empty variable counts as not set and the next one is asked, but a set one decides even when
// it gives kOther: LC_ALL "C" wins over two UTF-8 values below it.
TEST(SystemLocaleCharset, FollowsLcAllThenLcCtypeThenLangSkippingEmptyOnes) {
  VANTREL_SKIP_ON_WINDOWS("Windows takes the console's code page, not the locale variables");
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    ReaderCharset charset;
  } cases[] = {
      {"C", "C.UTF-8", "C.UTF-8", ReaderCharset::kOther},
      {"C.UTF-8", "C", "C", ReaderCharset::kUtf8},
      {"", "C.UTF-8", "C", ReaderCharset::kUtf8},
      {nullptr, "", "en_GB.UTF-8", ReaderCharset::kUtf8},
      {nullptr, nullptr, "C", ReaderCharset::kOther},
      {nullptr, nullptr, nullptr, ReaderCharset::kOther},
  };
  for (const Case& c : cases) {
    // Keeps null and "" apart: null becomes nullopt, the unset variable, while "" stays a variable
    // that is set but empty.
    auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    // All three are given on each pass, so a value from the environment of the test run cannot
    // decide a case.
    ScopedEnv all("LC_ALL", value(c.all));
    ScopedEnv ctype("LC_CTYPE", value(c.ctype));
    ScopedEnv lang("LANG", value(c.lang));
    EXPECT_EQ(SystemLocaleCharset(), c.charset) << "LC_ALL=" << (c.all ? c.all : "(unset)")
                                                << " LC_CTYPE=" << (c.ctype ? c.ctype : "(unset)")
                                                << " LANG=" << (c.lang ? c.lang : "(unset)");
  }
}

TEST(ShownLine, UsesTheCharsetDecidedOnce) {
  FixLocaleCharsetForTesting(ReaderCharset::kUtf8);
  // Byte 0xFB is the square root sign in code page 437, hence U+221A. A single line shows the tab
  // as an escape, while report text keeps tab and newline.
  EXPECT_EQ(ShownLine("\xFB\t"), "\u221A\\x09");
  EXPECT_EQ(ShownReportText("\xFB\t\n"), "\u221A\t\n");
  FixLocaleCharsetForTesting(ReaderCharset::kOther);
  // With an unknown charset 0xFB goes out as the raw byte, but 0x9B is escaped: in the ISO 8859
  // sets it is a control code that can start a terminal sequence.
  EXPECT_EQ(ShownLine("\x9B\xFB"), "\\x9B\xFB");
  // Takes back the forced charset, which is shared by the whole process and would otherwise reach
  // later tests.
  FixLocaleCharsetForTesting(std::nullopt);
}

}  // namespace
}  // namespace vantrel
