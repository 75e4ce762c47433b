// Tests of the virtual screen: writing, wrapping, scrolling, clipping,
// clearing, and the hook to a sink.
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// Both ends are included and columns count from 1, so 79 to 80 gives two characters; by default it
// is the whole row.
std::string RowText(const Screen& screen, int row, int from = 1, int to = kScreenColumns) {
  std::string text;
  for (int column = from; column <= to; ++column)
    text += static_cast<char>(screen.At(column, row).character);
  return text;
}

TEST(Screen, StartsBlankLightGreyOnBlackWithTheCursorHomeAndVisible) {
  Screen screen;
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.At(80, 25), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

// White is 15 and red is 4, so white on red is 4 * 16 + 15 = 0x4F.
TEST(Screen, SetColoursPutsTheBackgroundInTheHighNibble) {
  Screen screen;
  screen.SetColours(kWhite, kRed);
  EXPECT_EQ(screen.Attribute(), 0x4F);
  screen.SetColours(kYellow, kBlack);
  EXPECT_EQ(screen.Attribute(), 0x0E);
}

TEST(Screen, WriteUsesTheCurrentColoursAndAdvancesTheCursor) {
  Screen screen;
  screen.MoveCursor(5, 3);
  screen.SetColours(kGreen, kBlue);
  // The last byte is above 0x7F: it must be stored as 0xB0 and not as a negative char.
  screen.Write("ab\xB0");
  EXPECT_EQ(screen.At(5, 3), (Cell{'a', 0x12}));
  EXPECT_EQ(screen.At(7, 3), (Cell{0xB0, 0x12}));
  // The cell under the advanced cursor is still blank in the starting colours; SetColours alone
  // recolours nothing.
  EXPECT_EQ(screen.At(8, 3), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.CursorColumn(), 8);
  EXPECT_EQ(screen.CursorRow(), 3);
}

TEST(Screen, WriteWrapsAfterColumn80ToTheNextRow) {
  Screen screen;
  screen.MoveCursor(79, 4);
  screen.Write("xyz");
  EXPECT_EQ(RowText(screen, 4, 79, 80), "xy");
  EXPECT_EQ(screen.At(1, 5).character, 'z');
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.CursorRow(), 5);

  // A whole row of 80 leaves the cursor at the start of the next row.
  screen.MoveCursor(1, 7);
  // The wrap comes as soon as column 80 is filled and does not wait for a further character.
  screen.Write(std::string(80, '-'));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 8);
}

// "END" fills columns 78 to 80 of row 25. The wrap then scrolls by one row: "top" is lost,
// "second" moves to row 1, "END" to row 24, and "next" starts the new bottom row.
TEST(Screen, WritePastTheBottomRowScrollsUpAndBlanksTheNewRowInTheCurrentColours) {
  Screen screen;
  screen.MoveCursor(1, 1);
  screen.Write("top");
  screen.MoveCursor(1, 2);
  screen.Write("second");
  screen.MoveCursor(78, 25);
  screen.SetColours(kWhite, kRed);
  screen.Write("ENDnext");
  EXPECT_EQ(RowText(screen, 1, 1, 6), "second");
  EXPECT_EQ(RowText(screen, 24, 78, 80), "END");
  EXPECT_EQ(RowText(screen, 25, 1, 5), "next ");
  // The scrolled-in row is blanked in white on red, the colours selected at the time of the
  // scroll, also where no text follows.
  EXPECT_EQ(screen.At(10, 25), (Cell{' ', 0x4F}));
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(Screen, WriteClippedDropsCellsPastColumn80AndNeverWraps) {
  Screen screen;
  screen.MoveCursor(77, 10);
  screen.WriteClipped("abcdefg");
  EXPECT_EQ(RowText(screen, 10, 77, 80), "abcd");
  EXPECT_EQ(RowText(screen, 11), std::string(80, ' '));
  EXPECT_EQ(screen.CursorRow(), 10);
  // From column 77 four characters fit and "efg" is dropped. The cursor stops on 80, since 81
  // would be off the screen; after text that fits it stands one past the end, as below.
  EXPECT_EQ(screen.CursorColumn(), 80);

  screen.MoveCursor(3, 10);
  screen.WriteClipped("xy");
  EXPECT_EQ(screen.CursorColumn(), 5);
}

// Blanks take the selected colours, light grey on blue or 0x17, and not the starting 0x07.
// Corners, edges and the middle stand for the whole screen.
TEST(Screen, ClearFillsWithBlanksInTheCurrentColoursAndHomesTheCursor) {
  Screen screen;
  screen.Write("junk");
  screen.MoveCursor(40, 20);
  screen.SetColours(kLightGrey, kBlue);
  screen.Clear();
  for (int row : {1, 13, 25}) {
    for (int column : {1, 40, 80}) EXPECT_EQ(screen.At(column, row), (Cell{' ', 0x17}));
  }
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

// A move with one bad coordinate is dropped whole: it is neither clamped to the edge nor applied
// for the good coordinate, so (81, 5) leaves row 6 as it was.
TEST(Screen, MoveCursorOffTheScreenIsIgnored) {
  Screen screen;
  screen.MoveCursor(12, 6);
  for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
    SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
    screen.MoveCursor(column, row);
    EXPECT_EQ(screen.CursorColumn(), 12);
    EXPECT_EQ(screen.CursorRow(), 6);
  }
}

// Unlike MoveCursor, which ignores a bad place, cell access throws. Column 0 is off the screen
// because counting starts at 1, and row 26 is one past the last.
TEST(Screen, AtRejectsCellsOffTheScreen) {
  Screen screen;
  EXPECT_THROW(screen.At(0, 1), std::out_of_range);
  EXPECT_THROW(screen.At(1, 26), std::out_of_range);
}

// Reset goes further than Clear: it also brings back the starting colours and the visible cursor,
// where Clear would keep white on red.
TEST(Screen, ResetBringsEverythingBackToTheStart) {
  Screen screen;
  screen.SetColours(kWhite, kRed);
  screen.Clear();
  screen.MoveCursor(9, 9);
  screen.SetCursorVisible(false);
  screen.Reset();
  EXPECT_EQ(screen.At(9, 9), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.Attribute(), 0x07);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

// Counts presents and adds up the pauses. It keeps only the address of the screen, which is enough
// to check which object was handed over.
class CountingSink : public ScreenSink {
 public:
  void Present(const Screen& screen) override {
    ++presents;
    lastSeen = &screen;
  }
  void Pause(int milliseconds) override { paused += milliseconds; }
  int presents = 0;
  int paused = 0;
  const Screen* lastSeen = nullptr;
};

TEST(ScreenSink, PresentAndPauseReachTheSinkOnlyWhileOneIsInstalled) {
  PresentScreen();
  PauseScreen(100);  // no sink: nothing happens, and no wait
  CountingSink sink;
  SetScreenSink(&sink);
  EXPECT_EQ(CurrentScreenSink(), &sink);
  PresentScreen();
  PauseScreen(30);
  PauseScreen(20);
  // There is no fixture here to do it, so the test removes the sink itself before the local object
  // goes out of scope.
  SetScreenSink(nullptr);
  PresentScreen();
  // Of the three presents only the middle one falls in the time the sink was installed. The pause
  // of 100 came before it, which leaves 30 + 20 = 50.
  EXPECT_EQ(sink.presents, 1);
  EXPECT_EQ(sink.paused, 50);
  EXPECT_EQ(sink.lastSeen, &TheScreen());
  EXPECT_EQ(CurrentScreenSink(), nullptr);
}

}  // namespace
}  // namespace vantrel
