// The driver: the order of a whole run and its ends, in-process through
// RunProgram on small host trees.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/process/environment.h"
#include "platform/screen/screen.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::CapturedConsole;
using testing::Dos;
using testing::ScopedEnv;
using testing::TempTree;

// Remembers whether the status screen ever showed its title.
class RecordingSink : public ScreenSink {
 public:
  void Present(const Screen& screen) override {
    std::string title;
    for (int column = 9; column < 9 + 15; ++column) {
      title += static_cast<char>(screen.At(column, 6).character);
    }
    if (title == " Vantrel v1.04 ") sawStatusScreen = true;
  }
  void Pause(int) override {}
  bool sawStatusScreen = false;
};

// A screen whose every drawing finds no memory left.
class ExhaustedSink : public ScreenSink {
 public:
  void Present(const Screen&) override { throw std::bad_alloc(); }
  void Pause(int) override {}
};

// A screen whose drawing meets a fault of the program itself.
class FaultySink : public ScreenSink {
 public:
  void Present(const Screen&) override { throw std::out_of_range("screen cell outside 80 x 25"); }
  void Pause(int) override {}
};

// A host tree with no report message: every configuration file, an empty
// MESSAGE.CTL and a routing file with two echoes.
class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("gt/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=D\nVE=16\n"));
    tree_.Write("gt/SCHEDULE.BBS", Dos("NET 123\nNODE 45\n"));
    tree_.Write("gt/GT.CNF", Dos("XX=1\n"));
    tree_.Write("gt/GTMDIR.BBS", Dos("1 ~" + tree_.Path("msgs") + "\n"));
    tree_.Write("gt/ROUTING.BBS",
                Dos("ROUTING INSTRUCTIONS\n1 EBBSNEW x 123/456\n2 ELOCALS\nEND\n"));
    tree_.Write("gt/ECHOLIST.BBS", Dos("EBBSNEW  BBS news\n"));
    tree_.Write("msgs/MESSAGE.CTL", "");
    tree_.MakeDirectory("d/MAILIN");
    TheScreen().Reset();
    SetScreenSink(nullptr);
  }

  TempTree tree_;
  ScopedEnv gtPath_{"GTPATH", tree_.Path("gt")};
  ScopedEnv mailDrive_{"VANTREL_DRIVE_D", tree_.Path("d")};
  // The date is tested at start-up: the host's clock, set back.
  ScopedEnv today_{"VANTREL_TODAY", "1998-12-22"};
  ScopedEnv yearsBack_{"VANTREL_YEARS_BACK", std::nullopt};
};

TEST_F(DriverRun, RunWithoutReportsGivesTheScreenBackAndEndsWithZero) {
  Screen& screen = TheScreen();
  screen.MoveCursor(1, 7);
  screen.Write("user's own text across the status area, row 7 of the screen");
  screen.MoveCursor(5, 20);
  const Screen before = screen;

  CapturedConsole console;
  const int code = RunProgram({"SHOWNONE"}, nullptr);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(console.Output(), "");
  EXPECT_EQ(console.Error(), "");
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(screen.At(column, row), before.At(column, row)) << column << "," << row;
    }
  }
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_EQ(screen.CursorRow(), 20);
  EXPECT_TRUE(screen.CursorVisible());
}

TEST_F(DriverRun, ATerminalTooSmallIsNamedFirstByARunThatWouldDrawItsScreen) {
  ScopedEnv noGtPath("GTPATH", std::nullopt);
  const std::string named = std::string(kTerminalTooSmallLine) + "\n";
  const struct {
    std::vector<std::string> arguments;
    bool named;
  } cases[] = {
      {{}, true},
      {{"SHOWNONE"}, true},
      // Runs that draw no status screen anywhere say nothing of it.
      {{"-n"}, false},
      {{"--undo"}, false},
      {{"--check"}, false},
      {{"setup"}, false},
      {{"--version"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("vantrel " + (c.arguments.empty() ? "" : c.arguments[0]));
    CapturedConsole console;
    RunProgram(c.arguments, nullptr, "", true);
    const std::string error = console.Error();
    EXPECT_EQ(error.starts_with(named), c.named) << error;
    EXPECT_EQ(error.find(named, 1), std::string::npos) << "once: " << error;
  }
  CapturedConsole console;
  EXPECT_EQ(RunProgram({}, nullptr, "", true), 1);
  EXPECT_EQ(console.Error(), named + "Error: Please define GTPATH and re-run Vantrel\n");
}

TEST_F(DriverRun, StatusScreenIsDrawnOnANormalRunButNotForSetup) {
  RecordingSink sink;
  SetScreenSink(&sink);
  CapturedConsole console("D\nR\n7\n16\n");
  // RunProgram installs no sink of its own without a renderer: call the
  // driver directly so that the recording sink sees the screen.
  RunVantrel(ParseCommandLine({}));
  EXPECT_TRUE(sink.sawStatusScreen);

  RecordingSink setupSink;
  SetScreenSink(&setupSink);
  const ClosingLines closing = RunVantrel(ParseCommandLine({"setup"}));
  SetScreenSink(nullptr);
  EXPECT_EQ(closing.exitCode, 0);
  EXPECT_FALSE(setupSink.sawStatusScreen);
}

TEST_F(DriverRun, EndsAreReportedOnTheRightStreamWithTheirCodes) {
  {
    ScopedEnv noGtPath("GTPATH", std::nullopt);
    CapturedConsole console;
    EXPECT_EQ(RunProgram({}, nullptr), 1);
    EXPECT_EQ(console.Error(), "Error: Please define GTPATH and re-run Vantrel\n");
    EXPECT_EQ(console.Output(), "");
  }
  {
    tree_.Write("gt/ECHOLIST.BBS", "");
    std::remove(tree_.Path("gt/ECHOLIST.BBS").c_str());
    tree_.Write("msgs/MESSAGE.CTL", "");
    CapturedConsole console;
    // No report is selected, so the missing echo list is never looked for.
    EXPECT_EQ(RunProgram({}, nullptr), 0);
  }
  {
    // No memory left, here at the first drawing, is a run-time error end.
    ExhaustedSink sink;
    SetScreenSink(&sink);
    CapturedConsole console;
    EXPECT_EQ(RunProgram({}, nullptr), 203);
    EXPECT_EQ(console.Error(), "Runtime error 203: heap overflow\n");
    EXPECT_EQ(CurrentScreenSink(), nullptr);
  }
  {
    // An exception nobody expected ends the run as an internal error, with
    // the screen handed back, not as a crash.
    FaultySink sink;
    SetScreenSink(&sink);
    CapturedConsole console;
    EXPECT_EQ(RunProgram({}, nullptr), 70);
    EXPECT_EQ(console.Error(), "Internal error: screen cell outside 80 x 25\n");
    EXPECT_EQ(CurrentScreenSink(), nullptr);
  }
  {
    // An argument the system could not give in code page 437.
    CapturedConsole console;
    EXPECT_EQ(RunProgram({""}, nullptr, "Argument 1 holds a character that code page 437 lacks"),
              1);
    EXPECT_EQ(console.Error(), "Error: Argument 1 holds a character that code page 437 lacks\n");
  }
  {
    std::remove(tree_.Path("gt/SCHEDULE.BBS").c_str());
    CapturedConsole console;
    EXPECT_EQ(RunProgram({}, nullptr), 2);
    EXPECT_EQ(console.Error().rfind("Runtime error 2: ", 0), 0u) << console.Error();
    EXPECT_EQ(console.Error().back(), '\n');
  }
}

}  // namespace
}  // namespace vantrel
