// Tests of the echo list: the fields cut from their columns, the lookup by
// exact tag, the end of a run without the file, and the test of whether the
// file is still there.
#include "echodata/echo_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::ScopedEnv;
using testing::TempTree;

// Each test writes a small ECHOLIST.BBS into a temporary tree mapped as drive C, loads it with
// LoadEchoList and checks the EchoList it gets. The file has to be in place before the load,
// because a missing one ends the run; EndOf hands such an end back as a value for ExpectHalt to
// inspect. Find answers from the entries taken at load time, while StillPresent looks at the disk
// again, so the later tests change the tree between the load and the checks.
constexpr char kNotFound[] = "EchoList not found in GTPATH, PROGRAM HALTING";

class EchoListTest : public ::testing::Test {
 protected:
  EchoListTest() {
    settings.gtPath = "C:\\GT";
    settings.echoListPath = "C:\\GT\\ECHOLIST.BBS";
  }

  void WriteEchoList(const std::string& bytes) { tree.Write("GT/ECHOLIST.BBS", bytes); }

  // The ASSERT guards the dereferences below it. It returns only from this helper, so a test goes
  // on to its next call after a failure here.
  static void ExpectHalt(const std::optional<ProgramEnd>& end) {
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kMessage);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_EQ(end->line, kNotFound);
  }

  TempTree tree;
  // Has to stay below tree: members are initialised in order of declaration, and this one needs
  // the tree's root.
  ScopedEnv drive{"VANTREL_DRIVE_C", tree.root()};
  Settings settings;
};

struct ColumnCase {
  const char* line;
  const char* tag;
  const char* mark;
  const char* description;
  const char* column39Text;
  const char* column57Text;
};

TEST_F(EchoListTest, CutsEachFieldFromItsColumns) {
  const std::string digits = "1234567890123456789012345678901234567890123456789012345678901234567";
  // Each digit is its column number modulo 10, so the last case reads off the layout: tag in
  // columns 1-7, mark in 8, description in 10-37, then 39-54 and 57-63. Columns 9, 38, 55 and 56
  // and those past 63 land in no field. A short line leaves the later fields empty, and a short
  // tag is not padded: "EABC" stays four characters.
  const ColumnCase cases[] = {
      {"AFILE  + All about file echoes", "AFILE  ", "+", "All about file echoes", "", ""},
      {"EABCDEF", "EABCDEF", "", "", "", ""},
      {"EABC", "EABC", "", "", "", ""},
      {"ABCDEFGH ", "ABCDEFG", "H", "", "", ""},
      {"ABCDEFGH 12345678901", "ABCDEFG", "H", "12345678901", "", ""},
      {digits.c_str(), "1234567", "8", "0123456789012345678901234567", "9012345678901234",
       "7890123"},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.line);
    WriteEchoList(Dos(std::string(c.line) + "\n"));
    const EchoList list = LoadEchoList(settings);
    ASSERT_EQ(list.entries().size(), 1u);
    const EchoEntry& entry = list.entries()[0];
    EXPECT_EQ(entry.tag.str(), c.tag);
    EXPECT_EQ(entry.mark.str(), c.mark);
    EXPECT_EQ(entry.description.str(), c.description);
    EXPECT_EQ(entry.column39Text.str(), c.column39Text);
    EXPECT_EQ(entry.column57Text.str(), c.column57Text);
  }
}

TEST_F(EchoListTest, LongLineIsCutAndTheNextLineReadWhole) {
  // Nine characters and 141 more make 150. The x's start in column 10, so they fill the 28 columns
  // of the description and the 7 of the last field. Exactly two entries afterwards show that no
  // left-over piece became an entry of its own.
  std::string longLine = "ELONG01* " + std::string(141, 'x');
  WriteEchoList(Dos(longLine + "\nESHORT   Short one\n"));
  const EchoList list = LoadEchoList(settings);
  ASSERT_EQ(list.entries().size(), 2u);
  EXPECT_EQ(list.entries()[0].tag.str(), "ELONG01");
  EXPECT_EQ(list.entries()[0].mark.str(), "*");
  EXPECT_EQ(list.entries()[0].description.str(), std::string(28, 'x'));
  EXPECT_EQ(list.entries()[0].column57Text.str(), std::string(7, 'x'));
  EXPECT_EQ(list.entries()[1].tag.str(), "ESHORT ");
  EXPECT_EQ(list.entries()[1].description.str(), "Short one");
}

TEST_F(EchoListTest, FindReturnsTheEarlierOfTwoEqualTags) {
  WriteEchoList(Dos("EFIRST   first\nESECOND  second\nEFIRST   again\n"));
  const EchoList list = LoadEchoList(settings);
  // The blank belongs to the key: the tag is cut as seven columns, so "EFIRST" is stored with one
  // trailing blank.
  const EchoEntry* found = list.Find("EFIRST ");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->description.str(), "first");
  // Comparing addresses shows that Find points into the list itself and hands out no copy.
  EXPECT_EQ(found, &list.entries()[0]);
}

TEST_F(EchoListTest, FindComparesTagsExactly) {
  WriteEchoList(Dos("AFILE  + All about file echoes\nEBLANK   x\n"));
  const EchoList list = LoadEchoList(settings);
  struct Lookup {
    const char* tag;
    bool found;
  };
  // Blanks and letter case both count. "AFILE" fails because the stored tag is "AFILE  " with two
  // blanks, and "AFILE  +" because the mark is no part of the tag.
  const Lookup lookups[] = {
      {"AFILE  ", true},   {"AFILE", false},  {"afile  ", false}, {" AFILE ", false},
      {"AFILE  +", false}, {"EBLANK ", true}, {"EBLANK", false},  {"", false},
  };
  for (const Lookup& lookup : lookups) {
    SCOPED_TRACE(std::string("'") + lookup.tag + "'");
    EXPECT_EQ(list.Find(lookup.tag) != nullptr, lookup.found);
  }
}

TEST_F(EchoListTest, EmptyFileGivesOneEmptyEntry) {
  WriteEchoList("");
  const EchoList list = LoadEchoList(settings);
  const EchoEntry* found = list.Find("");
  ASSERT_EQ(list.entries().size(), 1u);
  EXPECT_EQ(found, &list.entries()[0]);
  EXPECT_TRUE(found->tag.empty());
  EXPECT_TRUE(found->description.empty());
  EXPECT_EQ(list.Find("EABCDEF"), nullptr);
}

TEST_F(EchoListTest, MissingFileEndsWithItsOwnMessage) {
  // Nothing has written the file in this test, so the load itself must end the run, with the same
  // message and exit code as the direct halt below.
  ExpectHalt(EndOf([&] { LoadEchoList(settings); }));
  ExpectHalt(EndOf([] { HaltWithoutEchoList(); }));
}

TEST_F(EchoListTest, FileRemovedAfterLoadingIsNoLongerPresent) {
  WriteEchoList(Dos("EABCDEF  one\n"));
  EchoList list = LoadEchoList(settings);
  EXPECT_TRUE(list.StillPresent(settings));
  std::filesystem::remove(tree.Path("GT/ECHOLIST.BBS"));
  EXPECT_FALSE(list.StillPresent(settings));
  // Put back, it counts again.
  WriteEchoList(Dos("EOTHER   two\n"));
  // Only the file's presence is asked for: the new one lists a different echo and still counts.
  EXPECT_TRUE(list.StillPresent(settings));
}

TEST_F(EchoListTest, ListIsReadOnceAndSurvivesARenameToAnotherCase) {
  WriteEchoList(Dos("EABCDEF  one\n"));
  EchoList list = LoadEchoList(settings);
  std::filesystem::rename(tree.Path("GT/ECHOLIST.BBS"), tree.Path("GT/echolist.bbs"));
  // New contents under the new name would betray a second read: Find would then know EOTHER and no
  // longer EABCDEF.
  tree.Write("GT/echolist.bbs", Dos("EOTHER   two\n"));
  EXPECT_TRUE(list.StillPresent(settings));
  const EchoEntry* found = list.Find("EABCDEF");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->description.str(), "one");
  EXPECT_EQ(list.Find("EOTHER "), nullptr);
}

TEST_F(EchoListTest, FileFoundInAnotherLetterCase) {
  // Directory and file name both differ in case from the path in the settings, so each part of the
  // path has to be matched without regard to case.
  tree.Write("gt/EchoList.Bbs", Dos("EABCDEF  one\n"));
  EchoList list = LoadEchoList(settings);
  const EchoEntry* found = list.Find("EABCDEF");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->description.str(), "one");
  EXPECT_TRUE(list.StillPresent(settings));
}

}  // namespace
}  // namespace vantrel
