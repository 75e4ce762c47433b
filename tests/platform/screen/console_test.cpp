// The console streams: typed lines without their line ends, and writes.
#include "platform/screen/console.h"

#include <gtest/gtest.h>

#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::CapturedConsole;

// A blank line is an empty string and the end of input is nullopt, so callers must not treat the
// two alike. The last line counts without a line end, and asking again after the end gives nullopt
// again.
TEST(ConsoleReadLine, GivesEachLineWithoutItsLineEndThenTheEndOfInput) {
  CapturedConsole console("first\r\nsecond\n\nlast");
  EXPECT_EQ(ConsoleReadLine(), "first");
  EXPECT_EQ(ConsoleReadLine(), "second");
  EXPECT_EQ(ConsoleReadLine(), "");
  EXPECT_EQ(ConsoleReadLine(), "last");
  EXPECT_EQ(ConsoleReadLine(), std::nullopt);
  EXPECT_EQ(ConsoleReadLine(), std::nullopt);
}

// No line end is added, and the two streams are kept apart.
TEST(ConsoleWrite, WritesTheTextAsItIs) {
  CapturedConsole console;
  ConsoleWrite("Path to GT: ");
  StandardError() << "error line\n";
  EXPECT_EQ(console.Output(), "Path to GT: ");
  EXPECT_EQ(console.Error(), "error line\n");
}

}  // namespace
}  // namespace vantrel
