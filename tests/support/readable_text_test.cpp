// Lines for people: printable bytes stay, the host's code page 437 reads
// right on a UTF-8 reader, and no control byte reaches the reader raw.
#include "support/readable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

using namespace std::string_literals;

// Checks how raw bytes are turned into text for a reader, depending on the reader's character set.
// Control bytes become a visible \x and two hex digits for each set. High bytes become UTF-8
// characters or stay as they are, except that for kOther 0x80 and 0x9F are escaped too, while 0xA0
// passes. Report text follows the same rules but keeps tabs and line feeds.
TEST(ReadableLine, ShowsEachByteAsTheReadersCharacterSetNeeds) {
  struct Case {
    std::string bytes;
    std::string utf8;
    std::string codePage437;
    std::string other;
  } cases[] = {
      {"Plain ASCII ~ 123/456", "Plain ASCII ~ 123/456", "Plain ASCII ~ 123/456",
       "Plain ASCII ~ 123/456"},
      {"\xFB EBBSNEW", "\u221A EBBSNEW", "\xFB EBBSNEW", "\xFB EBBSNEW"},
      {"\xC4\xC4", "\u2500\u2500", "\xC4\xC4", "\xC4\xC4"},
      {"\x80\x9F\xA0", "\u00C7\u0192\u00E1", "\x80\x9F\xA0", "\\x80\\x9F\xA0"},
      {"a\x1b[2Jb", "a\\x1B[2Jb", "a\\x1B[2Jb", "a\\x1B[2Jb"},
      {"tab\there", "tab\\x09here", "tab\\x09here", "tab\\x09here"},
      {"line\r\nend", "line\\x0D\\x0Aend", "line\\x0D\\x0Aend", "line\\x0D\\x0Aend"},
      {"\x7F\x18"s, "\\x7F\\x18", "\\x7F\\x18", "\\x7F\\x18"},
      {"nul\0here"s, "nul\\x00here", "nul\\x00here", "nul\\x00here"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bytes \"" + c.bytes + "\"");
    EXPECT_EQ(ReadableLine(c.bytes, ReaderCharset::kUtf8), c.utf8);
    EXPECT_EQ(ReadableLine(c.bytes, ReaderCharset::kCodePage437), c.codePage437);
    EXPECT_EQ(ReadableLine(c.bytes, ReaderCharset::kOther), c.other);
  }
}

TEST(ReadableLine, GivesEveryHighByteItsCodePage437CharacterOnUtf8) {
  for (int byte = 128; byte < 256; ++byte) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    const std::string shown =
        ReadableLine(std::string(1, static_cast<char>(byte)), ReaderCharset::kUtf8);
    // Must hold before front() is called, which needs a string that is not empty.
    ASSERT_GE(shown.size(), 2u);
    // The top two bits 10 mark a UTF-8 continuation byte, which cannot start a character.
    EXPECT_NE(shown.front() & 0xC0, 0x80) << "a UTF-8 sequence starts with a lead byte";
  }
}

TEST(ReadableReportText, KeepsTabsAndLineEndsButNoOtherControlByte) {
  // Only the line feed of a CR LF pair stays raw; the carriage return is shown as \x0D.
  EXPECT_EQ(ReadableReportText("\x18SOM5\n\tEBBSNEW\xFB\r\n", ReaderCharset::kUtf8),
            "\\x18SOM5\n\tEBBSNEW\u221A\\x0D\n");
  EXPECT_EQ(ReadableReportText("a\tb\nc\x1b", ReaderCharset::kOther), "a\tb\nc\\x1B");
}

}  // namespace
}  // namespace vantrel
