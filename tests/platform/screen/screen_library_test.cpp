// Tests of the screen toolkit: saved slots, the sliding restore frame by
// frame, the cursor, and the growing framed boxes.
#include "platform/screen/screen_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::EndOf;

// Keeps a copy of the screen at every Present and the pauses in order.
class RecordingSink : public ScreenSink {
 public:
  // Copies the whole screen, because the same object is drawn on again for the next frame and a
  // pointer would show only the last picture.
  void Present(const Screen& screen) override { frames.push_back(screen); }
  // Records the pause without waiting, so the animations run at full speed in the tests.
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  std::vector<Screen> frames;
  std::vector<int> pauses;
};

// The screen, the sink and the slots are shared by the whole process, so each test starts from a
// reset screen and hands back what it may have changed.
class ScreenLibrary : public ::testing::Test {
 protected:
  void SetUp() override { TheScreen().Reset(); }
  void TearDown() override {
    // Comes first because the sinks are locals of the test bodies: the pointer must be gone before
    // anything could present to it.
    SetScreenSink(nullptr);
    // Also runs after tests that saved nothing or released the slot themselves, so releasing an
    // empty slot has to do nothing.
    ReleaseSlot(1);
    TheScreen().Reset();
  }
  // Every cell gets a character and colour of its own row.
  static void Paint(std::uint8_t firstCharacter, std::uint8_t attribute) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        // Rows count from 1, so 'a' gives 'b' to 'z' and 'A' gives 'B' to 'Z'. The two pictures
        // share no character, and each cell tells which picture and which row it came from.
        TheScreen().At(column, row) =
            Cell{static_cast<std::uint8_t>(firstCharacter + row), attribute};
      }
    }
  }
};

TEST_F(ScreenLibrary, SlidingRestorePutsBackExactlyTheRectangle) {
  Paint('a', 0x07);
  TheScreen().MoveCursor(3, 4);
  SaveScreen(1);
  Paint('A', 0x4F);
  RestoreRectangleSliding(1, 8, 6, 72, 18, 0);
  const Screen& screen = TheScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // All four edges belong to the rectangle: columns 8 and 72 and rows 6 and 18 are restored
      // too.
      bool inside = column >= 8 && column <= 72 && row >= 6 && row <= 18;
      Cell expected = inside ? Cell{static_cast<std::uint8_t>('a' + row), 0x07}
                             : Cell{static_cast<std::uint8_t>('A' + row), 0x4F};
      ASSERT_EQ(screen.At(column, row), expected) << column << "," << row;
    }
  }
  // The slot still holds the cursor position of the moment of saving.
  EXPECT_EQ(SavedCursorColumn(1), 3);
  EXPECT_EQ(SavedCursorRow(1), 4);
}

// One step for each row of the rectangle: 18 - 6 + 1 = 13 frames, each with a pause of 50 ms.
TEST_F(ScreenLibrary, SlidingRestoreRaisesThePictureFromTheBottomRowInThirteenSteps) {
  Paint('a', 0x07);
  SaveScreen(1);
  Paint('A', 0x4F);
  RecordingSink sink;
  SetScreenSink(&sink);
  RestoreRectangleSliding(1, 8, 6, 72, 18, 0);
  ASSERT_EQ(sink.frames.size(), 13u);
  EXPECT_EQ(sink.pauses, std::vector<int>(13, 50));
  for (int step = 1; step <= 13; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const Screen& frame = sink.frames[step - 1];
    for (int row = 6; row <= 18; ++row) {
      // The bottom `step` rows show the saved rows 6, 7, ...; above them the
      // old picture stays.
      int firstRisen = 18 - step + 1;
      // In step 3 firstRisen is 16: rows 16 to 18 show 'g', 'h' and 'i', the saved rows 6 to 8,
      // and row 15 still shows 'P'. In step 13 firstRisen is 6 and each row is back in its own
      // place.
      char expected = row >= firstRisen ? static_cast<char>('a' + 6 + (row - firstRisen))
                                        : static_cast<char>('A' + row);
      EXPECT_EQ(frame.At(8, row).character, expected) << "row " << row;
      EXPECT_EQ(frame.At(72, row).character, expected) << "row " << row;
    }
    // The columns just outside the rectangle keep the old picture in every frame, not only at the
    // end.
    EXPECT_EQ(frame.At(7, 18).character, 'A' + 18);
    EXPECT_EQ(frame.At(73, 18).character, 'A' + 18);
  }
}

TEST_F(ScreenLibrary, SaveKeepsTheCursorVisibilityAndTheSlotSurvivesLaterDrawing) {
  TheScreen().MoveCursor(20, 21);
  TheScreen().SetCursorVisible(true);
  SaveScreen(1);
  HideCursor();
  EXPECT_FALSE(TheScreen().CursorVisible());
  // Moves the live cursor away from the saved place, so that 20 and 21 can only come from the
  // slot.
  TheScreen().MoveCursor(1, 1);
  EXPECT_EQ(SavedCursorColumn(1), 20);
  EXPECT_EQ(SavedCursorRow(1), 21);
  ShowCursorNormal();
  EXPECT_TRUE(TheScreen().CursorVisible());
}

TEST_F(ScreenLibrary, AnEmptySlotEndsTheRunWithTheToolkitsOwnReport) {
  SaveScreen(1);
  ReleaseSlot(1);
  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different types and could not stand in one list.
  for (auto use : {+[] { RestoreRectangleSliding(1, 8, 6, 72, 18, 0); },
                   +[] { (void)SavedCursorColumn(1); }, +[] { (void)SavedCursorRow(2); }}) {
    auto end = EndOf(use);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kMessage);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_NE(end->line.find("slot"), std::string::npos) << end->line;
  }
}

// The expected frame characters of one box style, as code page 437 bytes. Style 1 is single lines
// all round; style 3 has double verticals (186) with single horizontals (196).
struct BoxCase {
  int style;
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

TEST_F(ScreenLibrary, GrowingBoxEndsAsAFilledFrameInItsStyleAndColours) {
  for (const BoxCase& box :
       {BoxCase{1, 218, 191, 192, 217, 196, 179}, BoxCase{3, 214, 183, 211, 189, 196, 186}}) {
    SCOPED_TRACE("style " + std::to_string(box.style));
    Paint('a', 0x07);
    // White on blue is 0x1F. It differs from the box colours on purpose of the check at the end,
    // where the attribute must still be 0x1F although the box was drawn in 0x0E.
    TheScreen().SetColours(kWhite, kBlue);
    TheScreen().MoveCursor(2, 2);
    DrawGrowingBox(10, 8, 70, 12, box.style, kYellow, kBlack);
    const Screen& s = TheScreen();
    EXPECT_EQ(s.At(10, 8), (Cell{box.topLeft, 0x0E}));
    EXPECT_EQ(s.At(70, 8), (Cell{box.topRight, 0x0E}));
    EXPECT_EQ(s.At(10, 12), (Cell{box.bottomLeft, 0x0E}));
    EXPECT_EQ(s.At(70, 12), (Cell{box.bottomRight, 0x0E}));
    for (int column = 11; column <= 69; ++column) {
      ASSERT_EQ(s.At(column, 8), (Cell{box.horizontal, 0x0E})) << column;
      ASSERT_EQ(s.At(column, 12), (Cell{box.horizontal, 0x0E})) << column;
      for (int row = 9; row <= 11; ++row) ASSERT_EQ(s.At(column, row), (Cell{' ', 0x0E}));
    }
    for (int row = 9; row <= 11; ++row) {
      EXPECT_EQ(s.At(10, row), (Cell{box.vertical, 0x0E}));
      EXPECT_EQ(s.At(70, row), (Cell{box.vertical, 0x0E}));
      // The cells next to the frame keep the painted letters, so the box draws nothing outside its
      // rectangle.
      EXPECT_EQ(s.At(9, row).character, 'a' + row);
      EXPECT_EQ(s.At(71, row).character, 'a' + row);
    }
    EXPECT_EQ(s.At(40, 7).character, 'a' + 7);
    EXPECT_EQ(s.At(40, 13).character, 'a' + 13);
    // Drawing a box moves neither the cursor nor the selected colours.
    EXPECT_EQ(s.Attribute(), 0x1F);
    EXPECT_EQ(s.CursorColumn(), 2);
  }
}

// The box is found again in each recorded frame by its colour alone: the blank screen has
// attribute 0x07, so a cell with 0x04 belongs to the box.
TEST_F(ScreenLibrary, GrowingBoxOpensFromItsCentreFrameByFrame) {
  RecordingSink sink;
  SetScreenSink(&sink);
  SetBoxGrowthDelay(197);
  DrawGrowingBox(8, 6, 72, 18, 3, kRed, kBlack);
  ASSERT_GE(sink.frames.size(), 3u);
  int previousWidth = 0;
  for (std::size_t i = 0; i < sink.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Screen& frame = sink.frames[i];
    // Each frame is a framed box around the centre (40, 12), wider than the last.
    auto red = [&](int column, int row) { return frame.At(column, row).attribute == 0x04; };
    ASSERT_TRUE(red(40, 12));
    // The order of the walks matters: left and right are followed along the row `top`, which must
    // be found first. The limits 1, 25, 40 and 80 keep the walks on the screen, where At does not
    // throw.
    int top = 12, bottom = 12, left = 40, right = 40;
    while (top > 1 && red(40, top - 1)) --top;
    while (bottom < 25 && red(40, bottom + 1)) ++bottom;
    while (left > 1 && red(left - 1, top)) --left;
    while (right < 80 && red(right + 1, top)) ++right;
    // One cell of difference is allowed, since a box with an even width or height cannot have
    // equal halves around a centre cell.
    EXPECT_NEAR(40 - left, right - 40, 1);
    EXPECT_NEAR(12 - top, bottom - 12, 1);
    EXPECT_EQ(frame.At(left, top).character, 214);
    EXPECT_EQ(frame.At(right, top).character, 183);
    EXPECT_EQ(frame.At(left, bottom).character, 211);
    EXPECT_EQ(frame.At(right, bottom).character, 189);
    // Only the width has to grow with each frame; the height may stay the same from one to the
    // next.
    EXPECT_GT(right - left + 1, previousWidth);
    previousWidth = right - left + 1;
  }
  // The last frame has the full width: 72 - 8 + 1 = 65.
  EXPECT_EQ(previousWidth, 65);
}

TEST_F(ScreenLibrary, FourStatusBoxesPauseWellUnderOneSecondInAll) {
  RecordingSink sink;
  SetScreenSink(&sink);
  SetBoxGrowthDelay(197);
  DrawGrowingBox(8, 6, 72, 18, 3, kRed, kBlack);
  DrawGrowingBox(10, 8, 70, 10, 1, kYellow, kBlack);
  DrawGrowingBox(10, 12, 70, 14, 1, kGreen, kBlack);
  DrawGrowingBox(10, 15, 70, 17, 1, kGreen, kBlack);
  int total = 0;
  for (int pause : sink.pauses) total += pause;
  // The lower bound keeps the test from passing when no pause reaches the sink. The upper one is
  // half a second for all four boxes together.
  EXPECT_GT(total, 0);
  EXPECT_LE(total, 500);
}

}  // namespace
}  // namespace vantrel
