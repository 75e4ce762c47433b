// Tests of the report rebuild: the exact bytes of the Final file built from
// a hand-written Work file, category files and VANTREL.TXT.
#include "report/report_rebuild.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/classification.h"
#include "report/report_job.h"
#include "report/work_files.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;

// Runs the report rebuild on a small message directory in a temporary tree and compares the whole
// Final file byte for byte. The fixture's job refers to settings and options that a test may
// change in place. A test writes the Work file and the category files, rebuilds, then checks Final
// and that the category files are gone. Writing the category files also sets the job's flags for
// categories with lines, so the two agree when the rebuild starts. The expected texts are put
// together from the same constants as the input, with the old table exchanged for these headings.
constexpr const char* kHeadings =
    "Conferences Available at 123/045:\n"
    "\n"
    "                                                                      Day\n"
    " Status Echo ID        Description                     Source   Last  Old\n"
    " ====== =======        ===========                     =======  ====  ===\n"
    "\n";

// A GT15 message with a flat table.
constexpr const char* kMessageTop = "From: Netmail System\nTo: Sysop\n\nThe report:\n";
// The address 001/002 differs from the fixture's 123/045 on purpose: an expected text with 123/045
// shows that the heading was made anew and not copied from the old table.
constexpr const char* kOldTable =
    "Conferences available to 001/002:\n"
    "   Status  Tag\n"
    "   +    EFIDONE        Fido news\n"
    "Conferences end.\n";
// Text after the table's end line, which must come through the rebuild unchanged.
constexpr const char* kMessageTail = "--- signature\n";

class RebuildTest : public ::testing::Test {
 protected:
  // These are the GT15 defaults; the GT16 tests override them. Net and node give the 123/045 of
  // kHeadings.
  RebuildTest() {
    settings_.hostVersion = "15";
    settings_.messageExt = ".MSG";
    settings_.net = "123";
    settings_.node = "045";
    settings_.gtPath = tree_.root();
  }

  // Takes the extension from the settings at the time of the call, so the names follow a test that
  // switches to .MES.
  std::string CategoryFile(int i) const {
    return std::string(kCategoryBases[i]) + settings_.messageExt.str();
  }

  // Writes the six category files; a category without lines gets " None!".
  void WriteCategories(const std::map<Category, std::vector<std::string>>& lines) {
    // Every file is written on each call, because a rebuild removes them all and the next one
    // needs a full set again.
    for (int i = 0; i < kCategoryCount; ++i) {
      const auto category = static_cast<Category>(i);
      // The 14 is the day count in the kDead title, so the expected "not seen for 14 days or more"
      // depends on it.
      std::string text =
          CategoryTitle(category, 14) + "\n" + std::string(CategoryUnderline(category)) + "\n";
      const auto found = lines.find(category);
      // The flag follows the presence of the key, not the number of lines: a category given with
      // an empty list would count as having lines, yet its file would hold only title and
      // underline.
      job_.categoryHasLines[i] = found != lines.end();
      if (found == lines.end()) {
        text += " None!\n";
      } else {
        for (const std::string& line : found->second) text += line + "\n";
      }
      tree_.Write(CategoryFile(i), Dos(text));
    }
  }

  std::string Final() const { return tree_.Read("Final" + settings_.messageExt.str()); }

  void ExpectCategoryFilesGone() const {
    for (int i = 0; i < kCategoryCount; ++i) EXPECT_FALSE(tree_.Exists(CategoryFile(i))) << i;
  }

  // The order of these members matters: job_ is built from settings_ and options_, so both must
  // stand before it. The constructor fills settings_ only after job_ exists, and tests change both
  // later, so the fixture depends on the job seeing their current values.
  testing::TempTree tree_;
  Settings settings_;
  RunOptions options_;
  ReportJob job_{settings_, options_};
};

// Only two categories have lines, and with showNone off the others leave no trace. Each section
// ends with a blank line and one more stands before "Conferences end.", hence the two blank lines
// after the last section.
TEST_F(RebuildTest, Gt15TableIsReplacedByTheSectionsWithLines) {
  tree_.Write("WORK.MSG", Dos(std::string(kMessageTop) + kOldTable + kMessageTail));
  WriteCategories({{Category::kFromYou, {"   +    EFIDONE  from you"}},
                   {Category::kDead, {"        EDEADEC  dead", "        EDEADED  dead too"}}});
  RebuildReport(job_);
  EXPECT_EQ(Final(),
            Dos("From: Netmail System\nTo: Sysop\n\nThe report:\n"
                "Conferences Available at 123/045:\n"
                "\n"
                "                                                                      Day\n"
                " Status Echo ID        Description                     Source   Last  Old\n"
                " ====== =======        ===========                     =======  ====  ===\n"
                "\n"
                " Echos I am receiving from you:\n"
                " ==============================\n"
                "   +    EFIDONE  from you\n"
                "\n"
                " Echos that I have not seen for 14 days or more:\n"
                " ===============================================\n"
                "        EDEADEC  dead\n"
                "        EDEADED  dead too\n"
                "\n"
                "\n"
                "Conferences end.\n"
                "--- signature\n"));
  ExpectCategoryFilesGone();
  // The rebuild removes the category files but leaves its input in place.
  EXPECT_TRUE(tree_.Exists("WORK.MSG"));
}

TEST_F(RebuildTest, ReportWithoutLinesKeepsOnlyTheHeadingsUnlessShowNone) {
  tree_.Write("WORK.MSG", Dos(std::string(kMessageTop) + kOldTable + kMessageTail));
  WriteCategories({});
  RebuildReport(job_);
  EXPECT_EQ(Final(),
            Dos(std::string(kMessageTop) + kHeadings + "\nConferences end.\n" + kMessageTail));
  ExpectCategoryFilesGone();

  // From here on, categories without lines appear too, with their " None!" line. The second run
  // reads the same Work file and must replace the first Final completely.
  options_.showNone = true;
  WriteCategories({{Category::kSponsored, {"        ESPONSO  ours"}}});
  RebuildReport(job_);
  EXPECT_EQ(Final(),
            Dos(std::string(kMessageTop) + kHeadings +
                " Echos I am receiving from you:\n ==============================\n None!\n\n"
                " Echos leaving here for you:\n ===========================\n None!\n\n"
                " Other conferences available:\n ============================\n None!\n\n"
                " Echos sponsored here:\n =====================\n        ESPONSO  ours\n\n"
                " Echos that I have not seen for 14 days or more:\n"
                " ===============================================\n None!\n\n"
                " Echos that have been requested, but have not yet arrived here:\n"
                " ==============================================================\n None!\n\n"
                "\nConferences end.\n" +
                kMessageTail));
  ExpectCategoryFilesGone();
}

TEST_F(RebuildTest, HeaderTextStandsBeforeTheMessageLines) {
  // An unset file means that no VANTREL.TXT is written, while an empty string writes an empty one.
  // The field lines is what must stand before the message: a last line without an end gains one,
  // and text from Ctrl-Z on is dropped.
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
    // The file stays in the tree from one case to the next, so the absent case has to come first;
    // placed later, it would find the text of the case before it.
    if (c.file) tree_.Write("VANTREL.TXT", *c.file);
    tree_.Write("WORK.MSG", Dos(std::string(kMessageTop) + kOldTable + kMessageTail));
    WriteCategories({});
    RebuildReport(job_);
    EXPECT_EQ(Final(),
              Dos(c.lines + kMessageTop + kHeadings + "\nConferences end.\n" + kMessageTail));
  }
}

// A GT16 message file of ten sections with the report in section `report`.
std::string Gt16File(int report, const std::string& reportText) {
  std::string text;
  for (int s = 0; s < 10; ++s) {
    if (s == report) {
      text += "\x18SOM" + std::to_string(s) + " marker\n" + reportText;
    } else {
      // The other sections quote the report's own marker in the middle of a line. For report 4,
      // section 2 holds "quoting x" followed by the marker of section 4, so a search that ignores
      // line starts would pick the wrong place.
      text += "\x18SOM" + std::to_string(s) + "\nMessage " + std::to_string(s) +
              "\nquoting x\x18SOM" + std::to_string(report) + "\n";
    }
  }
  return text;
}

TEST_F(RebuildTest, Gt16RewritesOnlyTheReportsSection) {
  settings_.hostVersion = "16";
  settings_.messageExt = ".MES";
  tree_.Write("VANTREL.TXT", Dos("Header line\n"));
  const std::string report = std::string(kMessageTop) + kOldTable + kMessageTail;
  const std::string rebuilt = "Header line\n" + std::string(kMessageTop) + kHeadings +
                              " Echos leaving here for you:\n ===========================\n"
                              "   +    ETOYOUE\n\n\nConferences end.\n" +
                              kMessageTail;
  // The first, a middle and the last section, so that the report is tried with nothing before it
  // and with nothing after it.
  for (int section : {0, 4, 9}) {
    SCOPED_TRACE(section);
    job_.sectionNumber = section;
    tree_.Write("WORK.MES", Dos(Gt16File(section, report)));
    WriteCategories({{Category::kToYou, {"   +    ETOYOUE"}}});
    RebuildReport(job_);
    // Only the report text differs from the input, so the nine other sections are compared byte
    // for byte as well. The header text goes below the marker line, inside the section.
    EXPECT_EQ(Final(), Dos(Gt16File(section, rebuilt)));
    ExpectCategoryFilesGone();
  }
}

TEST_F(RebuildTest, LongLinesAndCtrlZReachTheFinalFileWhole) {
  const std::string longLine(1000, 'w');
  const std::string fromYou = std::string(255, 'f') + "             1234    3";
  // Ctrl-Z does not end the Work file as it ends VANTREL.TXT: the bytes after it must reach Final.
  tree_.Write("WORK.MSG", Dos(longLine + "\n" + kOldTable + "tail \x1A still tail\n"));
  WriteCategories({{Category::kFromYou, {fromYou}}});
  RebuildReport(job_);
  EXPECT_EQ(Final(), Dos(longLine + "\n" + kHeadings +
                         " Echos I am receiving from you:\n ==============================\n" +
                         fromYou + "\n\n\nConferences end.\ntail \x1A still tail\n"));
}

TEST_F(RebuildTest, IncompleteWorkFileDoesNotHang) {
  settings_.hostVersion = "16";
  // An empty file, one without a marker, and one whose section stops before any "Conferences end."
  // line. Only the return, the existence of Final and the clean-up are checked, not what Final
  // contains.
  for (const char* text : {"", "no marker\n", "\x18SOM0\nConferences only\n"}) {
    SCOPED_TRACE(text);
    tree_.Write("WORK.MSG", Dos(text));
    WriteCategories({});
    RebuildReport(job_);
    EXPECT_TRUE(tree_.Exists("Final.MSG"));
    ExpectCategoryFilesGone();
  }
}

}  // namespace
}  // namespace vantrel
