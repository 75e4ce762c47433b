// Tests of the text routines: columns, words, stripping, centring,
// repetition, record fields, and the 255-byte limit on every text.
#include "support/text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using namespace std::string_literals;

// Bytes 'a'..'z' repeated: a long text whose positions are easy to check.
std::string Letters(std::size_t length) {
  // Position p, counted from 1, holds 'a' + (p - 1) % 26, so 'y' stands at 25, 51 and so on up to
  // 233 and 259. The limit tests rely on this to tell which bytes were kept.
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

TEST(UpperCase, TurnsOnlyAsciiSmallLettersIntoCapitals) {
  EXPECT_EQ(UpperCase("abc-xyz"), "ABC-XYZ");
  // These four bytes sit just outside the two letter ranges: "`" and "{" around 'a'..'z', "@" and
  // "[" around 'A'..'Z'. A range that is one byte too wide changes one of them.
  EXPECT_EQ(UpperCase("`{@["), "`{@[");
  // Bytes from 128 up must pass unchanged, so neither a locale nor a signed char may affect the
  // mapping.
  std::string high;
  for (int c = 128; c < 256; ++c) high.push_back(static_cast<char>(c));
  EXPECT_EQ(UpperCase(high), high);
}

struct StripCase {
  std::string text;
  // 'L', 'T' and 'B' in either case select the leading run, the trailing run or both; 'X' stands
  // for a mode that strips nothing.
  char mode;
  char ch;
  std::string expected;
};

TEST(Strip, RemovesTheRunsAtTheEndsTheModeSelects) {
  const std::vector<StripCase> cases = {
      {"  a b  ", 'B', ' ', "a b"},
      {"  a b  ", 'b', ' ', "a b"},
      {"  a b  ", 'L', ' ', "a b  "},
      {"  a b  ", 'l', ' ', "a b  "},
      {"  a b  ", 'T', ' ', "  a b"},
      {"  a b  ", 't', ' ', "  a b"},
      {"  a b  ", 'X', ' ', "  a b  "},
      {"   ", 'L', ' ', ""},
      {"   ", 'T', ' ', ""},
      {"   ", 'B', ' ', ""},
      {"", 'B', ' ', ""},
      {"", 'X', ' ', ""},
      {"00120", 'L', '0', "120"},
      {"00120", 'T', '0', "0012"},
      {"a", 'B', ' ', "a"},
      {"  a b  ", 'B', 'x', "  a b  "},
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' mode " + c.mode + " char '" + c.ch + "'");
    EXPECT_EQ(Strip(c.text, c.mode, c.ch), c.expected);
  }
}

struct CutCase {
  std::string text;
  int n;
  std::string left;
  std::string right;
};

// An n of zero or less gives an empty text and an n past the length gives the whole text, so
// callers need not clamp it first.
TEST(LeftAndRightChars, TakeNBytesFromTheirEnd) {
  const std::vector<CutCase> cases = {
      {"ABCDE", 2, "AB", "DE"},
      {"ABCDE", 5, "ABCDE", "ABCDE"},
      {"ABCDE", 9, "ABCDE", "ABCDE"},
      {"ABCDE", 0, "", ""},
      {"ABCDE", -3, "", ""},
      {"", 3, "", ""},
      {"ABCDE", 32767, "ABCDE", "ABCDE"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' n " + std::to_string(c.n));
    EXPECT_EQ(LeftChars(c.text, c.n), c.left);
    EXPECT_EQ(RightChars(c.text, c.n), c.right);
  }
}

struct MidCase {
  int start;
  int count;
  std::string expected;
};

// A start below 1 counts as 1 without shortening the count: start -5 with count 2 still gives
// "AB". A start past the end, or a count of zero or less, gives an empty text.
TEST(MidChars, TakesCountBytesFromStartWithinTheText) {
  const std::vector<MidCase> cases = {
      {2, 3, "BCD"}, {0, 2, "AB"}, {-5, 2, "AB"}, {6, 1, ""},      {5, 1, "E"},
      {4, 9, "DE"},  {1, 0, ""},   {1, -1, ""},   {1, 5, "ABCDE"}, {3, 32767, "CDE"},
  };
  for (const MidCase& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + " count " + std::to_string(c.count));
    EXPECT_EQ(MidChars("ABCDE", c.start, c.count), c.expected);
  }
  EXPECT_EQ(MidChars("", 1, 1), "");
}

struct ScanCase {
  std::string text;
  int start;
  int skip;      // SkipChar (text, start, '-')
  int find;      // FindChar (text, start, '-')
  int skipBack;  // SkipCharBack (text, start, '-')
};

// Positions count from 1. The forward scans take a start below 1 as 1, give length + 1 when
// nothing stops them, and return a start already past the end as it is (9 stays 9). The backward
// scan takes a start below 1 or past the end as the last byte, and gives 0 when it runs off the
// front: in "--ab-" from 0 it skips the '-' at 5 and stops at 4.
TEST(CharScans, StopAtTheFirstPositionThatDiffers) {
  const std::vector<ScanCase> cases = {
      {"--ab-", 1, 3, 1, 0}, {"--ab-", 0, 3, 1, 4}, {"--ab-", -4, 3, 1, 4}, {"--ab-", 3, 3, 5, 3},
      {"--ab-", 5, 6, 5, 4}, {"--ab-", 4, 4, 5, 4}, {"--ab-", 2, 3, 2, 0},  {"--ab-", 9, 9, 9, 4},
      {"---", 1, 4, 1, 0},   {"abc", 1, 1, 4, 1},   {"abc", 0, 1, 4, 3},    {"", 1, 1, 1, 0},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' start " + std::to_string(c.start));
    EXPECT_EQ(SkipChar(c.text, c.start, '-'), c.skip);
    EXPECT_EQ(FindChar(c.text, c.start, '-'), c.find);
    EXPECT_EQ(SkipCharBack(c.text, c.start, '-'), c.skipBack);
  }
}

struct PosCase {
  std::string text;
  std::string pattern;
  int start;
  int expected;
};

// The result counts from 1, and 0 means not found. An empty pattern matches at its start up to one
// past the end: in "abc" start 4 gives 4 but start 5 gives 0. Looking for "aab" in "aaab" checks
// that a partial match at 1 does not hide the real one at 2.
TEST(PosFrom, FindsThePatternAtOrAfterStart) {
  const std::vector<PosCase> cases = {
      {"a.b.c", ".", 3, 4},      {"a.b.c", ".", 5, 0},   {"a.b.c", ".", 0, 2},
      {"a.b.c", ".", -7, 2},     {"a.b.c", "b.c", 1, 3}, {"a.b.c", "c", 5, 5},
      {"a.b.c", "a.b.c!", 1, 0}, {"abc", "B", 1, 0},     {"abc", "", 2, 2},
      {"abc", "", 4, 4},         {"abc", "", 5, 0},      {"", "", 1, 1},
      {"", "a", 1, 0},           {"aaab", "aab", 1, 2},
  };
  for (const PosCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' pattern '" + c.pattern + "' start " +
                 std::to_string(c.start));
    EXPECT_EQ(PosFrom(c.text, c.pattern, c.start), c.expected);
  }
}

struct WordCase {
  std::string text;
  int n;
  int start;
  std::string word;
};

// A word number below 1 means position 1 and whatever word begins there: "one" in "one two", but
// an empty word when the text opens with a blank. A number past the last word gives start 0 and an
// empty word. A tab is an ordinary word byte, so "a\tb" is one word.
TEST(Words, AreRunsOfBytesOtherThanTheBlank) {
  const std::vector<WordCase> cases = {
      {"  one   two ", 1, 3, "one"},
      {"  one   two ", 2, 9, "two"},
      {"  one   two ", 3, 0, ""},
      {"  one   two ", 0, 1, ""},
      {"one two", 0, 1, "one"},
      {"one two", -2, 1, "one"},
      {"one two", 2, 5, "two"},
      {"a\tb c", 1, 1, "a\tb"},
      {"a\tb c", 2, 5, "c"},
      {"    ", 1, 0, ""},
      {"", 1, 0, ""},
      {"", 0, 0, ""},
      {"x", 1, 1, "x"},
      {"x", 32767, 0, ""},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' n " + std::to_string(c.n));
    EXPECT_EQ(WordStart(c.text, c.n), c.start);
    EXPECT_EQ(WordAt(c.text, c.n), c.word);
  }
}

TEST(WordCount, CountsWordsButNoEmptyOnes) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"  one   two ", 2}, {"one", 1}, {"one two", 2}, {"a\tb", 1},
      {"\t", 1},           {"   ", 0}, {"", 0},        {" a b c ", 3},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("text '" + text + "'");
    EXPECT_EQ(WordCount(text), expected);
  }
}

// With "ab" in width 5, three bytes are spare: one goes to the left and two to the right.
TEST(Centre, FillsAShorterTextWithTheExtraFillOnTheRight) {
  EXPECT_EQ(Centre("ab", 5, '<', '>'), "<ab>>");
  EXPECT_EQ(Centre("ab", 6, '<', '>'), "<<ab>>");
  EXPECT_EQ(Centre("", 3, '-', '='), "-==");
  EXPECT_EQ(Centre("abc", 3, '<', '>'), "abc");
  EXPECT_EQ(Centre("", 0, '<', '>'), "");
}

// The first position kept is (length - 58) / 2 + 1, rounded down: 59 gives 1, 61 gives 2 and 100
// gives 22. An odd surplus therefore loses its extra byte on the right.
TEST(Centre, CutsALongerTextToItsMiddle) {
  struct Case {
    std::size_t length;
    int first;  // the first of the 58 positions kept
  };
  const std::vector<Case> cases = {{59, 1}, {60, 2}, {61, 2}, {100, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    const std::string text = Letters(c.length);
    EXPECT_EQ(Centre(text, 58, '<', '>'), text.substr(static_cast<std::size_t>(c.first - 1), 58));
  }
  EXPECT_EQ(Centre("abc", 0, '<', '>'), "");
  EXPECT_EQ(Centre("abc", -4, '<', '>'), "");
}

TEST(Centre, NeverGivesMoreThan255Bytes) {
  // The left fill alone would be (1000 - 2) / 2 = 499 bytes, so the limit is reached before the
  // text begins.
  EXPECT_EQ(Centre("ab", 1000, '<', '>'), std::string(255, '<'));
  // The left fill is (300 - 2) / 2 = 149 bytes; with the two of the text that makes 151, which
  // leaves room for 104 of the right fill.
  EXPECT_EQ(Centre("ab", 300, '<', '>'), std::string(149, '<') + "ab" + std::string(104, '>'));
  // A 300-byte text counts as its first 255 bytes.
  const std::string text = Letters(300);
  EXPECT_EQ(Centre(text, 58, '<', '>'), text.substr(98, 58));
}

TEST(CharsToText, TakesTheBytesBeforeTheFirstNul) {
  // The "s" suffix keeps the NULs inside the literal; a plain literal would end at the first one
  // when turned into a string.
  EXPECT_EQ(CharsToText("ABC\0XY"s), "ABC");
  EXPECT_EQ(CharsToText("ABC\0X\0"s), "ABC");
  EXPECT_EQ(CharsToText("\0ABC"s), "");
  EXPECT_EQ(CharsToText("ABC"), "");  // a field without a NUL holds nothing
  EXPECT_EQ(CharsToText(""), "");
}

TEST(TextToChars, WritesTheTextAndOneNulLeavingTheRestOfTheField) {
  // Filling with '#' first shows which bytes were left untouched, so each part fills the field
  // again.
  std::array<char, 6> field;
  field.fill('#');
  TextToChars("", field);
  EXPECT_EQ(std::string(field.data(), field.size()), "\0#####"s);

  field.fill('#');
  TextToChars("AB", field);
  EXPECT_EQ(std::string(field.data(), field.size()), "AB\0###"s);

  field.fill('#');
  TextToChars("ABCDE", field);
  EXPECT_EQ(std::string(field.data(), field.size()), "ABCDE\0"s);
  EXPECT_EQ(CharsToText(std::string_view(field.data(), field.size())), "ABCDE");
}

// The NUL takes priority over the text: a 4-byte field keeps three bytes of it, and a 1-byte field
// keeps none.
TEST(TextToChars, CutsATextTooLongSoThatItsNulStaysInTheField) {
  std::array<char, 4> field;
  field.fill('#');
  TextToChars("ABCDEFG", field);
  EXPECT_EQ(std::string(field.data(), field.size()), "ABC\0"s);

  std::array<char, 1> one{'#'};
  TextToChars("AB", one);
  EXPECT_EQ(one[0], '\0');
}

TEST(ZeroPad3, PutsZerosInFrontOfAnyShortText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "000"}, {"7", "007"}, {"12", "012"}, {"123", "123"}, {"1234", "1234"}, {"x", "00x"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("text '" + text + "'");
    EXPECT_EQ(ZeroPad3(text), expected);
  }
}

// Leading blanks and one sign are accepted, but a tab, a trailing blank or a blank after the sign
// makes the whole text invalid. Values outside -32768..32767 give 0 rather than wrapping, so a
// result of 0 does not tell a real zero from a failure.
TEST(ReadSignedNumber, ReadsAWholeSigned16BitNumberOrGivesZero) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"14", 14},       {"  14", 14},       {"-14", -14}, {"+14", 14},   {"007", 7},
      {"32767", 32767}, {"-32768", -32768}, {"32768", 0}, {"-32769", 0}, {"99999999999", 0},
      {"14 ", 0},       {"1e3", 0},         {"", 0},      {"  ", 0},     {"-", 0},
      {"- 1", 0},       {"1-", 0},          {"\t1", 0},   {"0", 0},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("text '" + text + "'");
    EXPECT_EQ(ReadSignedNumber(text), expected);
  }
}

TEST(TextLimit, EveryTextCountsWithItsFirst255BytesOnly) {
  const std::string text = Letters(300);
  const std::string first = text.substr(0, 255);
  EXPECT_EQ(UpperCase(text).size(), 255u);
  EXPECT_EQ(LeftChars(text, 300), first);
  // The last three bytes are taken from position 255 backwards, not from the real end at 300.
  EXPECT_EQ(RightChars(text, 3), first.substr(252));
  // Only positions 254 and 255 are left from this start, so two bytes come back although ten were
  // asked for.
  EXPECT_EQ(MidChars(text, 254, 10), first.substr(253));
  EXPECT_EQ(Strip(text, 'X', ' '), first);
  EXPECT_EQ(ZeroPad3(text), first);
  EXPECT_EQ(PosFrom(text, "y", 250), 0);  // the next 'y' is at 259
  // The text has no capitals, so the scan runs off the end, and the end is 255 + 1 rather than
  // 301.
  EXPECT_EQ(FindChar(text, 1, 'Z'), 256);
  EXPECT_EQ(SkipCharBack(text, 0, 'x'), 255);

  // The 'a' is byte 255, the last that counts; the blank and the 'b' after it are cut off.
  const std::string words = std::string(254, ' ') + "a b";
  EXPECT_EQ(WordCount(words), 1);
  EXPECT_EQ(WordAt(words, 1), "a");
  EXPECT_EQ(WordAt(words, 2), "");
  // The NUL is byte 256, beyond the limit, so the field counts as one without a NUL.
  EXPECT_EQ(CharsToText(std::string(255, 'x') + '\0'), "");
  EXPECT_EQ(ReadSignedNumber(std::string(255, ' ') + "5"), 0);
}

}  // namespace
}  // namespace vantrel
