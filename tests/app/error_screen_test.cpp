// Tests of the fatal end: every element of the error screen on the virtual
// screen, and the end FatalError throws.
#include "app/error_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/process/program_end.h"
#include "platform/screen/screen.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::EndOf;

constexpr std::uint8_t kWhiteOnRed = 0x4F;
constexpr std::uint8_t kGreyOnBlack = 0x07;

std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(TheScreen().At(column, row).character);
  }
  return text;
}

void ExpectRowColours(int row, std::uint8_t attribute) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    ASSERT_EQ(TheScreen().At(column, row).attribute, attribute) << column << "," << row;
  }
}

// A fatal end as the program entry handles it: thrown, then drawn.
std::optional<ProgramEnd> EndAndDraw(std::string_view message) {
  auto end = EndOf([&] { FatalError(message); });
  if (end) DrawErrorScreen(TheScreen(), end->line);
  return end;
}

class ErrorScreen : public ::testing::Test {
 protected:
  void SetUp() override { TheScreen().Reset(); }
  void TearDown() override { TheScreen().Reset(); }
};

TEST_F(ErrorScreen, ShowsBannerCreditAndMessageAndEndsWithExitCode1) {
  auto end = EndAndDraw("Please define GTPATH and re-run Vantrel");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->exitCode, 1);
  EXPECT_EQ(end->line, "Please define GTPATH and re-run Vantrel");

  // Row 1: a red band with the banner in columns 31 to 49.
  EXPECT_EQ(RowText(1), std::string(30, ' ') + "<< Vantrel v1.04 >>" + std::string(31, ' '));
  ExpectRowColours(1, kWhiteOnRed);
  // Row 5: the message, centred, light grey on black.
  const std::string line = "Error: Please define GTPATH and re-run Vantrel";  // 46
  EXPECT_EQ(RowText(5), std::string(17, ' ') + line + std::string(17, ' '));
  ExpectRowColours(5, kGreyOnBlack);
  // Row 10: the credit line, a second red band.
  const std::string credit = "Vantrel - echomail report rewriter for GT hosts";
  EXPECT_EQ(RowText(10), std::string(16, ' ') + credit + std::string(17, ' '));
  ExpectRowColours(10, kWhiteOnRed);
  // Every other row is blank, light grey on black.
  for (int row = 2; row <= kScreenRows; ++row) {
    if (row == 5 || row == 10) continue;
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(RowText(row), std::string(80, ' '));
    ExpectRowColours(row, kGreyOnBlack);
  }
  EXPECT_EQ(TheScreen().CursorColumn(), 1);
  EXPECT_EQ(TheScreen().CursorRow(), 12);
  EXPECT_TRUE(TheScreen().CursorVisible());
}

TEST_F(ErrorScreen, ReplacesWhateverWasOnTheScreen) {
  Screen& screen = TheScreen();
  screen.SetColours(kYellow, kBlue);
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.MoveCursor(1, row);
    screen.WriteClipped(std::string(80, '\xB1'));
  }
  screen.MoveCursor(50, 20);
  screen.SetCursorVisible(false);
  (void)EndAndDraw("x");
  for (int row = 2; row <= kScreenRows; ++row) {
    if (row == 5 || row == 10) continue;
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(RowText(row), std::string(80, ' '));
    ExpectRowColours(row, kGreyOnBlack);
  }
  EXPECT_EQ(RowText(5).substr(36, 9), "Error: x ");
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorRow(), 12);
}

TEST_F(ErrorScreen, ALongMessageShowsTheMiddle80Characters) {
  std::string message;
  for (int i = 0; i < 10; ++i) message += std::string(10, static_cast<char>('a' + i));  // 100
  (void)EndAndDraw(message);
  // "Error: " + 100 characters is 107; the middle 80 start at its 14th.
  EXPECT_EQ(RowText(5), ("Error: " + message).substr(13, 80));
}

TEST_F(ErrorScreen, TheMessageIsTakenAsAtMost255Characters) {
  std::string message = std::string(250, 'm') + "0123456789";
  auto end = EndAndDraw(message);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->line, message.substr(0, 255));
  // The line of 7 + 255 characters is cut to 255 before it is centred.
  EXPECT_EQ(RowText(5), ("Error: " + message).substr(0, 255).substr(87, 80));
}

}  // namespace
}  // namespace vantrel
