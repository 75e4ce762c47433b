// The signal ends of a run without a terminal: the temporary file of a
// replacement being written is removed, the old file stays whole, and the
// signal still ends the program.
#include "platform/process/interrupts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <string>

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
