// Tests of the echo classification: a report's lines run through the message
// scan, and its table sorted into sections; which section each conference
// line lands in, and the exact line it becomes.
#include "report/classification.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process/clock.h"
#include "report/message_scan.h"
#include "report/report_layout.h"
#include "support/day_numbers.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;

// Character 251 of the PC set, the root sign that serves as a check mark.
constexpr char kCheck = '\xFB';

// A report table line: status mark in column 4, tag in 9-15, description
// from column 24.
std::string Conference(char mark, std::string_view tag, std::string_view description) {
  // Three blanks, the mark and four blanks make 8 characters, a tag of seven makes 15, and eight
  // more blanks make 23. The description therefore starts at offset 23 only when the tag has seven
  // characters.
  return "   " + std::string(1, mark) + "    " + std::string(tag) + "        " +
         std::string(description);
}

// Pads but does not cut: a line of 63 characters stays 63 long, which the long-line tests rely on.
std::string Fill51(std::string line) {
  if (line.size() < 51) line.resize(51, ' ');
  return line;
}

// Right-aligns in three characters: 5 gives "  5" and -1 gives " -1", while 1234 keeps its four
// digits.
std::string DayText(int days) {
  std::string text = std::to_string(days);
  return std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text;
}

// Days since the stamp epoch. Classify() passes the same figure as today's stamp, so an entry made
// with StampDaysAgo(3) comes out as 3 days old.
std::uint16_t TodayStamp() {
  return static_cast<std::uint16_t>(TodayDayNumber() - kStampEpochDayNumber);
}

// The stamp of an arrival `days` days before today.
std::string StampDaysAgo(int days) { return std::to_string(TodayStamp() - days); }

// A report with a header naming link 001/002 and the given table.
std::string ReportText(const std::vector<std::string>& table, std::string header = "") {
  // This opening line is there because the scan does not look for the link in a message's first
  // line. An empty header means the default one, so a report without a link must pass some other
  // text.
  std::string text = "From the host\n";
  text += header.empty() ? " AREAFIX ECHOMAIL REPORT for 001/002.\n" : header;
  text += "Conferences available to 001/002:\n";
  text += "   Status  Tag     Description\n";
  for (const std::string& line : table) text += line + "\n";
  text += "Conferences end\n";
  return text;
}

class ClassifyTest : public ::testing::Test {
 protected:
  // Only the path is set; the file does not exist until a test writes it, and names are used only
  // once a test loads echoList_.
  ClassifyTest() { settings_.echoListPath = tree_.Path("ECHOLIST.BBS"); }

  void Route(std::string tag, std::string source, std::string stamp) {
    routes_.Add(RouteEntry{tag, source, stamp});
  }

  // Runs the lines of `text` ("\n" ends a line) through the message scan
  // and classifies the table it found, looking each tag up in both tables
  // and then in the one index over both, which must give the same sections.
  void Classify(std::string_view text) {
    // A new scan for each call, so no link address or table line carries over from the report
    // before.
    MessageScan scan(settings_);
    for (std::size_t at = 0; at < text.size();) {
      // find() gives npos for a last line without "\n", and min() turns that into the end of the
      // text. For "ab\ncd\n" the loop passes "ab" and "cd" and stops at 6, without an extra empty
      // line.
      const std::size_t end = std::min(text.find('\n', at), text.size());
      scan.See(text.substr(at, end - at));
      at = end + 1;
    }
    complete_ = scan.Complete();
    linkAddress_ = scan.linkAddress();
    // Without a loaded echo list the names pointer is null, and the lines keep their own
    // descriptions.
    const ClassifyInput input{routes_, echoList_ ? &*echoList_ : nullptr, TodayStamp(), oldDays_,
                              scan.linkAddress()};
    // Tests call Classify() repeatedly with the same sections_ and expect just the last report's
    // lines, so ClassifyTable() must start the sections afresh.
    ClassifyTable(scan.tableLines(), input, sections_);
    const TagIndex both = IndexBothTables(input.echoNames, routes_);
    ClassifyInput viaBoth = input;
    // The index is a local that outlives the second ClassifyTable() call, the one user of this
    // pointer.
    viaBoth.bothTables = &both;
    Sections sections;
    ClassifyTable(scan.tableLines(), viaBoth, sections);
    EXPECT_EQ(sections.text, sections_.text) << "looked up in the index over both tables";
    EXPECT_EQ(sections.count, sections_.count);
  }

  std::vector<std::string> Lines(Category category) const { return sections_.Lines(category); }

  testing::TempTree tree_;
  testing::FixedDate date_{1995, 3, 15};
  Settings settings_;
  RouteTable routes_;
  std::optional<EchoList> echoList_;
  std::int16_t oldDays_ = 14;
  Sections sections_;
  bool complete_ = false;
  std::string linkAddress_;
};

TEST_F(ClassifyTest, TableWithoutConferencesLeavesEverySectionEmpty) {
  Classify(ReportText({}));
  for (const std::string& lines : sections_.text) EXPECT_TRUE(lines.empty());
}

struct CategoryCase {
  const char* name;
  char mark;
  const char* source;
  int daysAgo;  // -1: never arrived ("0000")
  Category expected;
};

// The cases fix the order of the tests: sponsored, never arrived, dead, from the link, check mark,
// and available for what is left. An echo 15 days old from the link is dead, not "from you",
// because age is tested earlier.
TEST_F(ClassifyTest, EachEchoLandsInTheFirstCategoryWhoseTestHolds) {
  const CategoryCase cases[] = {
      {"sponsored even when never arrived", ' ', "Sponsor", -1, Category::kSponsored},
      {"never arrived even from the link", kCheck, "001/002", -1, Category::kNotArrived},
      {"exactly the day limit is not dead", ' ', "003/004", 14, Category::kAvailable},
      {"one day more is dead", ' ', "003/004", 15, Category::kDead},
      {"dead even from the link with check mark", kCheck, "001/002", 15, Category::kDead},
      {"from the link with check mark", kCheck, "001/002", 3, Category::kFromYou},
      {"check mark, other source", kCheck, "003/004", 3, Category::kToYou},
      {"neither", ' ', "003/004", 0, Category::kAvailable},
  };
  for (const CategoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with an empty table, so the one route added below is the only one for the
    // tag.
    routes_ = RouteTable{};
    const std::string stamp = c.daysAgo < 0 ? "0000" : StampDaysAgo(c.daysAgo);
    Route("EFIDONE", c.source, stamp);
    const std::string line = Conference(c.mark, "EFIDONE", "Fido news");
    Classify(ReportText({line}));

    const std::string prepared = Fill51(line);
    const std::string age = "  " + stamp + "  " + DayText(c.daysAgo);
    std::string expected;
    switch (c.expected) {
      case Category::kSponsored:
        expected = prepared;
        break;
      case Category::kNotArrived:
        expected = prepared + "    " + c.source;
        break;
      case Category::kFromYou:
        // The 13 blanks stand for the left-out source: 4 before it, 7 for it and 2 after it. The
        // stamp so keeps the same column as in the lines that show a source.
        expected = prepared + "             " + stamp + "  " + DayText(c.daysAgo);
        break;
      default:
        expected = prepared + "    " + c.source + age;
        break;
    }
    // Goes through the other sections too, so a line that landed in two of them would be noticed.
    for (int i = 0; i < kCategoryCount; ++i) {
      const auto category = static_cast<Category>(i);
      SCOPED_TRACE(CategoryTitle(category, 14));
      const bool chosen = category == c.expected;
      EXPECT_EQ(Lines(category),
                chosen ? std::vector<std::string>{expected} : std::vector<std::string>{});
    }
  }
}

TEST_F(ClassifyTest, ColumnsStandUnderTheHeadings) {
  Route("EFIDONE", "003/004", StampDaysAgo(7));
  Classify(ReportText({Conference(' ', "EFIDONE", "Fido news")}));
  const std::string line = Lines(Category::kAvailable).at(0);
  // The line is filled to 51; four blanks put the source at offset 55, its 7 characters and two
  // blanks put the stamp at 64, and 4 digits and two blanks put the days at 70.
  EXPECT_EQ(line.substr(55, 7), "003/004");
  EXPECT_EQ(line.substr(64, 4), StampDaysAgo(7));
  EXPECT_EQ(line.substr(70), "  7");
}

TEST_F(ClassifyTest, LaterOfTwoRouteEntriesWithOneTagWins) {
  // If this first entry won, the echo would be sponsored. The unrelated entry added last shows
  // that the later match counts, not simply the end of the table.
  Route("EFIDONE", "Sponsor", "0000");
  Route("EFIDONE", "003/004", StampDaysAgo(2));
  Route("EOTHERS", "Sponsor", "0000");
  Classify(ReportText({Conference(' ', "EFIDONE", "Fido news")}));
  EXPECT_EQ(Lines(Category::kAvailable),
            std::vector<std::string>{Fill51(Conference(' ', "EFIDONE", "Fido news")) +
                                     "    003/004  " + StampDaysAgo(2) + "    2"});
  EXPECT_TRUE(Lines(Category::kSponsored).empty());
}

TEST_F(ClassifyTest, OnlySevenCharacterTagsBeginningWithCapitalEAreKept) {
  struct TagCase {
    const char* tag;
    bool kept;
  } cases[] = {
      {"EFIDONE", true},  {"EFI ONE", true},  {"efidone", false}, {"eFIDONE", false},
      {"EFIDON ", false}, {" FIDONE", false}, {"AFIDONE", false},
  };
  // Each tag is routed to the sponsor, so a kept one shows up in that section whatever its age. A
  // blank inside the tag is allowed, but not at either end, and the capital E is needed.
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.tag);
    routes_ = RouteTable{};
    Route(c.tag, "Sponsor", "0000");
    Classify(ReportText({Conference(' ', c.tag, "Some echo")}));
    EXPECT_EQ(Lines(Category::kSponsored).size(), c.kept ? 1u : 0u);
  }
}

TEST_F(ClassifyTest, DayFigureIsPaddedToThreeCharacters) {
  // The limit is raised so that an echo 1234 days old still counts as available. A stamp five days
  // ahead of today gives -5, which is not over the limit either.
  oldDays_ = 9999;
  struct DayCase {
    int days;
    const char* tail;
  } cases[] = {{5, "  5"}, {42, " 42"}, {123, "123"}, {1234, "1234"}, {-5, " -5"}};
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.days);
    routes_ = RouteTable{};
    Route("EFIDONE", "003/004", StampDaysAgo(c.days));
    Classify(ReportText({Conference(' ', "EFIDONE", "Fido news")}));
    EXPECT_EQ(Lines(Category::kAvailable).at(0).substr(70), c.tail);
  }
}

// A day limit that is no number reads as 0 (see the report pass tests for
// the text); the limit 0 makes yesterday's echo dead and today's not.
TEST_F(ClassifyTest, DayLimitZeroMakesEveryEchoNotSeenTodayDead) {
  oldDays_ = 0;
  // An echo is dead when its age is greater than the limit: 1 > 0 holds for this one, 0 > 0 does
  // not for the next.
  Route("EFIDONE", "003/004", StampDaysAgo(1));
  Route("EFIDTWO", "003/004", StampDaysAgo(0));
  Classify(ReportText({Conference(' ', "EFIDONE", "One"), Conference(' ', "EFIDTWO", "Two")}));
  EXPECT_EQ(CategoryTitle(Category::kDead, 0), " Echos that I have not seen for 0 days or more:");
  ASSERT_EQ(Lines(Category::kDead).size(), 1u);
  // Compares the first 15 characters, up to the end of the tag, to tell which of the two echoes is
  // dead.
  EXPECT_EQ(Lines(Category::kDead)[0].substr(0, 15), Conference(' ', "EFIDONE", "").substr(0, 15));
  EXPECT_EQ(Lines(Category::kAvailable).size(), 1u);
}

TEST_F(ClassifyTest, NegativeDayLimitShowsItsSign) {
  EXPECT_EQ(CategoryTitle(Category::kDead, -3), " Echos that I have not seen for -3 days or more:");
}

// The unrouted line has a check mark and still goes to the available section, not to the one for
// checked echoes. It is only filled to 51, with no source, stamp or days; the routed one is 20
// days old and dead.
TEST_F(ClassifyTest, UnroutedEchoIsAvailableWithoutSourceOrStamp) {
  Route("EFIDONE", "003/004", StampDaysAgo(20));
  const std::string unrouted = Conference(kCheck, "ENOROUT", "Not in routing");
  Classify(ReportText({Conference(' ', "EFIDONE", "Fido news"), unrouted}));
  EXPECT_EQ(Lines(Category::kAvailable), std::vector<std::string>{Fill51(unrouted)});
  EXPECT_EQ(Lines(Category::kDead).size(), 1u);
}

// The address is found after the word in either case, and the "." or ":" behind it is not part of
// it. The third case follows two that found a link, so an address left over would show. In the
// last, 009/009 replaces 001/002, and the route's source no longer matches.
TEST_F(ClassifyTest, LinkAddressComesFromTheLastEchomailHeaderLineOfEachReport) {
  Route("EFIDONE", "001/002", StampDaysAgo(1));
  const std::string line = Conference(' ', "EFIDONE", "Fido news");
  struct HeaderCase {
    const char* name;
    std::string header;
    bool fromYou;
  } cases[] = {
      {"upper case", " AREAFIX ECHOMAIL REPORT for 001/002.\n", true},
      {"mixed case", "Link EchoMail 001/002:\n", true},
      {"no header line: no link taken from before", "No such line\n", false},
      {"last line counts", "x ECHOMAIL 001/002.\nx ECHOMAIL 009/009.\n", false},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Classify(ReportText({line}, c.header));
    EXPECT_EQ(Lines(Category::kFromYou).size(), c.fromYou ? 1u : 0u);
  }
}

TEST_F(ClassifyTest, FirstLineIsNeverTakenForTheEchomailLine) {
  Route("EFIDONE", "001/002", StampDaysAgo(1));
  // The address stands only in the first line, which is skipped, so the link stays empty and the
  // echo from 001/002 is merely available.
  Classify("x ECHOMAIL 001/002.\nConferences here\nheading\n" + Conference(' ', "EFIDONE", "Fido") +
           "\nConferences end\n");
  EXPECT_EQ(linkAddress_, "");
  EXPECT_EQ(Lines(Category::kAvailable).size(), 1u);
}

TEST_F(ClassifyTest, OpeningLineCountsAsAHeaderLineForTheEchomailLine) {
  Route("EFIDONE", "001/002", StampDaysAgo(1));
  // The line that opens the table is still searched for the address before the table begins.
  Classify("Header\nConferences ECHOMAIL 001/002.\nheading\n" + Conference(' ', "EFIDONE", "Fido") +
           "\nConferences end\n");
  EXPECT_EQ(linkAddress_, "001/002");
  EXPECT_EQ(Lines(Category::kFromYou).size(), 1u);
}

TEST_F(ClassifyTest, LineAfterOpeningLineIsNeverClassified) {
  Route("EFIDONE", "Sponsor", "0000");
  Route("EFIDTWO", "Sponsor", "0000");
  // The line after the opening one is passed over as the column heading, even when it looks just
  // like a conference. The second conference line is the first to be classified.
  Classify("Header\nConferences here\n" + Conference(' ', "EFIDONE", "First") + "\n" +
           Conference(' ', "EFIDTWO", "Second") +
           "\nconferences\n"
           "  Conferences end\nafter the table\n");
  EXPECT_EQ(Lines(Category::kSponsored),
            std::vector<std::string>{Fill51(Conference(' ', "EFIDTWO", "Second"))});
}

TEST_F(ClassifyTest, EchoNamesReplaceTheTextFromColumn24) {
  tree_.Write("ECHOLIST.BBS", Dos("EFIDONE  Fido news from the list\n"
                                  "EFIDTWO  Second from the list\n"));
  // Loaded after the file is written; from here on Classify() passes the list instead of null.
  echoList_ = LoadEchoList(settings_);
  for (const char* tag : {"EFIDONE", "EFIDTWO", "EUNKNWN"}) Route(tag, "Sponsor", "0000");
  const std::string longLine = Conference(' ', "EFIDONE", std::string(60, 'x'));
  // The 60 characters of the first line's own text are replaced whole. The second line ends with
  // its tag at 15, so the name follows directly, without blanks up to column 24. The third tag is
  // not in the list and keeps its text.
  Classify(ReportText({longLine, "   +    EFIDTWO", Conference(' ', "EUNKNWN", "Own text")}));
  EXPECT_EQ(Lines(Category::kSponsored),
            (std::vector<std::string>{Fill51(longLine.substr(0, 23) + "Fido news from the list"),
                                      Fill51("   +    EFIDTWOSecond from the list"),
                                      Fill51(Conference(' ', "EUNKNWN", "Own text"))}));
}

// Lines are looked up a few lines before they are classified: a long table
// still gives each line its own description and its own route.
TEST_F(ClassifyTest, EveryLineOfALongTableKeepsItsOwnLookups) {
  std::string echoList;
  std::vector<std::string> table;
  std::vector<std::string> sponsored;
  std::vector<std::string> notArrived;
  for (int i = 0; i < 30; ++i) {
    const std::string tag = "ETAG" + std::to_string(100 + i);
    const std::string description = "Description " + std::to_string(i);
    if (i % 3 != 2) echoList += tag + "  " + description + "\n";
    const std::string line = Conference(' ', tag, "Own text");
    table.push_back(line);
    const std::string shown = Fill51(i % 3 != 2 ? line.substr(0, 23) + description : line);
    if (i % 2 == 0) {
      Route(tag, "Sponsor", "0000");
      sponsored.push_back(shown);
    } else {
      Route(tag, "003/00" + std::to_string(i % 10), "0000");
      notArrived.push_back(shown + "    003/00" + std::to_string(i % 10));
    }
  }
  tree_.Write("ECHOLIST.BBS", Dos(echoList));
  echoList_ = LoadEchoList(settings_);
  Classify(ReportText(table));
  EXPECT_EQ(Lines(Category::kSponsored), sponsored);
  EXPECT_EQ(Lines(Category::kNotArrived), notArrived);
}

TEST_F(ClassifyTest, WithoutEchoNamesALongLineShiftsTheColumns) {
  tree_.Write("ECHOLIST.BBS", Dos("EFIDONE  Fido news from the list\n"));
  // The echo list file exists but is not loaded, so the line keeps its own 40 characters. At 63
  // characters it is past 51 and gets no padding, which puts the source at offset 67 instead of
  // 55.
  const std::string longLine = Conference(' ', "EFIDONE", std::string(40, 'x'));
  Route("EFIDONE", "003/004", StampDaysAgo(3));
  Classify(ReportText({longLine}));
  EXPECT_EQ(Lines(Category::kAvailable),
            std::vector<std::string>{longLine + "    003/004  " + StampDaysAgo(3) + "    3"});
}

TEST_F(ClassifyTest, LongLinesAreCutExceptTheRestOfAFromYouLine) {
  const std::string longLine = Conference(' ', "EFIDONE", std::string(400, 'x'));
  // A from-you line keeps its first 255 characters, and the stamp and days are added after them.
  // The other line is cut to 255 as a whole, so its source, stamp and days are lost.
  const std::string tested = longLine.substr(0, 255);
  Route("EFIDONE", "001/002", StampDaysAgo(3));
  Route("EFIDTWO", "003/004", StampDaysAgo(3));
  Classify(ReportText({longLine, Conference(' ', "EFIDTWO", std::string(400, 'y'))}));
  EXPECT_EQ(Lines(Category::kFromYou),
            std::vector<std::string>{tested + "             " + StampDaysAgo(3) + "    3"});
  EXPECT_EQ(
      Lines(Category::kAvailable),
      std::vector<std::string>{Conference(' ', "EFIDTWO", std::string(400, 'y')).substr(0, 255)});
}

TEST_F(ClassifyTest, ScanOfAnIncompleteReportEndsWithItsLines) {
  Route("EFIDONE", "Sponsor", "0000");
  // The texts stop at different stages: nothing at all, before the table opens, right after it
  // opens, and inside the table. None has the closing line, so the scan must report itself
  // incomplete while Classify() still returns.
  for (const char* text :
       {"", "Header only\n", "Conferences\n", "Conferences\nheading\n   x    EFIDONE\n"}) {
    SCOPED_TRACE(text);
    Classify(text);
    EXPECT_FALSE(complete_);
  }
}

}  // namespace
}  // namespace vantrel
