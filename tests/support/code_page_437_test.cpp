// Code page 437 as the PC draws it, in UTF-8.
#include "support/code_page_437.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// Checks single code page 437 bytes against their UTF-8 text, including codes 1 and 26, which give
// glyphs and not control characters, and code 0, which gives a space.
TEST(Cp437ToUtf8, GivesThePcGlyphsAsUtf8) {
  struct Case {
    int code;
    const char* utf8;
  } cases[] = {
      {'A', "A"},      {' ', " "},      {0, " "},        {1, "\u263A"},   {26, "\u2192"},
      {127, "\u2302"}, {130, "\u00E9"}, {176, "\u2591"}, {177, "\u2592"}, {178, "\u2593"},
      {179, "\u2502"}, {186, "\u2551"}, {196, "\u2500"}, {214, "\u2553"}, {183, "\u2556"},
      {211, "\u2559"}, {189, "\u255C"}, {218, "\u250C"}, {191, "\u2510"}, {192, "\u2514"},
      {217, "\u2518"}, {219, "\u2588"}, {225, "\u00DF"}, {251, "\u221A"}, {254, "\u25A0"},
      {255, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    EXPECT_EQ(Cp437ToUtf8(static_cast<std::uint8_t>(c.code)), c.utf8);
  }
  EXPECT_EQ(Cp437ToUtf8(176), "\xE2\x96\x91");
  EXPECT_EQ(Cp437ToUtf8(196), "\xE2\x94\x80");
  EXPECT_EQ(Cp437ToUtf8(251), "\xE2\x88\x9A");
}

}  // namespace
}  // namespace vantrel
