// Dry runs (-n) and the closing lines of -v, whole in-process runs on small
// host trees: what a dry run shows for GT15 and GT16, that it writes
// nothing anywhere, reads MESSAGE.CTL only and under a shared lock, draws no
// screen, and what -v adds at a normal end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "platform/screen/screen.h"
#include "tests/app/hostile_host.h"

namespace vantrel::hostile {
namespace {

using namespace std::literals;

// The bytes with every CR LF as LF.
std::string Unix(std::string_view dos) {
  std::string out;
  for (std::size_t i = 0; i < dos.size(); ++i) {
    if (dos.substr(i, 2) != "\r\n") out += dos[i];
  }
  return out;
}

// The GT16 host: message 13 is section 2 of 00002.MES, between messages of
// other sections, with a header text.
void WriteGt16Host(const TempTree& tree) {
  WriteHost(tree);
  tree.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=M\nVE=16\n"));
  tree.Write("c/GT/VANTREL.TXT", Dos("Sysop's header\n"));
  fs::remove(tree.Path("c/MSGS/GTMSGS/00001.MSG"));
  fs::remove(tree.Path("c/MSGS/GTMSGS/00002.MSG"));
  tree.Write("c/MSGS/MESSAGE.CTL", PlainRecord(12) + ReportRecord(13));
  tree.Write("c/MSGS/GTMSGS/00002.MES",
             Dos("\x18SOM0\nmessage 11\n\x18SOM1\nmessage 12\n\x18SOM2\n"s + kReport +
                 "\x18SOM3\nmessage 14\n"));
}

// What a normal run writes into a message file of the host.
std::string AfterNormalRun(void (*write)(const TempTree&), const std::string& file) {
  TempTree tree;
  write(tree);
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  return tree.Read(file);
}

TEST(DryRun, ShowsWhatEachReportWouldBeWrittenAsAndWritesNothingAnywhere) {
  const std::string gt15 = AfterNormalRun(WriteHost, "c/MSGS/GTMSGS/00001.MSG");
  const std::string gt16 = AfterNormalRun(WriteGt16Host, "c/MSGS/GTMSGS/00002.MES");
  // GT16: the message's own section, from its marker line (with the header
  // after it) to the next marker line.
  const std::size_t start = gt16.find("\x18SOM2\r\n");
  const std::string section = gt16.substr(start, gt16.find("\x18SOM3") - start);
  ASSERT_NE(section.find("Sysop's header"), std::string::npos);
  const struct {
    const char* name;
    void (*write)(const TempTree&);
    const char* option;
    std::string output;
  } cases[] = {
      {"GT15 -n", WriteHost, "-n", "==> 00001.MSG, message 1 <==\n" + Unix(gt15)},
      {"GT15 --dry-run", WriteHost, "--dry-run", "==> 00001.MSG, message 1 <==\n" + Unix(gt15)},
      // The marker's Ctrl-X is a control byte: shown, not sent raw.
      {"GT16 -n", WriteGt16Host, "-n",
       "==> 00002.MES, message 13 <==\n\\x18" + Unix(section).substr(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;  // also the current directory of the run
    c.write(tree);
    const Snapshot before = Take(tree);
    const RunResult run = RunOn(tree, kGtPath, {c.option});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(Take(tree), before);
  }
}

TEST(DryRun, ShowsTheHostsCharactersInUtf8WhereTheLocaleIsUtf8) {
  TempTree tree;
  WriteHost(tree);
  const Snapshot before = Take(tree);
  ASSERT_NE(tree.Read("c/MSGS/GTMSGS/00001.MSG").find("\xFB    ETOYOUE"), std::string::npos);
  const RunResult run = RunOn(tree, kGtPath, {"-n"}, kYear, ReaderCharset::kUtf8);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_NE(run.output.find("\n   \u221A    ETOYOUE        To you echo"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find('\xFB'), std::string::npos) << "no code page 437 byte left raw";
  EXPECT_EQ(Take(tree), before) << "the host's file keeps its own bytes";
}

TEST(DryRun, TheEchoListsHaltLineGoesToStandardErrorNotIntoTheText) {
  TempTree tree;
  WriteHost(tree);
  fs::remove(tree.Path("c/GT/ECHOLIST.BBS"));
  const RunResult run = RunOn(tree, kGtPath, {"-n"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error, "EchoList not found in GTPATH, PROGRAM HALTING\n");
}

TEST(DryRun, AReportLeftUnchangedShowsNothingAndIsNamedOnStandardError) {
  TempTree tree;
  WriteHost(tree);
  tree.Write("c/MSGS/GTMSGS/00001.MSG", Dos("By: NETMAIL SYSTEM\nno table here\n"));
  const Snapshot before = Take(tree);
  const RunResult run = RunOn(tree, kGtPath, {"-n"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error, "Left unchanged: 00001.MSG, message 1 (no conference table)\n");
  EXPECT_EQ(Take(tree), before);
}

TEST(DryRun, WorksOnAMessageBaseThatMayNotBeWritten) {
  TempTree tree;
  WriteHost(tree);
  testing::Immutable immutable;
  for (const char* path :
       {"c/MSGS/MESSAGE.CTL", "c/MSGS/GTMSGS/00001.MSG", "c/MSGS/GTMSGS", "c/MSGS", ""}) {
    if (!immutable.Set(tree.Path(path))) GTEST_SKIP() << "no immutable files here";
  }
  const Snapshot before = Take(tree);
  const RunResult normal = RunOn(tree, kGtPath);
  EXPECT_EQ(normal.exitCode, 5) << "a normal run needs to write MESSAGE.CTL";
  const RunResult dry = RunOn(tree, kGtPath, {"-n"});
  EXPECT_EQ(dry.exitCode, 0) << dry.error;
  EXPECT_EQ(dry.output.rfind("==> 00001.MSG, message 1 <==\n", 0), 0u) << dry.output;
  EXPECT_EQ(Take(tree), before);
}

TEST(DryRun, SharesTheLockWithReadersButNotWithAWritingRun) {
  TempTree tree;
  WriteHost(tree);
  const std::string control = tree.Path("c/MSGS/MESSAGE.CTL");
  {
    // A normal run holds the lock exclusively: the dry run does not start.
    HeldLock writer(control, RunLockMode::kExclusive);
    const RunResult run = RunOn(tree, kGtPath, {"-n"});
    EXPECT_EQ(run.exitCode, kTryLaterExitCode);
    EXPECT_EQ(run.error, "Error: MESSAGE.CTL is in use by another Vantrel run\n");
    EXPECT_EQ(run.output, "");
  }
  {
    // Another dry run shares it; a normal run started meanwhile does not.
    HeldLock reader(control, RunLockMode::kShared);
    EXPECT_EQ(RunOn(tree, kGtPath, {"-n"}).exitCode, 0);
    const RunResult normal = RunOn(tree, kGtPath);
    EXPECT_EQ(normal.exitCode, kTryLaterExitCode);
    EXPECT_EQ(normal.error, "Error: MESSAGE.CTL is in use by another Vantrel run\n");
  }
}

// Remembers whether anything was ever drawn.
class DrawingSink : public ScreenSink {
 public:
  void Present(const Screen&) override { presented = true; }
  void Pause(int) override {}
  bool presented = false;
};

TEST(DryRun, DrawsNoScreen) {
  TempTree tree;
  WriteHost(tree);
  DrawingSink sink;
  SetScreenSink(&sink);
  testing::FixedDate date(kYear, kMonth, kDay);
  testing::ScopedEnv gt("GTPATH", kGtPath);
  testing::ScopedEnv c("VANTREL_DRIVE_C", tree.Path("c"));
  testing::ScopedEnv m("VANTREL_DRIVE_M", tree.Path("m"));
  testing::CapturedConsole console;
  RunVantrel(ParseCommandLine({"-n"}));
  SetScreenSink(nullptr);
  EXPECT_FALSE(sink.presented);
  EXPECT_NE(console.Output(), "");
}

TEST(Verbose, SaysWhatBecameOfEachReport) {
  TempTree tree;
  WriteHost(tree);
  // A second report, left unchanged, and a third already rebuilt by a run
  // that stopped before marking it.
  const std::string rebuilt = AfterNormalRun(WriteHost, "c/MSGS/GTMSGS/00001.MSG");
  tree.Write("c/MSGS/MESSAGE.CTL",
             PlainRecord(2) + ReportRecord(1) + ReportRecord(3) + ReportRecord(4));
  tree.Write("c/MSGS/GTMSGS/00003.MSG", Dos("no table\n"));
  tree.Write("c/MSGS/GTMSGS/00004.MSG", rebuilt);
  const std::string counts =
      "1 received, 1 sent, 1 available, 1 sponsored, 0 not seen, 0 never arrived";
  const RunResult dry = RunOn(tree, kGtPath, {"-v", "-n"});
  EXPECT_EQ(dry.exitCode, 0);
  EXPECT_EQ(dry.output.substr(dry.output.find("\nWould rewrite") + 1),
            "Would rewrite 00001.MSG, message 1, for 001/002: " + counts +
                "\n"
                "Would mark 00004.MSG, message 4 (already rebuilt)\n"
                "2 reports would be rewritten, 1 left unchanged; today 1995-03-15\n");
  EXPECT_EQ(dry.error, "Left unchanged: 00003.MSG, message 3 (no conference table)\n");

  const RunResult run = RunOn(tree, kGtPath, {"--verbose"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "Rewrote 00001.MSG, message 1, for 001/002: " + counts +
                            "\n"
                            "Marked 00004.MSG, message 4 (already rebuilt)\n"
                            "2 reports rewritten, 1 left unchanged; today 1995-03-15\n");
  EXPECT_EQ(run.error, "Left unchanged: 00003.MSG, message 3 (no conference table)\n");

  // Nothing is left to do, and an end that is not normal says no more.
  EXPECT_EQ(RunOn(tree, kGtPath, {"-v"}).output,
            "0 reports rewritten, 1 left unchanged; today 1995-03-15\n");
  const RunResult fatal = RunOn(tree, "", {"-v"});
  EXPECT_EQ(fatal.exitCode, 1);
  EXPECT_EQ(fatal.output, "");
}

}  // namespace
}  // namespace vantrel::hostile
