// Tests of the terminal renderer: the bytes it sends for a small change,
// the colour and character mapping, colour off, the hand-back at the end,
// the signal hand-back, and the terminal decision.
#include "platform/screen/terminal_renderer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/ioctl.h>
#include <sys/wait.h>
#endif

#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::ScopedEnv;

// A file standing in for the terminal; Take() gives the bytes sent since
// the last Take().
class CapturedTerminal {
 public:
  // tmpfile() opens the file for update, so the renderer can write to the same descriptor that
  // Take() reads, and the file vanishes when the destructor closes it.
  CapturedTerminal() : file_(tmpfile()) {}
  ~CapturedTerminal() { fclose(file_); }
  int fd() const { return fileno(file_); }
  // Works on the descriptor and not through file_, so no stdio buffer stands between the
  // renderer's writes and these reads. If 19 bytes were taken before and the file is now 37 long,
  // it reads the 18 bytes from offset 19.
  std::string Take() {
    off_t end = lseek(fd(), 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(end - taken_), '\0');
    lseek(fd(), taken_, SEEK_SET);
    auto got = read(fd(), bytes.data(), static_cast<unsigned>(bytes.size()));
    // The renderer writes at this same file offset. Were it left short of the end after a partial
    // read, the next output would overwrite bytes instead of following them.
    lseek(fd(), end, SEEK_SET);
    taken_ = end;
    if (got < 0) return "";
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
  }

 private:
  FILE* file_;
  off_t taken_ = 0;
};

// The text of the output with every escape sequence taken out.
std::string WithoutEscapes(const std::string& bytes) {
  // Matches ESC, "[", a run of digits, semicolons or question marks, and one closing letter.
  // Cursor moves, colours and mode switches such as ESC[?25l go, while the UTF-8 bytes of drawn
  // characters stay.
  return std::regex_replace(bytes, std::regex("\x1b\\[[?0-9;]*[A-Za-z]"), "");
}

// The tests make their renderer as a local, so it is gone before the fixture closes the file it
// writes to.
class Renderer : public ::testing::Test {
 protected:
  // A renderer that has drawn `screen` once, with that output taken away.
  void StartWith(TerminalRenderer& renderer) {
    // Begin() has to come before Present(). The Take() afterwards throws away the entry sequences
    // and the first full picture, so that a test's next Take() holds just the difference it
    // caused.
    renderer.Begin();
    renderer.Present(screen);
    terminal.Take();
  }
  CapturedTerminal terminal;
  Screen screen;
};

TEST_F(Renderer, TheFirstPresentEntersAndClearsTheAlternateScreen) {
  TerminalRenderer renderer(true, terminal.fd());
  renderer.Begin();
  // Begin() alone sends nothing; the switch to the alternate screen waits for the first Present().
  EXPECT_EQ(terminal.Take(), "");
  renderer.Present(screen);
  // The 19 bytes are the colour reset (4), the switch to the alternate screen (8), cursor home (3)
  // and the clear (4).
  EXPECT_EQ(terminal.Take().substr(0, 19), "\x1b[0m\x1b[?1049h\x1b[H\x1b[2J");
  renderer.Finish(EndKind::kNormal, screen);
  EXPECT_EQ(terminal.Take(), "\x1b[0m\x1b[?1049l\x1b[?25h");
}

TEST_F(Renderer, AnEndBeforeAnyDrawingStaysOnTheNormalScreen) {
  // The setup dialogue and a fatal end during start-up draw nothing first.
  TerminalRenderer renderer(true, terminal.fd());
  renderer.Begin();
  renderer.Finish(EndKind::kNormal, screen);
  const std::string out = terminal.Take();
  // The pattern stops before the closing letter, so it would find entering (h) as well as leaving
  // (l) the alternate screen.
  EXPECT_EQ(out.find("\x1b[?1049"), std::string::npos) << out;
}

TEST_F(Renderer, FirstPresentDrawsTheWholeScreen) {
  TerminalRenderer renderer(true, terminal.fd());
  renderer.Begin();
  terminal.Take();
  screen.MoveCursor(1, 3);
  screen.Write("hello");
  renderer.Present(screen);
  std::string text = WithoutEscapes(terminal.Take());
  // MoveCursor takes column, then row: two blank rows (160 cells), "hello", then the other 23 rows
  // less those 5 cells, 2000 in all. Blank cells are sent too, and no line break comes between
  // rows.
  std::string expected = std::string(160, ' ') + "hello" + std::string(80 * 23 - 5, ' ');
  EXPECT_EQ(text, expected);
  renderer.Finish(EndKind::kNormal, screen);
}

TEST_F(Renderer, PresentSendsOnlyTheCellsThatChanged) {
  TerminalRenderer renderer(true, terminal.fd());
  StartWith(renderer);
  // The low half of the attribute is the foreground and the high half the background: 0x14 is 4 on
  // 1, red on blue in PC order, which becomes ANSI 31;44. Character 196 becomes the horizontal
  // line U+2500.
  screen.At(5, 3) = Cell{196, 0x14};    // red on blue
  screen.At(6, 3) = Cell{176, 0x14};    // same colours: no new colour sequence
  screen.At(80, 10) = Cell{251, 0x07};  // light grey on black
  // The colours equal those of the cell before, so just a cursor move precedes the "x". The move
  // is needed because terminals differ in where the cursor stands after column 80 is written.
  screen.At(1, 11) = Cell{'x', 0x07};   // after column 80: place it again
  renderer.Present(screen);
  // The neighbour at column 6 needs no move, as drawing column 5 left the cursor there. The last
  // sequence puts the cursor back where the screen has it, at 1;1.
  EXPECT_EQ(terminal.Take(),
            "\x1b[3;5H\x1b[31;44m\xE2\x94\x80\xE2\x96\x91"
            "\x1b[10;80H\x1b[37;40m\xE2\x88\x9A"
            "\x1b[11;1Hx"
            "\x1b[1;1H");
  // With no change since the last Present(), not even a cursor move is sent.
  renderer.Present(screen);
  EXPECT_EQ(terminal.Take(), "");
  renderer.Finish(EndKind::kNormal, screen);
}

// PC and ANSI number the colours differently: blue is 1 and red 4 on the PC, but 4 and 1 in ANSI.
// The bright colours use 90 to 97 as foreground and 100 to 107 as background, so light cyan on
// light red is 96;101.
TEST_F(Renderer, PcColoursComeOutAsTheirAnsiColours) {
  struct Case {
    int foreground, background;
    const char* sequence;
  } cases[] = {
      {kRed, kBlack, "\x1b[31;40m"},           {kBlue, kBlack, "\x1b[34;40m"},
      {kWhite, kRed, "\x1b[97;41m"},           {kLightGrey, kBlue, "\x1b[37;44m"},
      {kGreen, kBlack, "\x1b[32;40m"},         {kCyan, kBrown, "\x1b[36;43m"},
      {kBrown, kCyan, "\x1b[33;46m"},          {kMagenta, kBlack, "\x1b[35;40m"},
      {kYellow, kBlack, "\x1b[93;40m"},        {kDarkGrey, kBlack, "\x1b[90;40m"},
      {kLightRed, kBlack, "\x1b[91;40m"},      {kLightBlue, kBlack, "\x1b[94;40m"},
      {kLightCyan, kLightRed, "\x1b[96;101m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    TerminalRenderer renderer(true, terminal.fd());
    // The screen outlives each case, so the "A" of the case before must be wiped. Otherwise the
    // first picture would hold it already and the change would not be one single cell.
    screen.Reset();
    StartWith(renderer);
    screen.SetColours(c.foreground, c.background);
    screen.MoveCursor(2, 2);
    screen.Write("A");
    // Writing moved the cursor to column 3; putting it home makes the closing cursor sequence 1;1
    // in each case.
    screen.MoveCursor(1, 1);
    renderer.Present(screen);
    EXPECT_EQ(terminal.Take(), "\x1b[2;2H" + std::string(c.sequence) + "A\x1b[1;1H");
    renderer.Finish(EndKind::kNormal, screen);
    terminal.Take();
  }
}

TEST_F(Renderer, WithColourOffNoColourSequenceIsEverSent) {
  TerminalRenderer renderer(false, terminal.fd());
  screen.SetColours(kWhite, kRed);
  screen.Write("banner");
  renderer.Begin();
  renderer.Present(screen);
  screen.SetColours(kGreen, kBlue);
  screen.Write("\xC4\xC4");
  renderer.Present(screen);
  renderer.Finish(EndKind::kFatal, screen);
  // One Take() covers the first picture, a change and the fatal screen. The pattern would also
  // find a plain reset, ESC[0m, so with colour off even that must be absent.
  std::string all = terminal.Take();
  EXPECT_FALSE(std::regex_search(all, std::regex("\x1b\\[[0-9;]*m"))) << all;
  // In the first picture "banner" is followed by blanks, and the second Present() sends just the
  // two new cells. The unbroken run therefore comes from the full redraw of the fatal end.
  EXPECT_NE(all.find("banner\xE2\x94\x80\xE2\x94\x80"), std::string::npos);
}

TEST_F(Renderer, CursorVisibilityFollowsTheScreen) {
  TerminalRenderer renderer(true, terminal.fd());
  renderer.Begin();
  renderer.Present(screen);
  terminal.Take();
  screen.SetCursorVisible(false);
  renderer.Present(screen);
  // Hiding is the first thing sent, ahead of any other output of that Present().
  EXPECT_EQ(terminal.Take().substr(0, 6), "\x1b[?25l");
  renderer.Present(screen);
  EXPECT_EQ(terminal.Take(), "");
  screen.SetCursorVisible(true);
  screen.MoveCursor(7, 9);
  renderer.Present(screen);
  // The order matters here: the cursor is moved to row 9, column 7 while still hidden, and shown
  // afterwards.
  EXPECT_EQ(terminal.Take(), "\x1b[9;7H\x1b[?25h");
  renderer.Finish(EndKind::kNormal, screen);
}

TEST_F(Renderer, FinishLeavesTheTerminalSaneForEveryKindOfEnd) {
  // These three kinds of end draw nothing. They reset the colours, leave the alternate screen and
  // show the cursor; the fatal kind has its own test.
  for (EndKind kind : {EndKind::kNormal, EndKind::kRuntimeError, EndKind::kMessage}) {
    TerminalRenderer renderer(true, terminal.fd());
    StartWith(renderer);
    renderer.Finish(kind, screen);
    EXPECT_EQ(terminal.Take(), "\x1b[0m\x1b[?1049l\x1b[?25h");
  }
}

TEST_F(Renderer, FatalFinishDrawsTheWholeErrorScreenOnTheNormalScreen) {
  TerminalRenderer renderer(true, terminal.fd());
  StartWith(renderer);
  screen.SetColours(kWhite, kRed);
  screen.Write(std::string(80, '='));
  screen.SetColours(kLightGrey, kBlack);
  screen.MoveCursor(3, 5);
  screen.Write("Error: x");
  screen.MoveCursor(1, 12);
  renderer.Finish(EndKind::kFatal, screen);
  std::string out = terminal.Take();
  // The alternate screen is left before the clear and the drawing, so the error text stays
  // readable on the normal screen after the program is gone.
  const std::string start = "\x1b[0m\x1b[?1049l\x1b[?25h\x1b[H\x1b[2J";
  // The colours are reset and the cursor goes to row 12, column 1, where the screen had it, so
  // later output starts there.
  const std::string end = "\x1b[0m\x1b[12;1H\x1b[?25h";
  ASSERT_EQ(out.substr(0, start.size()), start);
  ASSERT_EQ(out.substr(out.size() - end.size()), end);
  // The colour sequence is 8 bytes and the first cell 1. Drawing starts without a cursor move,
  // since the clear sequence has already put the cursor home.
  EXPECT_EQ(out.substr(start.size(), 9), "\x1b[97;41m=");
  std::string drawn = WithoutEscapes(out.substr(start.size()));
  // Row 1 is 80 signs; rows 2 to 4 and two columns of row 5 give 242 blanks before the message.
  // That makes 330 cells, and the next line fills the rest of the 2000.
  std::string expected = std::string(80, '=') + std::string(80 * 3 + 2, ' ') + "Error: x";
  expected += std::string(2000 - expected.size(), ' ');
  EXPECT_EQ(drawn, expected);
}

TEST_F(Renderer, FatalFinishWithoutBeginDoesNotLeaveAnAlternateScreen) {
  TerminalRenderer renderer(false, terminal.fd());
  screen.MoveCursor(1, 12);
  renderer.Finish(EndKind::kFatal, screen);
  std::string out = terminal.Take();
  EXPECT_EQ(out.find("\x1b[?1049l"), std::string::npos);
  // With colour off there is no leading reset, so the output opens with the cursor shown (6
  // bytes), home (3) and clear (4).
  EXPECT_EQ(out.substr(0, 13), "\x1b[?25h\x1b[H\x1b[2J");
}

TEST_F(Renderer, ASignalLeavesTheTerminalSaneAndStillEndsTheProgram) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSignals);
#ifndef _WIN32
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    terminal.Take();
    // The signal has to end a process, so a child takes it. The child inherits the descriptor with
    // its file offset, so what it writes is there for the parent's Take().
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminalRenderer renderer(true, terminal.fd());
      renderer.Begin();
      renderer.Present(screen);
      raise(signalNumber);
      // _exit skips the test framework's clean-up in the child, and its plain exit status would
      // make WIFSIGNALED false in the parent.
      _exit(0);  // not reached when the signal ends the program
    }
    int status = 0;
    // Waiting comes before Take(), so that the child has written its last byte.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The status must name the same signal: after the hand-back the program still dies of it, so
    // its parent sees the true cause.
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    std::string out = terminal.Take();
    const std::string restore = "\x1b[0m\x1b[?1049l\x1b[?25h";
    ASSERT_GE(out.size(), restore.size());
    EXPECT_EQ(out.substr(out.size() - restore.size()), restore);
  }
#endif
}

TEST_F(Renderer, FinishPutsBackTheSignalActionsThatWereThere) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSignals);
#ifndef _WIN32
  TerminalRenderer renderer(true, terminal.fd());
  renderer.Begin();
  struct sigaction during {};
  // A null new action makes sigaction only report the current one. Begin() has already replaced
  // the default here, though nothing is drawn yet.
  sigaction(SIGTERM, nullptr, &during);
  EXPECT_NE(during.sa_handler, SIG_DFL);
  renderer.Finish(EndKind::kNormal, screen);
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
#endif
}

TEST_F(Renderer, ANonBlockingTerminalThatIsSlowToReadStillGetsEveryByte) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoNonBlockingPipes);
#ifndef _WIN32
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // One picture of 2000 shade characters at 3 bytes each is 6000 bytes, so it cannot fit into the
  // 4096 byte pipe before the reader wakes.
  fcntl(ends[1], F_SETPIPE_SZ, 4096);  // smaller than one whole picture
  // The flags are read first so that adding O_NONBLOCK keeps the others. A write to the full pipe
  // now fails at once instead of waiting, and the renderer must go on until the rest is sent.
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  std::string received;
  std::thread reader([&] {
    usleep(100000);  // the first picture meets a full pipe
    char chunk[512];
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) received.append(chunk, got);
  });
  {
    TerminalRenderer renderer(true, ends[1]);
    renderer.Begin();
    for (int row = 1; row <= kScreenRows; ++row) {
      screen.MoveCursor(1, row);
      screen.WriteClipped(std::string(kScreenColumns, '\xB0'));
    }
    renderer.Present(screen);
    renderer.Finish(EndKind::kNormal, screen);
  }
  // Closing the write end gives the reader its end of file. Joining before that would wait for
  // ever, and received may be looked at only after the join.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  std::string shade;
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) shade += "\xE2\x96\x91";
  EXPECT_EQ(WithoutEscapes(received), shade);
  const std::string handBack = "\x1b[0m\x1b[?1049l\x1b[?25h";
  ASSERT_GE(received.size(), handBack.size());
  EXPECT_EQ(received.substr(received.size() - handBack.size()), handBack);
#endif
}

#ifndef _WIN32
// Standard output on a pseudo terminal for a scope.
class StandardOutputOnTerminal {
 public:
  // Each early return leaves saved_ at -1, which is how ok() tells a failed set-up; a master
  // opened by then is still closed by the destructor. O_NOCTTY keeps the pseudo terminal from
  // becoming the controlling one.
  StandardOutputOnTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    saved_ = dup(1);
    dup2(slave, 1);
    close(slave);
  }
  ~StandardOutputOnTerminal() {
    if (saved_ >= 0) {
      // Standard output goes back to its old target before the master closes.
      dup2(saved_, 1);
      close(saved_);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return saved_ >= 0; }
  // The window size the terminal tells (0 x 0: none).
  void SetWindow(int columns, int rows) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // Descriptor 1 is the pseudo terminal while ok() holds, so the size set here is the one a
    // query on standard output gets.
    ioctl(1, TIOCSWINSZ, &size);
  }

 private:
  int master_ = -1;
  int saved_ = -1;
};
#endif

TEST(DetectTerminal, NeedsATerminalOnStandardOutputAndAUsableTerm) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPseudoTerminals);
#ifndef _WIN32
  {
    StandardOutputOnTerminal onTerminal;
    if (!onTerminal.ok()) GTEST_SKIP() << "no pseudo terminal here";
    // A window of usable size leaves TERM as the one thing that decides the cases below.
    onTerminal.SetWindow(80, 25);
    struct Case {
      std::optional<std::string> term;
      bool isTerminal;
    } cases[] = {
        {"xterm", true}, {"screen", true}, {"dumb", false}, {"", false}, {std::nullopt, false}};
    for (const Case& c : cases) {
      ScopedEnv term("TERM", c.term);
      EXPECT_EQ(DetectTerminal().isTerminal, c.isTerminal) << "TERM=" << c.term.value_or("(unset)");
    }
  }
  // TERM is usable again, so a false result can come only from standard output being /dev/null.
  ScopedEnv term("TERM", "xterm");
  int saved = dup(1);
  int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  // The result is kept and checked after standard output is back, so that a failure message is not
  // lost in /dev/null.
  bool redirected = DetectTerminal().isTerminal;
  dup2(saved, 1);
  close(saved);
  close(devNull);
  EXPECT_FALSE(redirected);
#endif
}

TEST(DetectTerminal, DrawsOnAWindowOfAtLeast80x24AndCallsASmallerOrUntoldOneTooSmall) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPseudoTerminals);
#ifndef _WIN32
  StandardOutputOnTerminal onTerminal;
  if (!onTerminal.ok()) GTEST_SKIP() << "no pseudo terminal here";
  ScopedEnv term("TERM", "xterm");
  struct Case {
    int columns, rows;
    bool isTerminal, tooSmall;
    int rowsDrawn;
  } cases[] = {
      {80, 25, true, false, 25}, {80, 24, true, false, 24}, {132, 43, true, false, 25},
      {79, 24, false, true, 24}, {80, 23, false, true, 23}, {0, 0, false, true, 0},
  };
  // More than 25 rows are cut to 25, as in 132 x 43. One column or row under 80 x 24 refuses the
  // terminal and sets tooSmall, and so does an untold size of 0 x 0.
  for (const Case& c : cases) {
    onTerminal.SetWindow(c.columns, c.rows);
    const TerminalChoice choice = DetectTerminal();
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    EXPECT_EQ(choice.isTerminal, c.isTerminal);
    EXPECT_EQ(choice.tooSmall, c.tooSmall);
    if (c.isTerminal) {
      EXPECT_EQ(choice.rows, c.rowsDrawn);
    }
  }
#endif
}

TEST(DetectTerminal, NoColorTurnsColourOffOnlyWhenItIsThereAndNotEmpty) {
  struct Case {
    std::optional<std::string> value;
    bool colour;
  } cases[] = {{std::nullopt, true}, {"", true}, {"1", false}, {"no", false}};
  // The value itself is not read: "no" turns colour off just as "1" does. No terminal is needed,
  // because the colour answer does not depend on one.
  for (const Case& c : cases) {
    ScopedEnv noColor("NO_COLOR", c.value);
    EXPECT_EQ(DetectTerminal().colour, c.colour) << "NO_COLOR=" << c.value.value_or("(unset)");
  }
}

TEST_F(Renderer, DrawsNothingBelowTheLastRowOfA24RowTerminal) {
  TerminalRenderer renderer(true, terminal.fd(), 24);
  renderer.Begin();
  screen.At(1, 24) = Cell{'a', 0x07};
  screen.At(1, 25) = Cell{'b', 0x07};
  // The cursor itself is on the row that is not there, so the closing cursor move has to stay out
  // of row 25 as well.
  screen.MoveCursor(1, 25);
  renderer.Present(screen);
  const std::string out = terminal.Take();
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos) << "no move to row 25";
  EXPECT_EQ(WithoutEscapes(out).size(), 80u * 24) << "24 rows drawn, no more";
  // Offset 80 * 23 = 1840 is column 1 of row 24, the last row drawn; the "b" of row 25 is dropped.
  EXPECT_EQ(WithoutEscapes(out).substr(80 * 23, 1), "a");
  renderer.Finish(EndKind::kFatal, screen);
  const std::string fatal = terminal.Take();
  EXPECT_EQ(fatal.find("\x1b[25;"), std::string::npos) << "the error screen, too, stays in 24 rows";
  EXPECT_EQ(WithoutEscapes(fatal).size(), 80u * 24);
}

}  // namespace
}  // namespace vantrel
