// Tests of the routing table: the count at start-up and the read with its
// sections, sources, MAILIN stamps, status text and bar reports.
#include "echodata/route_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/progress.h"
#include "host/settings.h"
#include "platform/files/dos_names.h"
#include "platform/files/fault_injection.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/recorded_progress.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::RecordedProgress;
using testing::ScopedEnv;
using testing::TempTree;

// Each test builds a host tree with drive C at its root and drive M at its mail directory, then
// runs one or both passes over ROUTING.BBS: CountRoutedEchoes gives a number, ReadRouteTable the
// entries and the progress reports. Stamps come from the names of files in MAILIN, so these must
// be in place before the read. The two passes treat lower-case letters differently, so the tests
// state the count and the entries separately. A build that ends early is caught by EndOf as a
// ProgramEnd.
constexpr char kSection[] = "ROUTING INSTRUCTIONS\n";

class RouteTableTest : public ::testing::Test {
 protected:
  RouteTableTest() {
    settings.gtPath = "C:\\GT";
    settings.routingFileName = "ROUTING.BBS";
    settings.echoListPath = "C:\\GT\\ECHOLIST.BBS";
    settings.mailDrive = "M";
    // An echo line ends the read when this directory is missing, so it is there from the start,
    // empty. Tests of other states remove or replace it.
    tree.MakeDirectory("mail/MAILIN");
  }

  void WriteRouting(const std::string& lines) { tree.Write("GT/ROUTING.BBS", Dos(lines)); }
  // Only the name matters to the stamp; the single byte is filler.
  void AddMailinFile(const std::string& name) { tree.Write("mail/MAILIN/" + name, "x"); }

  // Both passes, as a run makes them.
  void CountAndRead() {
    count = CountRoutedEchoes(settings);
    table = ReadRouteTable(settings, progress);
  }

  // Joins the tags with single blanks in table order, so one string comparison checks number,
  // order and spelling. An empty table gives "".
  static std::string Tags(const RouteTable& built) {
    std::string tags;
    for (const RouteEntry& entry : built.entries) {
      tags += (tags.empty() ? "" : " ") + entry.tag;
    }
    return tags;
  }

  TempTree tree;
  // Both mappings are initialised from tree and so must be declared after it.
  ScopedEnv driveC{"VANTREL_DRIVE_C", tree.root()};
  ScopedEnv driveM{"VANTREL_DRIVE_M", tree.Path("mail")};
  Settings settings;
  RecordedProgress progress;
  // A test that looks at the count without a count pass sees -1, which no case expects, while 0 is
  // a real result.
  std::int32_t count = -1;
  RouteTable table;
};

struct SectionCase {
  const char* routing;
  int count;
  const char* tags;  // of the build, in order
};

TEST_F(RouteTableTest, TakesEchoLinesOnlyInsideRoutingSections) {
  // END closes a section and a later heading opens another, so ETWO between the two is skipped. A
  // blank line closes nothing, and blanks around a heading or END are ignored, but a doubled blank
  // inside the heading spoils it. The count wants a capital E and capital keywords; the read takes
  // either case. So "x eabcdef" adds an entry but not to the count, and the all lower-case
  // headings count 0 while the read still finds EONE and stops at "end".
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
    tree.Write("GT/ROUTING.BBS", Dos(c.routing));
    EXPECT_EQ(CountRoutedEchoes(settings), c.count);
    EXPECT_EQ(Tags(ReadRouteTable(settings, progress)), c.tags);
  }
}

struct EchoLineCase {
  const char* line;
  const char* tag;
  const char* source;
};

TEST_F(RouteTableTest, TagIsTheSecondWordAndSourceTheFourthOrSponsor) {
  // Tag and source are both cut to seven characters: "EXAMPLE-LONG" becomes "EXAMPLE" and
  // "1234/5678" becomes "1234/56". Words taken from the line are put in capitals, but the default
  // is not, so a written "sponsor" gives "SPONSOR" and a missing fourth word gives "Sponsor".
  const EchoLineCase cases[] = {
      {"x EABCDEF y 123/045", "EABCDEF", "123/045"},
      {"  x   EABCDEF  y  123/045  z", "EABCDEF", "123/045"},
      {"x EABCDEF y", "EABCDEF", "Sponsor"},
      {"x EABCDEF", "EABCDEF", "Sponsor"},
      {"x eabcdef y 123/045", "EABCDEF", "123/045"},
      {"x EXAMPLE-LONG y 1234/5678", "EXAMPLE", "1234/56"},
      {"x Eabc y sponsor", "EABC", "SPONSOR"},
  };
  // All the cases go into one file, so entry i belongs to case i; the size check before the loop
  // keeps that indexing within the table.
  std::string routing = kSection;
  for (const EchoLineCase& c : cases) routing += std::string(c.line) + "\n";
  WriteRouting(routing);
  CountAndRead();
  ASSERT_EQ(table.entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(table.entries[i].tag.str(), cases[i].tag);
    EXPECT_EQ(table.entries[i].source.str(), cases[i].source);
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
  // "0000" is the stamp of an echo for which no file matches.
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
  CountAndRead();
  ASSERT_EQ(table.entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].tag);
    EXPECT_EQ(table.entries[i].stamp.str(), cases[i].stamp);
  }
}

// Several arrival files of one echo: the newest counts, whatever order the
// directory lists them in (on Linux often hash order).
TEST_F(RouteTableTest, StampIsTheGreatestFourDigitStampAmongTheEchosFiles) {
  const struct {
    std::vector<const char*> names;
    const char* stamp;
  } cases[] = {
      {{"F3456DEF.EAB", "F1000DEF.EAB", "F3500DEF.EAB", "F2000DEF.EAB"}, "3500"},
      {{"F0100DEF.EAB", "FABCDDEF.EAB", "F0099DEF.EAB"}, "0100"},
      {{"FZZZZDEF.EAB", "F12 4DEF.EAB", "F-123DEF.EAB"}, "-123"},
      {{"F0007DEF.EAB"}, "0007"},
  };
  int number = 0;
  for (const auto& c : cases) {
    // A directory per case keeps the files of earlier cases from competing for the greatest stamp.
    const std::string folder = "case" + std::to_string(++number);
    std::string shown;
    for (const char* name : c.names) {
      tree.Write(folder + "/MAILIN/" + name, "x");
      shown += std::string(name) + " ";
    }
    SCOPED_TRACE(shown);
    // Replaces the fixture's mapping, so that this case sees its own MAILIN only.
    ScopedEnv drive("VANTREL_DRIVE_M", tree.Path(folder));
    // The second tag has a "?" among its first three characters and so matches the same files
    // through the wild card; it too must get the greatest stamp and not the first one found.
    WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\nx E?BCDEF\n");
    CountAndRead();
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[0].stamp.str(), c.stamp);
    EXPECT_EQ(table.entries[1].stamp.str(), c.stamp);
  }
}

// 1998-12-22 is stamp 4373: an arrival the day after may come from a clock
// a little ahead; any later one means a date setting that does not match
// the host's clock.
TEST_F(RouteTableTest, AnArrivalMoreThanADayAfterTodayEndsTheBuild) {
  ScopedEnv today("VANTREL_TODAY", "1998-12-22");
  // Cleared so that a value in the tester's own environment cannot shift the date set above.
  ScopedEnv yearsBack("VANTREL_YEARS_BACK", std::nullopt);
  // A stamp counts days, so 4374 is 1998-12-23 and still allowed, while 4375 is 1998-12-24, two
  // days ahead, and ends the build with that date in the message.
  const struct {
    const char* name;
    const char* error;  // "" when the table is built
  } cases[] = {
      {"F4373DEF.EAB", ""},
      {"F4374DEF.EAB", ""},
      {"F4375DEF.EAB",
       "MAILIN holds arrivals dated after today (newest 1998-12-24): check VANTREL_YEARS_BACK "
       "or VANTREL_TODAY"},
      {"F9999DEF.EAB",
       "MAILIN holds arrivals dated after today (newest 2014-05-18): check VANTREL_YEARS_BACK "
       "or VANTREL_TODAY"},
      // Only a routed echo's stamp counts.
      {"F9999XYZ.EAB", ""},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "case" + std::to_string(++number);
    // An ordinary old arrival stands beside each tested one. In the last case it is the only match
    // for EABCDEF, so the stamp is 1000 and the far later file of the other echo is never weighed.
    tree.Write(folder + "/MAILIN/F1000DEF.EAB", "x");
    tree.Write(folder + "/MAILIN/" + std::string(c.name), "x");
    ScopedEnv drive("VANTREL_DRIVE_M", tree.Path(folder));
    WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\n");
    const std::optional<ProgramEnd> end = EndOf([&] { CountAndRead(); });
    if (*c.error == '\0') {
      // The streamed text is evaluated only if the expectation fails, and then end holds a value.
      EXPECT_FALSE(end) << end->line;
    } else {
      ASSERT_TRUE(end);
      EXPECT_EQ(end->kind, EndKind::kFatal);
      EXPECT_EQ(end->line, c.error);
    }
  }
}

TEST_F(RouteTableTest, MailinDirectoryIsFoundInAnotherLetterCase) {
  // The upper-case directory has to go first: on a case-sensitive file system both would exist
  // side by side and the empty one could be found. It can be removed this way because it is still
  // empty.
  std::filesystem::remove(tree.Path("mail/MAILIN"));
  tree.Write("mail/MailIn/F0001DEF.EAB", "");
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\n");
  CountAndRead();
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].stamp.str(), "0001");
}

// Without a mail drive or its MAILIN directory every echo would seem never
// to have arrived; the first echo line ends the build instead.
TEST_F(RouteTableTest, AMissingOrUnreadableMailinEndsTheBuildAtItsFirstEchoLine) {
  // The message puts a colon after the setting as it stands, which is why a drive given as "M:"
  // shows up as "M::".
  const struct {
    const char* what;
    std::string mailDrive;
    std::function<void(const TempTree&)> spoil;
    std::string line;
  } cases[] = {
      {"no mail drive", "", [](const TempTree&) {},
       "No mail drive in VANTREL.CNF: please run Vantrel setup"},
      {"no MAILIN", "M", [](const TempTree& t) { std::filesystem::remove(t.Path("mail/MAILIN")); },
       "No MAILIN directory on drive M:"},
      {"MAILIN a file", "M",
       [](const TempTree& t) {
         std::filesystem::remove(t.Path("mail/MAILIN"));
         t.Write("mail/MAILIN", "x");
       },
       "No MAILIN directory on drive M:"},
      {"a drive of two letters", "M:", [](const TempTree&) {}, "No MAILIN directory on drive M::"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree with its own mappings hides the fixture's, because spoil may destroy MAILIN and
    // the next case needs it whole again.
    TempTree tree;
    ScopedEnv driveC{"VANTREL_DRIVE_C", tree.root()};
    ScopedEnv driveM{"VANTREL_DRIVE_M", tree.Path("mail")};
    tree.MakeDirectory("mail/MAILIN");
    c.spoil(tree);
    settings.mailDrive = c.mailDrive;
    // A file without echo lines looks at nothing.
    tree.Write("GT/ROUTING.BBS", Dos(std::string(kSection) + "x AONE\nEND\nx EABCDEF\n"));
    // AONE does not start with E and EABCDEF comes after END, so no echo line is taken and even a
    // missing MAILIN goes unnoticed.
    EXPECT_EQ(EndOf([&] { ReadRouteTable(settings, progress); }), std::nullopt);
    // Now EABCDEF stands inside the section, and the read has to look for MAILIN.
    tree.Write("GT/ROUTING.BBS", Dos(std::string(kSection) + "x AONE\nx EABCDEF y 1/1\n"));
    const std::optional<ProgramEnd> end = EndOf([&] { ReadRouteTable(settings, progress); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->line, c.line);
  }
}

TEST_F(RouteTableTest, AMailinThatCannotBeReadIsARunTimeErrorNamingIt) {
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\n");
  // The operation that opens MAILIN, found in a first build.
  std::int64_t mailinOpen = 0;
  // The hook sees the open before it is counted, so its own number is the count so far plus one.
  SetFileOperationHookForTesting([&](std::string_view operation, const std::string& path) {
    if (operation == "open" && path.ends_with("/MAILIN")) mailinOpen = FileOperationCount() + 1;
  });
  // The number found is only good for a later build if both count from the same start. The loop
  // below therefore resets the count as well and repeats the same build on unchanged files.
  ResetFileOperationCount();
  ReadRouteTable(settings, progress);
  // Taken out again because it would go on writing to mailinOpen during the builds that are meant
  // to fail.
  SetFileOperationHookForTesting(nullptr);
  ASSERT_GT(mailinOpen, 0);
  for (const int error : {EACCES, EIO}) {
    SCOPED_TRACE(error);
    ResetFileOperationCount();
    FailFileOperationForTesting(mailinOpen, error);
    const auto end = EndOf([&] { ReadRouteTable(settings, progress); });
    // Disarms the failure before the first ASSERT can leave the test; an armed one could strike in
    // whatever test runs next.
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->line, error == EACCES
                             ? "Runtime error 5: cannot read M:\\MAILIN (Permission denied)"
                             : "Runtime error 100: cannot read M:\\MAILIN (Input/output error)");
  }
}

TEST_F(RouteTableTest, UnmappedMailDriveEndsTheBuildAtItsFirstEchoLine) {
  VANTREL_SKIP_ON_WINDOWS(testing::kRealDrives);
  // Unsets the variable the fixture had set, leaving M: without a directory behind it.
  ScopedEnv unmapped{"VANTREL_DRIVE_M", std::nullopt};
  // The only echo line lies after END, so both passes finish without asking for drive M.
  WriteRouting(std::string(kSection) + "x AONE\nEND\nx EABCDEF y 1/1\n");
  EXPECT_EQ(EndOf([&] { CountAndRead(); }), std::nullopt);

  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\n");
  std::optional<ProgramEnd> end = EndOf([&] { ReadRouteTable(settings, progress); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "Drive M: is not mapped: set VANTREL_DRIVE_M");
}

TEST_F(RouteTableTest, MissingRoutingFileEndsBothPassesWithItsPath) {
  // The file written below has the usual name, so a pass that fell back to it would succeed and
  // fail this test.
  settings.routingFileName = "ROUTES.TXT";
  WriteRouting(std::string(kSection) + "x EABCDEF\n");  // under the default name
  for (bool read : {false, true}) {
    SCOPED_TRACE(read ? "read" : "count");
    std::optional<ProgramEnd> end = EndOf([&] {
      if (read) {
        ReadRouteTable(settings, progress);
      } else {
        CountRoutedEchoes(settings);
      }
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_EQ(end->line, "C:\\GT\\ROUTES.TXT does not exist!");
  }
}

// The bar is drawn against the count made at start-up (the status screen
// draws nothing for a count of 0 and stops at the screen's edge): the read
// reports each echo line it takes, so a lower-case line runs past the count.
struct BarCase {
  const char* routing;
  std::int32_t count;
  std::vector<std::int32_t> reports;
};

TEST_F(RouteTableTest, ReadShowsItsStatusAndReportsEachEchoLineToTheBar) {
  // In the second case the count takes only EONE and gives 1, while the read takes both lines and
  // reports 1 and 2. Each report is the running number of the echo line, not a share of the count.
  const BarCase cases[] = {
      {"x EONE\nx ETWO\n", 2, {1, 2}},  // the bar fills exactly
      {"x EONE\nx etwo\n", 1, {1, 2}},  // past its length
      {"x eone\nx etwo\n", 0, {1, 2}},  // against nothing: left empty
      {"x AONE\nEND\n", 0, {}},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.routing);
    // The recorder keeps what it is told, so without a new one the reports of earlier cases would
    // still be in the lists.
    progress = RecordedProgress();
    WriteRouting(std::string(kSection) + c.routing);
    ASSERT_EQ(EndOf([&] { CountAndRead(); }), std::nullopt);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(table.entries.size(), c.reports.size());
    // The status is shown once per read, even when there is no echo line to report.
    EXPECT_EQ(progress.statuses, std::vector<std::string>{"Reading echomail dates into memory"});
    EXPECT_EQ(progress.routingBar, c.reports);
    EXPECT_TRUE(progress.controlBar.empty());
  }
}

TEST_F(RouteTableTest, KeepsEveryEchoLineBeyondFiveHundred) {
  std::string routing = kSection;
  for (int i = 1; i <= 600; ++i) {
    std::string number = std::to_string(i);
    // Zero padding makes each tag exactly seven characters, 7 giving "E000007", so the cut to
    // seven cannot make two tags equal.
    routing += "x E" + std::string(6 - number.size(), '0') + number + " y 1/" + number + "\n";
  }
  WriteRouting(routing);
  CountAndRead();
  EXPECT_EQ(count, 600);
  ASSERT_EQ(table.entries.size(), 600u);
  const RouteEntry* last = table.FindLast("E000600");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->source.str(), "1/600");
  ASSERT_EQ(progress.routingBar.size(), 600u);
  // All the tags are in capitals, so count and read agree and the last report meets the count
  // exactly.
  EXPECT_EQ(progress.routingBar.back(), count);
}

TEST_F(RouteTableTest, FindLastGivesTheLastEntryOfATag) {
  WriteRouting(std::string(kSection) + "x EABCDEF y 1/1\nx EOTHER\nx EABCDEF y 2/2\n");
  CountAndRead();
  ASSERT_EQ(table.entries.size(), 3u);
  const RouteEntry* found = table.FindLast("EABCDEF");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &table.entries[2]);
  EXPECT_EQ(found->source.str(), "2/2");
  // Tags are stored in capitals, but the lookup does not convert what it is given; the caller has
  // to pass the stored form. A shorter tag does not match as a prefix either.
  EXPECT_EQ(table.FindLast("eabcdef"), nullptr);
  EXPECT_EQ(table.FindLast("EABCDE"), nullptr);
}

}  // namespace
}  // namespace vantrel
