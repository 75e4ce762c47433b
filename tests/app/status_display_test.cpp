// Tests of the status screen on the virtual screen: every box, the title
// and captions with their characters, colours and places; the status line's
// centring and cutting; the progress bars' cell counts.
#include "app/status_display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/screen.h"
#include "platform/screen/screen_library.h"

namespace vantrel {
namespace {

// Written out here instead of taken from kBarChar, which the tests pass to ShowProgress, so that a
// change of the bar's character fails the tests that measure bars.
constexpr std::uint8_t kShade = 176;

// Takes the row first and then the columns, the other way round from Screen::At. Columns count
// from 1 and both ends are included; when to is less than from, the text is empty.
std::string Text(int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text += static_cast<char>(TheScreen().At(column, row).character);
  }
  return text;
}

// All tests draw on the one shared screen. The reset before each gives blanks with attribute 0x07,
// which several tests expect in the cells that nothing has drawn on.
class StatusDisplay : public ::testing::Test {
 protected:
  void SetUp() override { TheScreen().Reset(); }
  void TearDown() override { TheScreen().Reset(); }
};

// Both edges belong to the box: left 8 and right 72 are the columns of the frame itself.
struct Box {
  const char* name;
  int left, top, right, bottom;
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  std::uint8_t attribute;
};

// The inner boxes run from column 10 to 70, which leaves columns 9 and 71 blank inside this frame.
// The dates box ends on row 14 and the control box starts on row 15, so there is no gap row
// between them.
constexpr Box kTitleBox{"title box", 8, 6, 72, 18, 214, 183, 211, 189, 196, 186, 0x04};
constexpr Box kStatusBox{"status box", 10, 8, 70, 10, 218, 191, 192, 217, 196, 179, 0x0E};
constexpr Box kDatesBox{"dates bar box", 10, 12, 70, 14, 218, 191, 192, 217, 196, 179, 0x02};
constexpr Box kControlBox{"control bar box", 10, 15, 70, 17, 218, 191, 192, 217, 196, 179, 0x02};

// The frame of a box; columns skipFrom to skipTo of its top edge are left to a
// caption drawn over it.
void ExpectFrame(const Box& box, int skipFrom = 0, int skipTo = -1) {
  SCOPED_TRACE(box.name);
  const Screen& s = TheScreen();
  EXPECT_EQ(s.At(box.left, box.top), (Cell{box.topLeft, box.attribute}));
  EXPECT_EQ(s.At(box.right, box.top), (Cell{box.topRight, box.attribute}));
  EXPECT_EQ(s.At(box.left, box.bottom), (Cell{box.bottomLeft, box.attribute}));
  EXPECT_EQ(s.At(box.right, box.bottom), (Cell{box.bottomRight, box.attribute}));
  for (int column = box.left + 1; column < box.right; ++column) {
    // The default range 0 to -1 is empty: every column is greater than -1, so the whole top edge
    // is checked.
    if (column < skipFrom || column > skipTo) {
      EXPECT_EQ(s.At(column, box.top), (Cell{box.horizontal, box.attribute})) << column;
    }
    EXPECT_EQ(s.At(column, box.bottom), (Cell{box.horizontal, box.attribute})) << column;
  }
  for (int row = box.top + 1; row < box.bottom; ++row) {
    EXPECT_EQ(s.At(box.left, row), (Cell{box.vertical, box.attribute})) << row;
    EXPECT_EQ(s.At(box.right, row), (Cell{box.vertical, box.attribute})) << row;
  }
}

// Blanks in the text are checked for white too, so the padding around a centred status must be
// written and not just left as it was.
void ExpectWhiteText(int column, int row, const std::string& text) {
  EXPECT_EQ(Text(row, column, column + static_cast<int>(text.size()) - 1), text);
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    EXPECT_EQ(TheScreen().At(column + i, row).attribute, 0x0F) << column + i << "," << row;
  }
}

// The order matters: captions lie over the top edges of their boxes and the status inside its box,
// so a box drawn after them would wipe them out.
TEST_F(StatusDisplay, TheWholeStatusScreenInTheDriversOrder) {
  HideCursor();
  DrawTitleBox();
  DrawStatusBoxes();
  ShowStatus("Reading echo source information");
  DrawBarCaptions();

  const std::string title = " Vantrel v1.04 ";
  const std::string datesCaption = " Percentage of Echomail Dates Read ";
  const std::string controlCaption = " Percentage of MESSAGE.CTL Read ";
  // The title has 15 characters and fills columns 9 to 23, just right of the corner in column 8.
  // Those columns are left out of the frame check and compared as text on the next line.
  ExpectFrame(kTitleBox, 9, 8 + static_cast<int>(title.size()));
  ExpectWhiteText(9, 6, title);
  ExpectFrame(kStatusBox);
  ExpectFrame(kDatesBox, 11, 10 + static_cast<int>(datesCaption.size()));
  ExpectWhiteText(11, 12, datesCaption);
  ExpectFrame(kControlBox, 11, 10 + static_cast<int>(controlCaption.size()));
  ExpectWhiteText(11, 15, controlCaption);
  // "Reading echo source information" is 31 characters: 13 blanks left, 14 right.
  ExpectWhiteText(11, 9,
                  std::string(13, ' ') + "Reading echo source information" + std::string(14, ' '));

  // The rest of the title box is blank red on black: the gaps between the
  // boxes, the bars' rows and the column beside each inner box.
  const Screen& s = TheScreen();
  for (int row : {7, 11, 13, 16}) {
    for (int column = 9; column <= 71; ++column) {
      // Rows 13 and 16 cross the bar boxes, so columns 11 to 69 have the boxes' 0x02 there, while
      // columns 9 and 71 beside them keep the title box's 0x04. Rows 7 and 11 are 0x04 all the way
      // across.
      bool insideInnerBox = column >= 10 && column <= 70 && row != 7 && row != 11;
      if (insideInnerBox && (column == 10 || column == 70)) continue;  // frame
      std::uint8_t attribute = insideInnerBox ? 0x02 : 0x04;
      ASSERT_EQ(s.At(column, row), (Cell{' ', attribute})) << column << "," << row;
    }
  }
  EXPECT_EQ(s.At(9, 17), (Cell{' ', 0x04}));
  // Outside the title box nothing was drawn.
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(s.At(7, row), (Cell{' ', 0x07}));
    EXPECT_EQ(s.At(73, row), (Cell{' ', 0x07}));
  }
  EXPECT_EQ(s.At(40, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(s.At(40, 19), (Cell{' ', 0x07}));
  EXPECT_FALSE(s.CursorVisible());
}

TEST_F(StatusDisplay, ShowStatusCentresAndCutsToTheMiddle58) {
  // Sixty different characters in a row, so the comparison shows which ones were cut and not only
  // how many.
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += static_cast<char>('!' + i);
  // When the blanks cannot be shared equally the odd one goes to the right: "abc" leaves 55, split
  // into 27 and 28. Cutting follows the same rule: 60 characters lose one at each end, 61 lose one
  // on the left and two on the right.
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", std::string(58, ' ')},
      {"abc", std::string(27, ' ') + "abc" + std::string(28, ' ')},
      {"ab", std::string(28, ' ') + "ab" + std::string(28, ' ')},
      {std::string(58, 'x'), std::string(58, 'x')},
      {sixty, sixty.substr(1, 58)},
      {sixty + "~", sixty.substr(1, 58)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    TheScreen().Reset();
    TheScreen().MoveCursor(10, 9);
    // Fills columns 10 to 69, one more on each side than the status line's 11 to 68. The line must
    // cover all of its own 58 columns and leave the two outer marks alone.
    TheScreen().Write(std::string(60, '#'));  // an earlier status, wider than the line
    ShowStatus(c.text);
    ExpectWhiteText(11, 9, c.shown);
    EXPECT_EQ(Text(9, 10, 10), "#");
    EXPECT_EQ(Text(9, 69, 69), "#");
  }
}

int BarLength(int column, int row) {
  int length = 0;
  // The column is tested first, so that At is not asked for a cell beyond the right edge.
  while (column + length <= kScreenColumns &&
         TheScreen().At(column + length, row).character == kShade) {
    ++length;
  }
  return length;
}

// The fraction is cut, not rounded: 999 of 1000 gives 56.943 and so 56 cells, and 1 of 100 gives
// 0.57 and so none. 1 of 19 is exactly 3, where a quotient that came out slightly low would lose a
// cell.
TEST_F(StatusDisplay, ShowProgressDrawsTheIntegerPartOf57TimesTheFraction) {
  struct Case {
    int current, total, cells;
  } cases[] = {
      {1, 2, 28},         {1, 57, 1},    {1, 19, 3},  {2, 3, 38},
      {56, 57, 56},       {1, 100, 0},   {2, 100, 1}, {999, 1000, 56},
      {32766, 32767, 56}, {1, 32767, 0}, {7, 7, 57},  {32767, 32767, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " of " + std::to_string(c.total));
    TheScreen().Reset();
    ShowProgress(12, 13, c.current, c.total, kBarChar);
    EXPECT_EQ(BarLength(12, 13), c.cells);
    EXPECT_EQ(TheScreen().At(12 + c.cells, 13), (Cell{' ', 0x07}));
  }
}

TEST_F(StatusDisplay, ACompleteCountGives57CellsForEveryTotal) {
  Screen& screen = TheScreen();
  for (int total = 1; total <= 32767; ++total) {
    screen.MoveCursor(12, 16);
    // Blanks out columns 12 to 80 first. ShowProgress does not clear what is there, so the full
    // bar of the total before would otherwise hide one that came out short.
    screen.WriteClipped(std::string(69, ' '));
    ShowProgress(12, 16, total, total, kBarChar);
    ASSERT_EQ(BarLength(12, 16), 57) << "total " << total;
    ASSERT_EQ(screen.At(69, 16).character, ' ') << "total " << total;
  }
}

TEST_F(StatusDisplay, TheBarIsLightGreyOnTheSelectedBlack) {
  ShowStatus("x");  // white on black, as the run selects before any bar
  // A complete count fills 57 cells, columns 12 to 68. They must be 0x07 although ShowStatus has
  // just left white selected.
  ShowProgress(12, 16, 1, 1, kBarChar);
  for (int column = 12; column <= 68; ++column) {
    ASSERT_EQ(TheScreen().At(column, 16), (Cell{kShade, 0x07})) << column;
  }
}

TEST_F(StatusDisplay, ShowProgressNeverClearsAnEarlierLongerBar) {
  // 57 times 3/4 is 42.75, and 57 times 1/4 is 14.25. The shorter bar only redraws the first 14
  // cells of the longer one.
  ShowProgress(12, 13, 3, 4, kBarChar);  // 42 cells
  ShowProgress(12, 13, 1, 4, kBarChar);  // 14 cells, the tail stays
  EXPECT_EQ(BarLength(12, 13), 42);
  ShowProgress(12, 13, 0, 4, kBarChar);  // nothing at all
  EXPECT_EQ(BarLength(12, 13), 42);
}

TEST_F(StatusDisplay, ShowProgressWithNothingToCountDrawsNothing) {
  struct Case {
    // A zero or negative count or total must return before anything is divided or drawn; two of
    // the pairs have a total of 0.
    int current, total;
  } cases[] = {{0, 5}, {0, 0}, {3, 0}, {-1, 5}, {3, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " of " + std::to_string(c.total));
    TheScreen().Reset();
    // Parked away from the bar's place, so that the check at the end also catches a cursor moved
    // without anything being drawn.
    TheScreen().MoveCursor(3, 3);
    ShowProgress(12, 13, c.current, c.total, kBarChar);
    EXPECT_EQ(Text(13, 1, 80), std::string(80, ' '));
    EXPECT_EQ(TheScreen().CursorColumn(), 3);
  }
}

TEST_F(StatusDisplay, ABarPastColumn80IsCutThereAndNeverWraps) {
  // More than the total: 171 cells from column 12, of which 69 fit.
  ShowProgress(12, 13, 30, 10, kBarChar);
  EXPECT_EQ(BarLength(12, 13), 69);
  // BarLength stops at column 80 by itself, so it cannot see a bar that runs on. The empty row
  // below is what shows that the surplus cells did not wrap.
  EXPECT_EQ(Text(14, 1, 80), std::string(80, ' '));
  // A bar that starts late: 57 cells from column 75 keep 6.
  ShowProgress(75, 20, 1, 1, kBarChar);
  EXPECT_EQ(BarLength(75, 20), 6);
  EXPECT_EQ(Text(21, 1, 80), std::string(80, ' '));
}

}  // namespace
}  // namespace vantrel
