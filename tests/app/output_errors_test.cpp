// Standard output that cannot be written (a full disk), whole in-process
// runs: every command that writes there ends with run-time error 101 and
// the system's reason instead of exit 0, once the reports in hand are done
// (the batch of them, each file and its record): the message base whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/files/fault_injection.h"
#include "platform/files/record_file.h"
#include "platform/screen/console.h"
#include "tests/app/hostile_host.h"

namespace vantrel::hostile {
namespace {

constexpr const char* kFullDiskLine =
    "Runtime error 101: cannot write standard output (No space left on device)\n";

// Takes no byte, as a full disk would.
class FullDisk : public std::streambuf {
 protected:
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
};

// A whole run with standard output on a full disk.
RunResult RunToFullDisk(const TempTree& tree, std::vector<std::string> arguments) {
  FullDisk disk;
  std::ostream output(&disk);
  std::ostringstream error;
  std::istringstream input;
  testing::FixedDate date(kYear, kMonth, kDay);
  testing::ScopedEnv gt("GTPATH", kGtPath);
  testing::ScopedEnv c("VANTREL_DRIVE_C", tree.Path("c"));
  testing::ScopedEnv m("VANTREL_DRIVE_M", tree.Path("m"));
  SetConsoleStreamsForTesting(&input, &output, &error);
  const int exitCode = RunProgram(std::move(arguments), nullptr);
  SetConsoleStreamsForTesting(nullptr, nullptr, nullptr);
  return {exitCode, "", error.str()};
}

// Two reports, messages 1 and 3.
void WriteTwoReports(const TempTree& tree) {
  WriteHost(tree);
  tree.Write("c/MSGS/MESSAGE.CTL", PlainRecord(2) + ReportRecord(1) + ReportRecord(3));
  tree.Write("c/MSGS/GTMSGS/00003.MSG", Dos(kReport));
}

// What a run that stops after the first of the two reports leaves: that
// report rewritten and its record marked, the second as it was.
Snapshot FirstReportOnly(const Snapshot& original, const Snapshot& rewritten) {
  Snapshot base = rewritten;
  base["c/MSGS/GTMSGS/00003.MSG"] = original.at("c/MSGS/GTMSGS/00003.MSG");
  std::string& control = base["c/MSGS/MESSAGE.CTL"].bytes;
  control = control.substr(0, 2 * kRecordSize) +
            original.at("c/MSGS/MESSAGE.CTL").bytes.substr(2 * kRecordSize);
  return base;
}

TEST(OutputErrors, EveryCommandThatWritesStandardOutputEndsWithError101) {
  enum class After { kAsItWas, kFirstReport, kBothReports };
  struct Case {
    std::vector<std::string> arguments;
    bool afterARun;                                   // an undo needs a kept run
    After after;                                      // the base after it
    std::optional<std::string> batch = std::nullopt;  // reports put in place together
  };
  const Case cases[] = {
      // The -v line of the first report is lost: the run goes no further
      // than the batch that holds it, here that report alone ...
      {{"-v"}, false, After::kFirstReport, "1"},
      // ... and here both, each whole.
      {{"-v"}, false, After::kBothReports},
      {{"-n"}, false, After::kAsItWas},
      {{"--undo", "-v"}, true, After::kAsItWas},
      {{"--version"}, false, After::kAsItWas},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " in batches of " + c.batch.value_or("64"));
    testing::ScopedEnv batch("VANTREL_TEST_BATCH", c.batch);
    TempTree tree;
    WriteTwoReports(tree);
    const Snapshot original = MessageBase(Take(tree));
    TempTree rewritten;
    WriteTwoReports(rewritten);
    ASSERT_EQ(RunOn(rewritten, kGtPath).exitCode, 0);
    if (c.afterARun) {
      ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
    }

    const RunResult run = RunToFullDisk(tree, c.arguments);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.error, kFullDiskLine);
    const Snapshot after = c.after == After::kAsItWas ? original
                           : c.after == After::kFirstReport
                               ? FirstReportOnly(original, MessageBase(Take(rewritten)))
                               : MessageBase(Take(rewritten));
    EXPECT_EQ(MessageBase(Take(tree)), after);
  }
}

TEST(OutputErrors, ADryRunStopsOnceTheReportItShowedIsDone) {
  TempTree tree;
  WriteTwoReports(tree);
  std::vector<std::string> opened;
  SetFileOperationHookForTesting([&](std::string_view operation, const std::string& path) {
    if (operation == "open" && path.find("GTMSGS") != std::string::npos) opened.push_back(path);
  });
  const RunResult run = RunToFullDisk(tree, {"-n"});
  SetFileOperationHookForTesting(nullptr);
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_EQ(run.error, kFullDiskLine);
  EXPECT_EQ(opened, std::vector<std::string>{tree.Path("c/MSGS/GTMSGS/00001.MSG")});
}

}  // namespace
}  // namespace vantrel::hostile
