// Tests of the echo classification: which category each conference line of
// a report lands in, and the exact line written to the category file.
#include "report/classification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "report/report_job.h"
#include "report/work_files.h"
#include "support/day_numbers.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;

constexpr char kCheck = '\xFB';

// A report table line: status mark in column 4, tag in 9-15, description
// from column 24.
std::string Conference(char mark, std::string_view tag, std::string_view description) {
  return "   " + std::string(1, mark) + "    " + std::string(tag) + "        " +
         std::string(description);
}

std::string Fill51(std::string line) {
  if (line.size() < 51) line.resize(51, ' ');
  return line;
}

std::string DayText(int days) {
  std::string text = std::to_string(days);
  return std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text;
}

class ClassifyTest : public ::testing::Test {
 protected:
  ClassifyTest() {
    settings_.messageExt = ".MSG";
    settings_.dayLimit = "14";
    settings_.echoListPath = tree_.Path("ECHOLIST.BBS");
    options_.showEchoNames = false;
  }

  // The stamp of an arrival `days` days before today.
  static std::string StampDaysAgo(int days) {
    return std::to_string(TodayDayNumber() - kStampEpochDayNumber - days);
  }

  void Route(std::string tag, std::string source, std::string stamp) {
    job_.routeTable.Add(RouteEntry{tag, source, stamp});
  }

  // An Extract file with a header naming link 001/002 and the given table.
  void WriteReport(const std::vector<std::string>& table, std::string header = "") {
    std::string text = "From the host\n";
    text += header.empty() ? " AREAFIX ECHOMAIL REPORT for 001/002.\n" : header;
    text += "Conferences available to 001/002:\n";
    text += "   Status  Tag     Description\n";
    for (const std::string& line : table) text += line + "\n";
    text += "Conferences end\n";
    tree_.Write("EXTRACT.MSG", Dos(text));
  }

  std::string File(Category category) {
    return tree_.Read(std::string(kCategoryBases[static_cast<int>(category)]) + ".MSG");
  }

  // The conference lines of a category file (title and underline dropped).
  std::vector<std::string> Lines(Category category) {
    std::vector<std::string> lines;
    const std::string bytes = File(category);
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", at);
      lines.push_back(bytes.substr(at, end - at));
      at = end + 2;
    }
    lines.erase(lines.begin(), lines.begin() + 2);
    if (lines == std::vector<std::string>{" None!"}) lines.clear();
    return lines;
  }

  testing::TempTree tree_;
  testing::FixedDate date_{1995, 3, 15};
  Settings settings_;
  RunOptions options_;
  ReportJob job_{settings_, options_};
};

TEST_F(ClassifyTest, TableWithoutConferencesGivesSixFilesWithNone) {
  WriteReport({});
  ClassifyEchoes(job_);
  EXPECT_EQ(File(Category::kFromYou),
            Dos(" Echos I am receiving from you:\n ==============================\n None!\n"));
  EXPECT_EQ(File(Category::kToYou),
            Dos(" Echos leaving here for you:\n ===========================\n None!\n"));
  EXPECT_EQ(File(Category::kAvailable),
            Dos(" Other conferences available:\n ============================\n None!\n"));
  EXPECT_EQ(File(Category::kSponsored),
            Dos(" Echos sponsored here:\n =====================\n None!\n"));
  EXPECT_EQ(File(Category::kDead),
            Dos(" Echos that I have not seen for 14 days or more:\n"
                " ===============================================\n None!\n"));
  EXPECT_EQ(File(Category::kNotArrived),
            Dos(" Echos that have been requested, but have not yet arrived here:\n"
                " ==============================================================\n None!\n"));
  for (bool flag : job_.categoryHasLines) EXPECT_FALSE(flag);
}

struct CategoryCase {
  const char* name;
  char mark;
  const char* source;
  int daysAgo;  // -1: never arrived ("0000")
  Category expected;
};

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
    job_.routeTable = RouteTable{};
    const std::string stamp = c.daysAgo < 0 ? "0000" : StampDaysAgo(c.daysAgo);
    Route("EFIDONE", c.source, stamp);
    const std::string line = Conference(c.mark, "EFIDONE", "Fido news");
    WriteReport({line});
    ClassifyEchoes(job_);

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
        expected = prepared + "             " + stamp + "  " + DayText(c.daysAgo);
        break;
      default:
        expected = prepared + "    " + c.source + age;
        break;
    }
    for (int i = 0; i < kCategoryCount; ++i) {
      const auto category = static_cast<Category>(i);
      SCOPED_TRACE(kCategoryBases[i]);
      const bool chosen = category == c.expected;
      EXPECT_EQ(job_.categoryHasLines[i], chosen);
      EXPECT_EQ(Lines(category),
                chosen ? std::vector<std::string>{expected} : std::vector<std::string>{});
    }
  }
}

TEST_F(ClassifyTest, ColumnsStandUnderTheHeadings) {
  Route("EFIDONE", "003/004", StampDaysAgo(7));
  WriteReport({Conference(' ', "EFIDONE", "Fido news")});
  ClassifyEchoes(job_);
  const std::string line = Lines(Category::kAvailable).at(0);
  EXPECT_EQ(line.substr(55, 7), "003/004");
  EXPECT_EQ(line.substr(64, 4), StampDaysAgo(7));
  EXPECT_EQ(line.substr(70), "  7");
}

TEST_F(ClassifyTest, LaterOfTwoRouteEntriesWithOneTagWins) {
  Route("EFIDONE", "Sponsor", "0000");
  Route("EFIDONE", "003/004", StampDaysAgo(2));
  Route("EOTHERS", "Sponsor", "0000");
  WriteReport({Conference(' ', "EFIDONE", "Fido news")});
  ClassifyEchoes(job_);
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
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.tag);
    job_.routeTable = RouteTable{};
    Route(c.tag, "Sponsor", "0000");
    WriteReport({Conference(' ', c.tag, "Some echo")});
    ClassifyEchoes(job_);
    EXPECT_EQ(Lines(Category::kSponsored).size(), c.kept ? 1u : 0u);
    EXPECT_EQ(job_.categoryHasLines[static_cast<int>(Category::kSponsored)], c.kept);
  }
}

TEST_F(ClassifyTest, DayFigureIsPaddedToThreeCharacters) {
  settings_.dayLimit = "9999";
  const int days[] = {5, 42, 123, 1234, -5};
  for (int d : days) {
    SCOPED_TRACE(d);
    job_.routeTable = RouteTable{};
    Route("EFIDONE", "003/004", StampDaysAgo(d));
    WriteReport({Conference(' ', "EFIDONE", "Fido news")});
    ClassifyEchoes(job_);
    const std::string line = Lines(Category::kAvailable).at(0);
    const std::string expectedTail = d == 5     ? "  5"
                                     : d == 42  ? " 42"
                                     : d == 123 ? "123"
                                     : d == -5  ? " -5"
                                                : "1234";
    EXPECT_EQ(line.substr(70), expectedTail);
  }
}

TEST_F(ClassifyTest, DayLimitThatIsNoNumberCountsAsZero) {
  settings_.dayLimit = "14 ";
  Route("EFIDONE", "003/004", StampDaysAgo(1));
  Route("EFIDTWO", "003/004", StampDaysAgo(0));
  WriteReport({Conference(' ', "EFIDONE", "One"), Conference(' ', "EFIDTWO", "Two")});
  ClassifyEchoes(job_);
  EXPECT_EQ(job_.oldDays, 0);
  EXPECT_EQ(File(Category::kDead).substr(0, 49),
            " Echos that I have not seen for 0 days or more:\r\n");
  ASSERT_EQ(Lines(Category::kDead).size(), 1u);
  EXPECT_EQ(Lines(Category::kDead)[0].substr(0, 15), Conference(' ', "EFIDONE", "").substr(0, 15));
  EXPECT_EQ(Lines(Category::kAvailable).size(), 1u);
}

TEST_F(ClassifyTest, NegativeDayLimitShowsItsSign) {
  settings_.dayLimit = " -3";
  WriteReport({});
  ClassifyEchoes(job_);
  EXPECT_EQ(File(Category::kDead).substr(0, 50),
            " Echos that I have not seen for -3 days or more:\r\n");
}

TEST_F(ClassifyTest, UnroutedEchoIsAvailableWithoutSourceOrStamp) {
  Route("EFIDONE", "003/004", StampDaysAgo(20));
  const std::string unrouted = Conference(kCheck, "ENOROUT", "Not in routing");
  WriteReport({Conference(' ', "EFIDONE", "Fido news"), unrouted});
  ClassifyEchoes(job_);
  EXPECT_EQ(Lines(Category::kAvailable), std::vector<std::string>{Fill51(unrouted)});
  EXPECT_EQ(Lines(Category::kDead).size(), 1u);
  EXPECT_EQ(job_.routeSource, "003/004");
  EXPECT_EQ(job_.routeStamp, StampDaysAgo(20));
}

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
    WriteReport({line}, c.header);
    ClassifyEchoes(job_);
    EXPECT_EQ(Lines(Category::kFromYou).size(), c.fromYou ? 1u : 0u);
  }
}

TEST_F(ClassifyTest, FirstLineIsNeverTakenForTheEchomailLine) {
  Route("EFIDONE", "001/002", StampDaysAgo(1));
  tree_.Write("EXTRACT.MSG", Dos("x ECHOMAIL 001/002.\nConferences here\nheading\n" +
                                 Conference(' ', "EFIDONE", "Fido") + "\nConferences end\n"));
  ClassifyEchoes(job_);
  EXPECT_EQ(job_.linkAddress, "");
  EXPECT_EQ(Lines(Category::kAvailable).size(), 1u);
}

TEST_F(ClassifyTest, LineAfterOpeningLineIsNeverClassified) {
  Route("EFIDONE", "Sponsor", "0000");
  Route("EFIDTWO", "Sponsor", "0000");
  tree_.Write("EXTRACT.MSG",
              Dos("Header\nConferences here\n" + Conference(' ', "EFIDONE", "First") + "\n" +
                  Conference(' ', "EFIDTWO", "Second") +
                  "\nconferences\n"
                  "  Conferences end\nafter the table\n"));
  ClassifyEchoes(job_);
  EXPECT_EQ(Lines(Category::kSponsored),
            std::vector<std::string>{Fill51(Conference(' ', "EFIDTWO", "Second"))});
}

TEST_F(ClassifyTest, ClosingLineIsLookedUpLikeAConferenceLine) {
  // With echo names shown and no echo list, the first lookup ends the run;
  // the table's only line after the heading is its closing line.
  options_.showEchoNames = true;
  WriteReport({});
  const auto end = testing::EndOf([&] { ClassifyEchoes(job_); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kMessage);
}

TEST_F(ClassifyTest, EchoNamesReplaceTheTextFromColumn24) {
  tree_.Write("ECHOLIST.BBS", Dos("EFIDONE  Fido news from the list\n"
                                  "EFIDTWO  Second from the list\n"));
  options_.showEchoNames = true;
  for (const char* tag : {"EFIDONE", "EFIDTWO", "EUNKNWN"}) Route(tag, "Sponsor", "0000");
  const std::string longLine = Conference(' ', "EFIDONE", std::string(60, 'x'));
  WriteReport({longLine, "   +    EFIDTWO", Conference(' ', "EUNKNWN", "Own text")});
  ClassifyEchoes(job_);
  EXPECT_EQ(Lines(Category::kSponsored),
            (std::vector<std::string>{Fill51(longLine.substr(0, 23) + "Fido news from the list"),
                                      Fill51("   +    EFIDTWOSecond from the list"),
                                      Fill51(Conference(' ', "EUNKNWN", "Own text"))}));
}

TEST_F(ClassifyTest, WithoutEchoNamesALongLineShiftsTheColumns) {
  tree_.Write("ECHOLIST.BBS", Dos("EFIDONE  Fido news from the list\n"));
  const std::string longLine = Conference(' ', "EFIDONE", std::string(40, 'x'));
  Route("EFIDONE", "003/004", StampDaysAgo(3));
  WriteReport({longLine});
  ClassifyEchoes(job_);
  EXPECT_EQ(Lines(Category::kAvailable),
            std::vector<std::string>{longLine + "    003/004  " + StampDaysAgo(3) + "    3"});
}

TEST_F(ClassifyTest, LongLinesAreCutExceptTheRestOfAFromYouLine) {
  const std::string longLine = Conference(' ', "EFIDONE", std::string(400, 'x'));
  const std::string tested = longLine.substr(0, 255);
  Route("EFIDONE", "001/002", StampDaysAgo(3));
  Route("EFIDTWO", "003/004", StampDaysAgo(3));
  WriteReport({longLine, Conference(' ', "EFIDTWO", std::string(400, 'y'))});
  ClassifyEchoes(job_);
  EXPECT_EQ(Lines(Category::kFromYou),
            std::vector<std::string>{tested + "             " + StampDaysAgo(3) + "    3"});
  EXPECT_EQ(
      Lines(Category::kAvailable),
      std::vector<std::string>{Conference(' ', "EFIDTWO", std::string(400, 'y')).substr(0, 255)});
}

TEST_F(ClassifyTest, ReadingStopsAtTheEndOfAnIncompleteFile) {
  Route("EFIDONE", "Sponsor", "0000");
  for (const char* text :
       {"", "Header only\n", "Conferences\n", "Conferences\nheading\n   x    EFIDONE\n"}) {
    SCOPED_TRACE(text);
    tree_.Write("EXTRACT.MSG", Dos(text));
    ClassifyEchoes(job_);
    EXPECT_TRUE(tree_.Exists("NotArriv.MSG"));
  }
}

}  // namespace
}  // namespace vantrel
