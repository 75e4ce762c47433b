// Tests of the routing table: the count at start-up and the build with its
// sections, sources, MAILIN stamps, status texts and progress bar.
#include "echodata/route_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/run_options.h"
#include "host/settings.h"
#include "platform/dos_names.h"
#include "platform/screen.h"
#include "report/report_job.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::ScopedEnv;
using testing::TempTree;

constexpr char kSection[] = "ROUTING INSTRUCTIONS\n";
constexpr unsigned char kBar = 176;

class RouteTableTest : public ::testing::Test {
 protected:
  RouteTableTest() {
    settings.gtPath = "C:\\GT";
    settings.routingFileName = "ROUTING.BBS";
    settings.echoListPath = "C:\\GT\\ECHOLIST.BBS";
    settings.mailDrive = "M";
    options.showEchoNames = false;
    TheScreen().Reset();
  }

  void WriteRouting(const std::string& lines) { tree.Write("GT/ROUTING.BBS", Dos(lines)); }
  void AddMailinFile(const std::string& name) { tree.Write("mail/MAILIN/" + name, "x"); }

  // Both passes, as a run makes them.
  void CountAndBuild() {
    CountRoutedEchoes(job);
    BuildRouteTable(job);
  }

  static std::string Tags(const ReportJob& built) {
    std::string tags;
    for (const RouteEntry& entry : built.routeTable.entries) {
      tags += (tags.empty() ? "" : " ") + entry.tag;
    }
    return tags;
  }

  static std::string RowText(int row) {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) {
      text += static_cast<char>(TheScreen().At(column, row).character);
    }
    return text;
  }

  static int BarCells() {
    int cells = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (TheScreen().At(column, 13).character == kBar) ++cells;
    }
    return cells;
  }

  TempTree tree;
  ScopedEnv driveC{"VANTREL_DRIVE_C", tree.root()};
  ScopedEnv driveM{"VANTREL_DRIVE_M", tree.Path("mail")};
  Settings settings;
  RunOptions options;
  ReportJob job{settings, options};
};

struct SectionCase {
  const char* routing;
  int count;
  const char* tags;  // of the build, in order
};

TEST_F(RouteTableTest, TakesEchoLinesOnlyInsideRoutingSections) {
  const SectionCase cases[] = {
      {"x EONE y 1/1\nEND\n", 0, ""},
      {"ROUTING INSTRUCTIONS\nx EONE y 1/1\nEND\nx ETWO y 1/2\n"
       "ROUTING INSTRUCTIONS\nx ETHREE y 1/3\n",
       2, "EONE ETHREE"},
      {"ROUTING INSTRUCTIONS\nx EONE\n\nx ETWO y 1/2\n", 2, "EONE ETWO"},
      {"  ROUTING INSTRUCTIONS  \nx EONE\n  END \nx ETWO\n", 1, "EONE"},
      {"ROUTING  INSTRUCTIONS\nx EONE\n", 0, ""},
      {"ROUTING INSTRUCTIONS\nEONE\nx AONE y 1/1\nx  E\nx Eone\n", 2, "E EONE"},
      {"ROUTING INSTRUCTIONS\nx eabcdef y 123/045\nx EONE\n", 1, "EABCDEF EONE"},
      {"routing instructions\nx EONE\nend\nx ETWO\n", 0, "EONE"},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.routing);
    ReportJob fresh{settings, options};
    tree.Write("GT/ROUTING.BBS", Dos(c.routing));
    CountRoutedEchoes(fresh);
    BuildRouteTable(fresh);
    EXPECT_EQ(fresh.routedEchoCount, c.count);
    EXPECT_EQ(Tags(fresh), c.tags);
  }
}

struct EchoLineCase {
  const char* line;
  const char* tag;
  const char* source;
};

TEST_F(RouteTableTest, TagIsTheSecondWordAndSourceTheFourthOrSponsor) {
  const EchoLineCase cases[] = {
      {"x EABCDEF y 123/045", "EABCDEF", "123/045"},
      {"  x   EABCDEF  y  123/045  z", "EABCDEF", "123/045"},
      {"x EABCDEF y", "EABCDEF", "Sponsor"},
      {"x EABCDEF", "EABCDEF", "Sponsor"},
      {"x eabcdef y 123/045", "EABCDEF", "123/045"},
      {"x EXAMPLE-LONG y 1234/5678", "EXAMPLE", "1234/56"},
      {"x Eabc y sponsor", "EABC", "SPONSOR"},
  };
  std::string routing = kSection;
  for (const EchoLineCase& c : cases) routing += std::string(c.line) + "\n";
  WriteRouting(routing);
  CountAndBuild();
  ASSERT_EQ(job.routeTable.entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(job.routeTable.entries[i].tag.str(), cases[i].tag);
    EXPECT_EQ(job.routeTable.entries[i].source.str(), cases[i].source);
  }
}

struct StampCase {
  const char* tag;
  const char* stamp;
};

TEST_F(RouteTableTest, StampComesFromTheMatchingMailinFileName) {
  for (const char* name :
       {"f0042def.eab", "F0100.ESH", "F0200D.EFI", "F0300PLE.EXA", "F0400XYZ.EQB", "F0500\\EF.ECD",
        "F0600DEG.EAB.OLD", "F06DEG.EAB", "G0700DEH.EAB", "F0800DEI.EABX"}) {
    AddMailinFile(name);
  }
  const StampCase cases[] = {
      {"EABCDEF", "0042"},                            // another letter case
      {"ESH", "0100"},                                // nothing between "F????" and the dot
      {"EFIVD", "0200"},                              // one character there
      {"EXAMPLE-LONG", "0300"},                       // characters 5 to 7 of the whole word
      {"E?BCXYZ", "0400"},                            // "?" from the tag is a wild card
      {"ECD?\\EF", "0000"},                           // a separator in the tag part finds nothing
      {"ECD?/EF", "0000"},      {"EABCDEG", "0000"},  // only whole names match
      {"EABCDEH", "0000"},      {"EABCDEI", "0000"}, {"ENOFILE", "0000"},
  };
  std::string routing = kSection;
  for (const StampCase& c : cases) routing += std::string("x ") + c.tag + " y 1/1\n";
  WriteRouting(routing);
  CountAndBuild();
  ASSERT_EQ(job.routeTable.entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].tag);
    EXPECT_EQ(job.routeTable.entries[i].stamp.str(), cases[i].stamp);
  }
}

TEST_F(RouteTableTest, StampIsThatOfTheFirstMatchInDirectoryOrder) {
  for (const char* name : {"F3456DEF.EAB", "F1000XYZ.EAB", "F3500DEF.EAB", "F2000DEF.EAB"}) {
    AddMailinFile(name);
  }
  std::string expected;
  for (const DirectoryEntry& entry : ListDirectory("M:\\MAILIN")) {
    if (expected.empty() && MatchesDosPattern("F????DEF.EAB", entry.name)) {
      expected = entry.name.substr(1, 4);
    }
  }
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\nx E?BCDEF\n");
  CountAndBuild();
  ASSERT_EQ(job.routeTable.entries.size(), 2u);
  EXPECT_EQ(job.routeTable.entries[0].stamp.str(), expected);
  EXPECT_EQ(job.routeTable.entries[1].stamp.str(), expected);
}

TEST_F(RouteTableTest, MailinDirectoryIsFoundInAnotherLetterCase) {
  tree.Write("mail/MailIn/F0001DEF.EAB", "");
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\n");
  CountAndBuild();
  ASSERT_EQ(job.routeTable.entries.size(), 1u);
  EXPECT_EQ(job.routeTable.entries[0].stamp.str(), "0001");
}

TEST_F(RouteTableTest, WithoutMailinEveryStampIsZero) {
  tree.MakeDirectory("mail");
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\nx EOTHER\n");
  for (const char* drive : {"M", ""}) {
    SCOPED_TRACE(std::string("mail drive '") + drive + "'");
    settings.mailDrive = drive;
    ReportJob fresh{settings, options};
    ASSERT_EQ(EndOf([&] { BuildRouteTable(fresh); }), std::nullopt);
    ASSERT_EQ(fresh.routeTable.entries.size(), 2u);
    EXPECT_EQ(fresh.routeTable.entries[0].stamp.str(), "0000");
    EXPECT_EQ(fresh.routeTable.entries[1].stamp.str(), "0000");
  }
}

TEST_F(RouteTableTest, UnmappedMailDriveEndsTheBuildAtItsFirstEchoLine) {
  ScopedEnv unmapped{"VANTREL_DRIVE_M", std::nullopt};
  WriteRouting(std::string(kSection) + "x AONE\nEND\nx EABCDEF y 1/1\n");
  EXPECT_EQ(EndOf([&] { CountAndBuild(); }), std::nullopt);

  ReportJob second{settings, options};
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\n");
  std::optional<ProgramEnd> end = EndOf([&] { BuildRouteTable(second); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "Drive M: is not mapped: set VANTREL_DRIVE_M");
}

TEST_F(RouteTableTest, MissingRoutingFileEndsBothPassesWithItsPath) {
  settings.routingFileName = "ROUTES.TXT";
  WriteRouting(std::string(kSection) + "x EABCDEF\n");  // under the default name
  for (bool build : {false, true}) {
    SCOPED_TRACE(build ? "build" : "count");
    ReportJob fresh{settings, options};
    std::optional<ProgramEnd> end =
        EndOf([&] { build ? BuildRouteTable(fresh) : CountRoutedEchoes(fresh); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_EQ(end->line, "C:\\GT\\ROUTES.TXT does not exist!");
  }
}

TEST_F(RouteTableTest, BuildShowsItsStatusAndFillsTheBar) {
  WriteRouting(std::string(kSection) + "x EONE\nx ETWO\n");
  CountAndBuild();
  EXPECT_NE(RowText(9).find("Reading echomail dates into memory"), std::string::npos);
  EXPECT_EQ(BarCells(), 57);
  EXPECT_EQ(TheScreen().At(12, 13).character, kBar);
}

TEST_F(RouteTableTest, LowerCaseEchoLinesRunTheBarPastItsLength) {
  WriteRouting(std::string(kSection) + "x EONE\nx etwo\n");
  CountAndBuild();
  EXPECT_EQ(job.routedEchoCount, 1);
  EXPECT_EQ(job.routeTable.entries.size(), 2u);
  EXPECT_EQ(TheScreen().At(kScreenColumns, 13).character, kBar);
}

TEST_F(RouteTableTest, OnlyLowerCaseEchoLinesLeaveTheBarEmpty) {
  WriteRouting(std::string(kSection) + "x eone\nx etwo\n");
  ASSERT_EQ(EndOf([&] { CountAndBuild(); }), std::nullopt);
  EXPECT_EQ(job.routedEchoCount, 0);
  EXPECT_EQ(job.routeTable.entries.size(), 2u);
  EXPECT_EQ(BarCells(), 0);
}

TEST_F(RouteTableTest, EchoListIsLoadedFirstWhenNamesAreShown) {
  options.showEchoNames = true;
  WriteRouting(std::string(kSection) + "x EABCDEF\n");
  std::optional<ProgramEnd> end = EndOf([&] { BuildRouteTable(job); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kMessage);
  EXPECT_NE(RowText(9).find("Loading ECHOLIST.BBS into memory"), std::string::npos);

  tree.Write("GT/ECHOLIST.BBS", Dos("EABCDEF  one\n"));
  ReportJob second{settings, options};
  BuildRouteTable(second);
  EXPECT_TRUE(second.echoList.echoListLoaded);
  EXPECT_EQ(second.routeTable.entries.size(), 1u);
}

TEST_F(RouteTableTest, EchoListIsLeftAloneWhenNamesAreNotShown) {
  WriteRouting(std::string(kSection) + "x EABCDEF\n");
  ASSERT_EQ(EndOf([&] { BuildRouteTable(job); }), std::nullopt);
  EXPECT_FALSE(job.echoList.echoListLoaded);
}

TEST_F(RouteTableTest, TableIsBuiltOncePerRun) {
  AddMailinFile("F0001DEF.EAB");
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\n");
  CountAndBuild();
  EXPECT_TRUE(job.routeTableBuilt);

  std::filesystem::remove_all(tree.Path("mail/MAILIN"));
  AddMailinFile("F0999DEF.EAB");
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\nx EOTHER\n");
  BuildRouteTable(job);
  ASSERT_EQ(job.routeTable.entries.size(), 1u);
  EXPECT_EQ(job.routeTable.entries[0].stamp.str(), "0001");
}

TEST_F(RouteTableTest, KeepsEveryEchoLineBeyondFiveHundred) {
  std::string routing = kSection;
  for (int i = 1; i <= 600; ++i) {
    std::string number = std::to_string(i);
    routing += "x E" + std::string(6 - number.size(), '0') + number + " y 1/" + number + "\n";
  }
  WriteRouting(routing);
  CountAndBuild();
  EXPECT_EQ(job.routedEchoCount, 600);
  ASSERT_EQ(job.routeTable.entries.size(), 600u);
  const RouteEntry* last = job.routeTable.FindLast("E000600");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->source.str(), "1/600");
  EXPECT_EQ(BarCells(), 57);
}

TEST_F(RouteTableTest, FindLastGivesTheLastEntryOfATag) {
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\nx EOTHER\nx EABCDEF y 2/2\n");
  CountAndBuild();
  ASSERT_EQ(job.routeTable.entries.size(), 3u);
  const RouteEntry* found = job.routeTable.FindLast("EABCDEF");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &job.routeTable.entries[2]);
  EXPECT_EQ(found->source.str(), "2/2");
  EXPECT_EQ(job.routeTable.FindLast("eabcdef"), nullptr);
  EXPECT_EQ(job.routeTable.FindLast("EABCDE"), nullptr);
}

}  // namespace
}  // namespace vantrel
