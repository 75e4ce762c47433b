// Tests of the rebuilt report: the exact bytes of a message file after its
// report has been rebuilt, GT15 and GT16, with and without VANTREL.TXT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "report/report_pass.h"
#include "tests/report/report_pass_host.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::Fill51;
using testing::Host;
using testing::kDeadOne;
using testing::kDeadTwo;
using testing::kEmptyTable;
using testing::kFromYou;
using testing::kHeadings;
using testing::kMessageTail;
using testing::kMessageTop;
using testing::kOldTable;
using testing::kRebuiltSections;
using testing::kSectionOne;
using testing::kSectionOneRebuilt;
using testing::kSectionTwo;
using testing::kSectionZero;
using testing::RouteTheReport;

// The expected bytes are written out here in full, while later tests compare with shared constants
// such as kHeadings, so this test also pins those constants. The host's date has stamp 2995:
// EFIDONE, last seen at 2992, is 3 days old, and the two echos with stamp 2975 are 20 days old,
// past the limit of 14, which puts them in the last section. For an echo that comes from the
// report's own link the source column stays blank. The text around the table, with the old closing
// line, is carried over.
TEST(ReportPass, Gt15TableIsReplacedByTheSectionsWithLines) {
  Host host;
  RouteTheReport(host);
  host.WriteMessage("00012.MSG", Dos(kMessageTop + kOldTable + kMessageTail));
  host.Rewrite(12);
  EXPECT_EQ(host.Message("00012.MSG"),
            Dos("From: Netmail System\nTo: Sysop\n AREAFIX ECHOMAIL REPORT for 001/002.\n\n"
                "Conferences Available at 123/045:\n"
                "\n"
                "                                                                      Day\n"
                " Status Echo ID        Description                     Source   Last  Old\n"
                " ====== =======        ===========                     =======  ====  ===\n"
                "\n"
                " Echos I am receiving from you:\n"
                " ==============================\n" +
                Fill51(kFromYou) +
                "             2992    3\n"
                "\n"
                " Echos that I have not seen for 14 days or more:\n"
                " ===============================================\n" +
                Fill51(kDeadOne) + "    003/004  2975   20\n" + Fill51(kDeadTwo) +
                "    003/004  2975   20\n"
                "\n"
                "\n"
                "Conferences end.\n"
                "--- signature\n"));
}

// An empty section is normally dropped with its title, so a table without conference lines shrinks
// to the headings, one blank line and the old closing line. With showNone the empty sections
// appear too, each with " None!" under its underline.
TEST(ReportPass, ReportWithoutLinesKeepsOnlyTheHeadingsUnlessShowNone) {
  Host host;
  host.WriteMessage("00012.MSG", Dos(kMessageTop + kEmptyTable + kMessageTail));
  host.Rewrite(12);
  EXPECT_EQ(host.Message("00012.MSG"),
            Dos(kMessageTop + kHeadings + "\nConferences end.\n" + kMessageTail));

  // The route gives "Sponsor" where other routes have a link number, and the echo then comes out
  // under "Echos sponsored here:" padded to 51 characters, with no source, date or age behind it.
  const std::string sponsored = "        ESPONSO        ours";
  host.options.showNone = true;
  host.Route("ESPONSO", "Sponsor", "0000");
  // The first pass has left the rebuilt layout in this file, which another pass would report as
  // already rebuilt, so the old layout has to be written again before the second Rewrite.
  host.WriteMessage("00012.MSG",
                    Dos(kMessageTop + "Conferences available to 001/002:\n" + "   Status  Tag\n" +
                        sponsored + "\nConferences end.\n" + kMessageTail));
  host.Rewrite(12);
  EXPECT_EQ(host.Message("00012.MSG"),
            Dos(kMessageTop + kHeadings +
                " Echos I am receiving from you:\n ==============================\n None!\n\n"
                " Echos leaving here for you:\n ===========================\n None!\n\n"
                " Other conferences available:\n ============================\n None!\n\n"
                " Echos sponsored here:\n =====================\n" +
                Fill51(sponsored) +
                "\n\n"
                " Echos that I have not seen for 14 days or more:\n"
                " ===============================================\n None!\n\n"
                " Echos that have been requested, but have not yet arrived here:\n"
                " ==============================================================\n None!\n\n"
                "\nConferences end.\n" +
                kMessageTail));
}

// Blanks, a plus sign and leading zeros in the setting must not reach the title: both spellings
// print as "0". The number also decides the section: the echo's stamp is 2994, one day before the
// host's 2995, so it is past a limit of 0 though far below the usual 14. The underline keeps the
// width that fits a limit of two digits.
TEST(ReportPass, DayLimitIsReadAsANumber) {
  struct Case {
    const char* dayLimit;
    const char* title;
  } cases[] = {
      {"  +0", " Echos that I have not seen for 0 days or more:"},
      {"+000", " Echos that I have not seen for 0 days or more:"},
  };
  const std::string echo = "   +    EFIDONE        Fido news";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dayLimit);
    Host host;
    host.settings.dayLimit = c.dayLimit;
    host.Route("EFIDONE", "003/004", "2994");
    host.WriteMessage("00012.MSG", Dos(kMessageTop + "Conferences available to 001/002:\n" +
                                       "   Status  Tag\n" + echo + "\nConferences end.\n"));
    host.Rewrite(12);
    EXPECT_EQ(host.Message("00012.MSG"),
              Dos(kMessageTop + kHeadings + c.title +
                  "\n ===============================================\n" + Fill51(echo) +
                  "    003/004  2994    1\n\n\nConferences end.\n"));
  }
}

// The lines of VANTREL.TXT go in front of the message's first line. A missing file and an empty
// one both add nothing, a last line without a line end gets one, and the text stops at a Ctrl-Z.
// Long header lines are not cut, unlike conference lines, which the table limits to 255 bytes.
TEST(ReportPass, HeaderTextStandsBeforeTheMessageLines) {
  struct HeaderCase {
    const char* name;
    std::optional<std::string> file;
    std::string lines;
  } cases[] = {
      {"absent", std::nullopt, ""},
      {"empty", "", ""},
      {"two lines", Dos("Welcome to\n  the board\n"), "Welcome to\n  the board\n"},
      {"last line without line end", "One\r\nTwo", "One\nTwo\n"},
      {"ends at its Ctrl-Z", "Kept\r\n\x1AGone\r\n", "Kept\n"},
      {"long line whole", Dos(std::string(1000, 'h') + "\n"), std::string(1000, 'h') + "\n"},
      {"line of more than a mebibyte whole", Dos(std::string((1 << 20) + 1, 'm') + "\n"),
       std::string((1 << 20) + 1, 'm') + "\n"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    // This asks whether the case has a file, not whether it has text: the "empty" case holds ""
    // and still writes a file of no bytes, while "absent" writes none.
    if (c.file) host.tree.Write("GT/VANTREL.TXT", *c.file);
    host.WriteMessage("00012.MSG", Dos(kMessageTop + kEmptyTable + kMessageTail));
    host.Rewrite(12);
    EXPECT_EQ(host.Message("00012.MSG"),
              Dos(c.lines + kMessageTop + kHeadings + "\nConferences end.\n" + kMessageTail));
  }
}

// A GT16 message file of ten sections with the report in section `report`;
// the other messages quote the report's marker inside a line.
std::string Gt16File(int report, const std::string& reportText) {
  std::string text;
  for (int s = 0; s < 10; ++s) {
    if (s == report) {
      // The own marker line carries extra text, which must not keep the section from being found.
      // The report text has to end with a line end, or the next section's marker would not stand
      // at the start of its line and would not count.
      text += "\x18SOM" + std::to_string(s) + " marker\n" + reportText;
    } else {
      text += "\x18SOM" + std::to_string(s) + "\nMessage " + std::to_string(s) +
              "\nquoting x\x18SOM" + std::to_string(report) + "\n";
    }
  }
  return text;
}

TEST(ReportPass, Gt16RewritesOnlyTheReportsSection) {
  const std::string report = kMessageTop + kOldTable + kMessageTail;
  const std::string rebuilt = "Header line\n" + kMessageTop + kHeadings + kRebuiltSections +
                              "Conferences end.\n" + kMessageTail;
  // The first, a middle and the last section of a file are tried: messages 1, 5 and 10 all lie in
  // 00001.MES, as sections 0, 4 and 9.
  for (int section : {0, 4, 9}) {
    SCOPED_TRACE(section);
    Host host("16");
    host.tree.Write("GT/VANTREL.TXT", Dos("Header line\n"));
    RouteTheReport(host);
    host.WriteMessage("00001.MES", Dos(Gt16File(section, report)));
    host.Rewrite(static_cast<std::uint16_t>(section + 1));
    // Comparing the whole file proves that the nine other messages keep their bytes, and that the
    // header text goes behind the section's marker line, not to the top of the file.
    EXPECT_EQ(host.Message("00001.MES"), Dos(Gt16File(section, rebuilt)));
  }
}

// Message 12 is section 1 of 00002.MES and message 20 is section 9. In the second case section 9
// follows section 0 directly, so a section must be found by the number in its marker, not by
// counting markers.
TEST(ReportPass, Gt16SectionRunsToTheNextMarkerOrTheEndOfTheFile) {
  struct Case {
    const char* name;
    std::uint16_t number;
    std::string before;  // up to and including the own marker line
    std::string after;   // after the own lines
  } cases[] = {
      {"up to the next marker", 12, kSectionZero + "\x18SOM1 and more\n", kSectionTwo},
      {"last section to the end", 20, kSectionZero + "\x18SOM9\n", "tail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host("16");
    host.WriteMessage("00002.MES", Dos(c.before + kSectionOne + c.after));
    EXPECT_EQ(host.Rewrite(c.number).outcome, ReportOutcome::kRebuilt);
    // A file whose last line has no line end gets one when it is rewritten: "tail" comes back as
    // "tail" with CR LF, while text that already ends in a line end gains nothing.
    const char* lineEnd = c.after.ends_with('\n') ? "" : "\n";
    EXPECT_EQ(host.Message("00002.MES"), Dos(c.before + kSectionOneRebuilt + c.after + lineEnd));
  }
}

TEST(ReportPass, CarriesLongLinesCtrlZAndAnUnendedLastLineWhole) {
  // In the GT15 file the first line's CR LF straddles the reader's 64 KiB
  // blocks; the from-you line passes 255 bytes.
  const std::string blockLine(65535, 'b');
  // At 70000 bytes this line is longer than a whole 64 KiB block, so it has to be put together
  // from more than one.
  const std::string longLine(70000, 'w');
  // The literal is split because a hex escape takes in all hex digits that follow: written in one
  // piece, the "a" and "f" of "after" would become part of \x1A. Line ends in this test are mostly
  // spelled out as CR LF so that this lone line feed stays a lone one. Unlike in the header text,
  // a Ctrl-Z within a message does not end it.
  const std::string oddBytes =
      "before\x1A"
      "after, a lone\nline feed";
  // The line has 23 + 400 = 423 bytes. The rebuilt table keeps the first 255, so 232 of the x's
  // remain, and the date columns follow right behind them without padding.
  const std::string longEcho = "   +    EFIDONE        " + std::string(400, 'x');
  const std::string reportHead = "From the host\r\n AREAFIX ECHOMAIL REPORT for 001/002.\r\n";
  const std::string table = reportHead + "Conferences available to 001/002:\r\n heading\r\n" +
                            longEcho + "\r\nConferences end.\r\n";
  const std::string rebuiltTable =
      reportHead + Dos(kHeadings +
                       " Echos I am receiving from you:\n"
                       " ==============================\n" +
                       longEcho.substr(0, 255) + "             2992    3\n\n\nConferences end.\n");
  const std::string before = blockLine + "\r\n" + oddBytes + "\r\n" + longLine + "\r\n";
  const std::string after = "tail \x1A still tail\r\n" + longLine + "\r\nlast";
  struct Case {
    const char* name;
    const char* version;
    std::uint16_t number;
    std::string file;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"GT15, the report's own lines", "15", 12, "00012.MSG", before + table + after,
       before + rebuiltTable + after + "\r\n"},
      {"GT16, the messages around the report", "16", 2, "00001.MES",
       "\x18SOM0\r\n" + before + "\x18SOM1\r\n" + table + "\x18SOM2\r\n" + after,
       "\x18SOM0\r\n" + before + "\x18SOM1\r\n" + rebuiltTable + "\x18SOM2\r\n" + after + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host(c.version);
    host.Route("EFIDONE", "001/002", "2992");
    host.WriteMessage(c.file, c.bytes);
    EXPECT_EQ(host.Rewrite(c.number).outcome, ReportOutcome::kRebuilt);
    // Too long to print: the first byte that differs instead.
    const std::string message = host.Message(c.file);
    // The form with both end iterators stops at the end of the shorter text, so texts of different
    // lengths can be compared. If one is the beginning of the other, the offset reported is the
    // shorter one's length.
    const auto differs =
        std::mismatch(message.begin(), message.end(), c.expected.begin(), c.expected.end());
    EXPECT_TRUE(message == c.expected)
        << "first difference at byte " << differs.first - message.begin() << " of "
        << message.size() << " (expected " << c.expected.size() << ")";
  }
}

}  // namespace
}  // namespace vantrel
