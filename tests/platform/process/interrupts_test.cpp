// The signal ends of a run without a terminal: the temporary file of a
// replacement being written is removed, the old file stays whole, the line
// tells how many reports were done, and the signal still ends the program.
#include "platform/process/interrupts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <fstream>
#include <functional>
#include <string>

#include "platform/files/fault_injection.h"
#include "platform/files/kept_files.h"
#include "platform/files/replacement_file.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::TempTree;

TEST(Interrupts, ASignalRemovesTheTemporaryFileAndStillEndsTheProgram) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSignals);
#ifndef _WIN32
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    TempTree tree;
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallInterruptHandlers();
      ReplacementFile writer = ReplacementFile::Create("GTMSGS\\00001.MSG");
      writer.WriteLine(std::string(100000, 'n'));
      raise(signalNumber);
      _exit(0);  // not reached when the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
    EXPECT_EQ(tree.Names("GTMSGS"), std::vector<std::string>{"00001.MSG"});
  }
#endif
}

TEST(Interrupts, TheLineCountsReportsInTheirOwnWords) {
  struct Case {
    unsigned long count;
    const char* done;
    const char* line;
  };
  const Case cases[] = {
      {0, "rewritten", "Interrupted: 0 reports rewritten before the stop"},
      {1, "rewritten", "Interrupted: 1 report rewritten before the stop"},
      {11, "undone", "Interrupted: 11 reports undone before the stop"},
      {4294967295ul, "undone", "Interrupted: 4294967295 reports undone before the stop"},
  };
  for (const Case& c : cases) {
    char line[128];
    EXPECT_EQ(std::string(line, InterruptedLine(c.count, c.done, line, sizeof line)), c.line)
        << c.count;
  }
  char tooShort[16];
  EXPECT_EQ(std::string(tooShort, InterruptedLine(7, "undone", tooShort, sizeof tooShort)),
            "Interrupted: 7 r");
}

// What a child that was ended by a signal wrote to standard error, after
// `work` in it; the status it ended with.
#ifndef _WIN32
std::string StandardErrorOfSignalledChild(const std::function<void()>& work, int& status) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    InstallInterruptHandlers();
    work();
    raise(SIGTERM);
    _exit(0);  // not reached when the signal ends the program
  }
  close(pipeEnds[1]);
  std::string error;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
  close(pipeEnds[0]);
  waitpid(child, &status, 0);
  return error;
}
#endif

TEST(Interrupts, AReportCountsOnceItsRenameIsMade) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSignals);
#ifndef _WIN32
  struct Case {
    const char* name;
    std::function<void()> work;
    const char* error;
  };
  const Case cases[] = {
      {"no count started (a dry run)", [] {}, ""},
      {"nothing renamed yet", [] { StartInterruptCount("rewritten"); },
       "Interrupted: 0 reports rewritten before the stop\n"},
      {"one renamed, the next one written but not renamed",
       [] {
         StartInterruptCount("rewritten");
         ReplacementFile first = ReplacementFile::Create("00001.MSG");
         first.WriteLine("new");
         first.CountAsWork();
         first.Commit();
         ReplacementFile second = ReplacementFile::Create("00002.MSG");
         second.WriteLine("new");
         second.CountAsWork();
         raise(SIGTERM);
       },
       "Interrupted: 1 report rewritten before the stop\n"},
      {"one swapped in and straight back out (not the version read)",
       [] {
         StartInterruptCount("rewritten");
         ReplacementFile::Create("00001.MSG").Commit();
         ReplacementFile changed = ReplacementFile::Create("00001.MSG");
         changed.WriteLine("new");
         changed.CountAsWork();
         const FileIdentity notRead{};
         if (changed.Commit(&notRead)) _exit(3);
       },
       "Interrupted: 0 reports rewritten before the stop\n"},
      {"a replacement abandoned, one counted at once",
       [] {
         StartInterruptCount("undone");
         ReplacementFile abandoned = ReplacementFile::Create("00001.MSG");
         abandoned.CountAsWork();
         abandoned.Abandon();
         ReplacementFile other = ReplacementFile::Create("00002.MSG");
         other.Commit();
         CountInterruptWorkDone();
       },
       "Interrupted: 1 report undone before the stop\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    int status = 0;
    EXPECT_EQ(StandardErrorOfSignalledChild(c.work, status), c.error);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  }
#endif
}

// A signal that comes between the swap of a new version and its check
// waits for the check: the handler finds the new version standing (it
// counts) or, when the old one had changed, swapped back out (it does
// not); either way no temporary file is left and no write of the host lost.
TEST(Interrupts, ASignalDuringTheSwapWaitsForItsCheck) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSignals);
#ifndef _WIN32
  struct Case {
    const char* name;
    bool hostWritesFirst;  // into the old version, just before the swap
    const char* message;
    const char* error;
  };
  const Case cases[] = {
      {"the old version as read", false, "new\r\n",
       "Interrupted: 1 report rewritten before the stop\n"},
      {"the old version changed", true, "old\r\nthe host's line\r\n",
       "Interrupted: 0 reports rewritten before the stop\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.Write("00001.MSG", "old\r\n");
    const auto work = [&] {
      StartInterruptCount("rewritten");
      ReplacementFile writer = ReplacementFile::Create("00001.MSG");
      writer.WriteLine("new");
      writer.CountAsWork();
      const FileIdentity read = FingerprintOf("00001.MSG")->identity;
      // The check of what the swap took out: the signal comes here.
      SetFileOperationHookForTesting([&](std::string_view operation, const std::string& path) {
        if (operation != "check" || !path.ends_with(".new")) return;
        if (c.hostWritesFirst) std::ofstream(path, std::ios::app) << "the host's line\r\n";
        raise(SIGTERM);
      });
      writer.Commit(&read);
      _exit(3);  // not reached: the signal ends the program once the step is whole
    };
    int status = 0;
    EXPECT_EQ(StandardErrorOfSignalledChild(work, status), c.error);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(tree.Read("00001.MSG"), c.message);
    EXPECT_EQ(tree.Names(""), std::vector<std::string>{"00001.MSG"});
  }
#endif
}

TEST(Interrupts, TheLastRemovePutsBackTheActionsThatWereThere) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSignals);
#ifndef _WIN32
  InstallInterruptHandlers();
  InstallInterruptHandlers();
  RemoveInterruptHandlers();
  struct sigaction during {};
  sigaction(SIGTERM, nullptr, &during);
  EXPECT_NE(during.sa_handler, SIG_DFL);
  RemoveInterruptHandlers();
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
#endif
}

}  // namespace
}  // namespace vantrel
