// Whole runs as a sysop meets them on a real host: the date the host's
// clock is set to, and the settings that must end a run before it writes
// anything. Each run that ends must leave the tree exactly as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The environment of a case for the time of one run.
struct CaseEnv {
  explicit CaseEnv(const Env& env) {
    scopes.reserve(env.size() + 2);
    // Unless a case sets them, the test's own environment does not count.
    scopes.emplace_back("VANTREL_TODAY", std::nullopt);
    scopes.emplace_back("VANTREL_YEARS_BACK", std::nullopt);
    for (const auto& [name, value] : env) scopes.emplace_back(name, value);
  }
  std::vector<testing::ScopedEnv> scopes;
};

struct EndCase {
  const char* name;
  Env env;
  std::string error;  // standard error, exact; the exit code is 1
};

const EndCase kEnds[] = {
    {"both date settings",
     {{"VANTREL_TODAY", "1995-03-15"}, {"VANTREL_YEARS_BACK", "28"}},
     "Error: Set VANTREL_TODAY or VANTREL_YEARS_BACK, not both\n"},
    {"both date settings, empty",
     {{"VANTREL_TODAY", ""}, {"VANTREL_YEARS_BACK", ""}},
     "Error: Set VANTREL_TODAY or VANTREL_YEARS_BACK, not both\n"},
    {"years back in words",
     {{"VANTREL_YEARS_BACK", "twenty"}},
     "Error: VANTREL_YEARS_BACK must be a whole number of years\n"},
    {"today in another form",
     {{"VANTREL_TODAY", "15/03/1995"}},
     "Error: VANTREL_TODAY must be a date YYYY-MM-DD\n"},
    {"today past the last stamp",
     {{"VANTREL_TODAY", "2014-05-19"}},
     "Error: Today is past 2014-05-18: set VANTREL_YEARS_BACK\n"},
    {"today before the first stamp",
     {{"VANTREL_TODAY", "1986-12-31"}},
     "Error: Today is past 2014-05-18: set VANTREL_YEARS_BACK\n"},
};

// The date is tested at start-up: a night with nothing to rewrite, and a
// dry run, fail the same way.
TEST(RealHost, EachWrongDateEndsTheRunAtStartUpBeforeAnythingIsWritten) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool withReport;
  } runs[] = {
      {"a run", {}, true},
      {"a run with nothing to rewrite", {}, false},
      {"a dry run", {"-n"}, true},
      {"a dry run with nothing to rewrite", {"--dry-run"}, false},
  };
  for (const EndCase& c : kEnds) {
    for (const auto& way : runs) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.what);
      TempTree tree;
      WriteHost(tree);
      if (!way.withReport) tree.Write("c/MSGS/MESSAGE.CTL", PlainRecord(2));
      const Snapshot before = Take(tree);
      CaseEnv env(c.env);
      const RunResult run = RunOn(tree, kGtPath, way.arguments);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.error, c.error);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(Take(tree), before);
    }
  }
}

// A message base on a drive mapped to a directory that is not there: the
// mapping is named, not the MESSAGE.CTL that follows from it.
TEST(RealHost, ADriveMappedToNoDirectoryIsNamedWhereItIsFirstUsed) {
  TempTree tree;
  WriteHost(tree);
  tree.Write("c/GT/GTMDIR.BBS", Dos("1 ~E:\\MSGS\n"));
  const Snapshot before = Take(tree);
  CaseEnv env({{"VANTREL_DRIVE_E", tree.Path("gone")}});
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.error,
            "Error: Drive E: is mapped to " + tree.Path("gone") + ", which is not a directory\n");
  EXPECT_EQ(Take(tree), before);
}

// The report of the sound host as a run on the system's date rewrites it.
std::string SoundRewrite() {
  TempTree sound;
  WriteHost(sound);
  CaseEnv env({});
  EXPECT_EQ(RunOn(sound, kGtPath).exitCode, 0);
  return sound.Read("c/MSGS/GTMSGS/00001.MSG");
}

TEST(RealHost, CountsAgesOnTheHostsClockSetBack) {
  // The same day reached three ways: the system's date itself, 28 years
  // later with VANTREL_YEARS_BACK, and any day with VANTREL_TODAY.
  const std::string rewritten = SoundRewrite();
  ASSERT_NE(rewritten.find("Conferences Available at 123/045:"), std::string::npos);

  const struct {
    const char* what;
    Env env;
    int systemYear;
  } ways[] = {
      {"28 years back", {{"VANTREL_YEARS_BACK", "28"}}, kYear + 28},
      {"a date given", {{"VANTREL_TODAY", "1995-03-15"}}, 2026},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    TempTree tree;
    WriteHost(tree);
    CaseEnv env(way.env);
    const RunResult run = RunOn(tree, kGtPath, {}, way.systemYear);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/00001.MSG"), rewritten);
  }
}

// Every setting from the file named on the command line, none in the
// environment: the same rewrite as the environment's.
TEST(RealHost, ARunTakesItsSettingsFromTheFileItIsGiven) {
  const std::string rewritten = SoundRewrite();
  TempTree tree;
  WriteHost(tree);
  tree.Write("vantrel.conf", "# the host\nGTPATH='C:\\GT'\nVANTREL_DRIVE_C=\"" + tree.Path("c") +
                                 "\"\nVANTREL_DRIVE_M='" + tree.Path("m") +
                                 "'\nVANTREL_YEARS_BACK=1\n");
  testing::FixedDate date(kYear + 1, kMonth, kDay);
  CaseEnv env({{"GTPATH", std::nullopt},
               {"VANTREL_DRIVE_C", std::nullopt},
               {"VANTREL_DRIVE_M", std::nullopt}});
  testing::CapturedConsole console;
  EXPECT_EQ(RunProgram({"-vc", tree.Path("vantrel.conf")}, nullptr), 0) << console.Error();
  EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/00001.MSG"), rewritten);
}

// The closing lines on standard error: each report left unchanged, named by
// file and message, then the partial record at MESSAGE.CTL's end.
TEST(RealHost, ClosingLinesNameTheMessageAndThePartialRecord) {
  TempTree tree;
  WriteHost(tree);
  tree.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=M\nVE=16\n"));
  tree.Write("c/MSGS/GTMSGS/00001.MES", Dos("\x18SOM0\nfirst\n\x18SOM1\nsecond\n"));
  tree.Write("c/MSGS/MESSAGE.CTL", ReportRecord(3) + ReportRecord(2) + std::string(100, 'x'));
  const Snapshot before = Take(tree);
  CaseEnv env({});
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.error,
            "Left unchanged: 00001.MES, message 3 (no section 2)\n"
            "Left unchanged: 00001.MES, message 2 (no conference table)\n"
            "MESSAGE.CTL ends in a partial record of 100 bytes, left as it is\n");
  EXPECT_EQ(Take(tree), before);
}

std::string SettingsFile(std::string_view od, std::string_view md, std::string_view ve) {
  return Dos("OD=" + std::string(od) + "\nRF=ROUTING.BBS\nMD=" + std::string(md) +
             "\nVE=" + std::string(ve) + "\n");
}

TEST(RealHost, TakesOnlyAWholeNumberOfDaysForOd) {
  const std::pair<std::string, bool> cases[] = {
      {"14", true},         {"  +14", true}, {"0", true},   {"32767", true},  {"00030", true},
      {"two weeks", false}, {"-0", false},   {"-1", false}, {"32768", false}, {"14 ", true},
      {"", false},          {"+", false},    {"  ", false}, {"1e3", false},   {"+-1", false},
  };
  for (const auto& [od, usable] : cases) {
    SCOPED_TRACE("OD '" + od + "'");
    TempTree tree;
    WriteHost(tree);
    tree.Write("c/GT/VANTREL.CNF", SettingsFile(od, "M", "15"));
    const Snapshot before = Take(tree);
    CaseEnv env({});
    const RunResult run = RunOn(tree, kGtPath);
    if (usable) {
      EXPECT_EQ(run.exitCode, 0) << run.error;
    } else {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.error, "Error: OD in VANTREL.CNF must be a number of days\n");
      EXPECT_EQ(Take(tree), before);
    }
  }
}

// Every wrong setting at once, then mended one by one: each end comes in
// its turn, and none writes anything.
TEST(RealHost, TheEndsAtStartUpAndAtTheFirstReportComeInTheirOrder) {
  struct Step {
    std::string od, md, ve;
    Env env;
    std::string error;
  };
  const Env bothDates = {{"VANTREL_TODAY", "1995-03-15"}, {"VANTREL_YEARS_BACK", "28"}};
  const Step steps[] = {
      // The date first: it is tested at start-up.
      {"soon", "", "17", bothDates, "Error: Set VANTREL_TODAY or VANTREL_YEARS_BACK, not both\n"},
      {"soon", "", "17", {}, "Error: No mail drive in VANTREL.CNF: please run Vantrel setup\n"},
      {"soon", "X", "17", {}, "Error: No MAILIN directory on drive X:\n"},
      {"soon",
       "M",
       "17",
       {},
       "Error: Unknown host version in VANTREL.CNF, please run \"Vantrel setup\"\n"},
      {"soon", "M", "15", {}, "Error: OD in VANTREL.CNF must be a number of days\n"},
      {"14", "M", "15", {}, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.error);
    TempTree tree;
    WriteHost(tree);
    tree.MakeDirectory("x");
    tree.Write("c/GT/VANTREL.CNF", SettingsFile(step.od, step.md, step.ve));
    const Snapshot before = Take(tree);
    testing::ScopedEnv driveX("VANTREL_DRIVE_X", tree.Path("x"));
    CaseEnv env(step.env);
    const RunResult run = RunOn(tree, kGtPath);
    EXPECT_EQ(run.error, step.error);
    EXPECT_EQ(run.exitCode, step.error.empty() ? 0 : 1);
    if (!step.error.empty()) {
      EXPECT_EQ(Take(tree), before);
    }
  }
}

// A message file that is a symbolic link: replaced through the link when it
// points into the message base, refused when it points elsewhere.
TEST(RealHost, AMessageFileThatIsALinkIsReplacedThroughItOnlyInsideTheMessageBase) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  const std::string rewritten = SoundRewrite();

  const struct {
    const char* where;
    const char* target;  // relative to GTMSGS
    const char* file;    // the target, relative to the tree
    int exitCode;
    std::string error;
  } cases[] = {
      {"inside the message base", "../KEEP/00001.MSG", "c/MSGS/KEEP/00001.MSG", 0, ""},
      {"outside the message base", "../../ELSEWHERE/00001.MSG", "c/ELSEWHERE/00001.MSG", 5,
       "Runtime error 5: cannot replace C:\\MSGS\\GTMSGS\\00001.MSG\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    TempTree tree;
    WriteHost(tree);
    const std::string report = tree.Read("c/MSGS/GTMSGS/00001.MSG");
    fs::remove(tree.Path("c/MSGS/GTMSGS/00001.MSG"));
    tree.Write(c.file, report);
    fs::create_symlink(c.target, tree.Path("c/MSGS/GTMSGS/00001.MSG"));
    const Snapshot before = Take(tree);
    CaseEnv env({});
    const RunResult run = RunOn(tree, kGtPath);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.error, c.error);
    EXPECT_TRUE(fs::is_symlink(tree.Path("c/MSGS/GTMSGS/00001.MSG")));
    if (c.exitCode == 0) {
      EXPECT_EQ(tree.Read(c.file), rewritten);
    } else {
      EXPECT_EQ(Take(tree), before);
    }
  }
}

}  // namespace
}  // namespace vantrel::hostile
