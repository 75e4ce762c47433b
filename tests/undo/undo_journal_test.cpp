// The undo journal's lines: exact bytes written, every field read back
// (a subject field with NULs and bytes above 127 included; a journal of the
// first form, without the sections, still read), and lines that are not
// whole entries counted as unreadable.
#include "undo/undo_journal.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// A first-form entry: `sections` stays unset. The values are picked for their edges, such as 0xa,
// which must be written padded to sixteen hex digits.
JournalledReport Entry() {
  JournalledReport entry;
  entry.messageFile = "00002.MES";
  entry.messageNumber = 12;
  entry.recordIndex = 7;
  entry.keptFile = "000001-00002.MES";
  entry.oldHash = 0x85944171f73967e8;
  entry.newHash = 0xa;
  // The length 17 is needed because the literal holds a NUL: 15 letters, the NUL and 0xff.
  // Fourteen more bytes fill the 31 of a subject field.
  entry.oldSubject = std::string("ECHOMAIL REPORT\0\xff", 17) + std::string(14, 'z');
  return entry;
}

// Numbers are decimal, hashes sixteen hex digits, and the subject field two hex digits per byte,
// so its NUL and 0xff can't break the line.
const std::string kLine =
    "00002.MES 12 7 000001-00002.MES 85944171f73967e8 000000000000000a "
    "4543484f4d41494c205245504f525400ff7a7a7a7a7a7a7a7a7a7a7a7a7a7a\r\n";

JournalledReport EntryWithSections() {
  JournalledReport entry = Entry();
  // The third value is the largest that 64 bits hold; one more is refused further down as
  // unreadable.
  entry.sections = JournalledReport::Sections{120, 345, 18446744073709551615u, 0x123456789abcdef};
  return entry;
}

// The line end is cut off and written again after the four section fields. Three are decimal; the
// last is hex, padded to sixteen digits.
const std::string kSectionsLine =
    kLine.substr(0, kLine.size() - 2) + " 120 345 18446744073709551615 0123456789abcdef\r\n";

// An entry without sections is still written in the short form, although the header says 2.
TEST(UndoJournal, WritesOneLinePerEntryAfterItsHeader) {
  EXPECT_EQ(JournalHeader(), "VANTREL UNDO JOURNAL 2\r\n");
  EXPECT_EQ(JournalLine(EntryWithSections()), kSectionsLine);
  EXPECT_EQ(JournalLine(Entry()), kLine);
}

TEST(UndoJournal, ReadsBackEveryFieldOfBothForms) {
  struct Case {
    std::string text;
    JournalledReport expected;
  };
  // Each line stands twice and the second entry is the one compared, so reading must also find the
  // start of the next line correctly.
  const Case cases[] = {
      {"VANTREL UNDO JOURNAL 1\r\n" + kLine + kLine, Entry()},
      {JournalHeader() + kSectionsLine + kSectionsLine, EntryWithSections()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Journal journal = ParseJournal(c.text);
    EXPECT_TRUE(journal.unreadableLines.empty());
    ASSERT_EQ(journal.entries.size(), 2u);
    const JournalledReport& entry = journal.entries[1];
    EXPECT_EQ(entry.messageFile, c.expected.messageFile);
    EXPECT_EQ(entry.messageNumber, c.expected.messageNumber);
    EXPECT_EQ(entry.recordIndex, c.expected.recordIndex);
    EXPECT_EQ(entry.keptFile, c.expected.keptFile);
    EXPECT_EQ(entry.oldHash, c.expected.oldHash);
    EXPECT_EQ(entry.newHash, c.expected.newHash);
    EXPECT_EQ(entry.oldSubject, c.expected.oldSubject);
    EXPECT_EQ(entry.sections, c.expected.sections);
  }
}

TEST(UndoJournal, CountsLinesThatAreNoWholeEntryAsUnreadable) {
  const std::string good = kLine.substr(0, kLine.size() - 2);
  // Runs from the last space on, the space included, so it can be appended straight to a shortened
  // entry.
  const std::string subject = good.substr(good.rfind(' '));
  // Each row breaks one rule. Names may not lead out of their folder by either kind of slash,
  // 65536 is one more than a 16-bit message number holds, a hash of fifteen digits is too short,
  // and two spaces in a row make an empty field. An empty line counts as unreadable as well.
  const std::string cases[] = {
      good.substr(0, good.size() - 5),                               // cut short by a power loss
      good + " more",                                                // a field too many
      "00002.MES 12 7 000001-00002.MES 85944171f73967e8" + subject,  // a field too few
      "../00002.MES 12 7 k 85944171f73967e8 000000000000000a" + subject,
      "00002.MES 12 7 ..\\k 85944171f73967e8 000000000000000a" + subject,
      "00002.MES 65536 7 k 85944171f73967e8 000000000000000a" + subject,
      "00002.MES 12 -7 k 85944171f73967e8 000000000000000a" + subject,
      "00002.MES 12 7 k 85944171f73967e 000000000000000a" + subject,
      "00002.MES 12  7 k 85944171f73967e8 000000000000000a" + subject,
      good + " 120 345 678",                                    // a section field too few
      good + " 120 345 18446744073709551616 0123456789abcdef",  // a length past 64 bits
      good + " 120 x 678 0123456789abcdef",
      good + " 120 345 678 0123456789abcdeg",
      "",
  };
  for (const std::string& line : cases) {
    const Journal journal = ParseJournal(JournalHeader() + line + "\r\n" + kLine);
    EXPECT_EQ(journal.unreadableLines, std::vector<int>{2}) << "line: " << line;
    EXPECT_EQ(journal.entries.size(), 1u) << "line: " << line;
  }
  // An unknown header is itself reported as an unreadable line, number 1.
  const Journal headless = ParseJournal("VANTREL UNDO JOURNAL 3\r\n" + kLine);
  EXPECT_EQ(headless.unreadableLines, std::vector<int>{1});
  EXPECT_EQ(ParseJournal("").entries.size(), 0u);
}

}  // namespace
}  // namespace vantrel
