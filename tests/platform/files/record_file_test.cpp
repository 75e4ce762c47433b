// The file of 128-byte records: reading in blocks (records appended
// meanwhile included), rewriting one record in place by its index, the
// read error for a record that is not all there, and whether its name
// still leads to it.
#include "platform/files/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/fault_injection.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::TempTree;

// A whole record of one repeated byte, so a test can tell from the content alone which record it
// got and whether its bytes were shifted.
std::string Filled(char byte) { return std::string(kRecordSize, byte); }

// `count` records, each filled with its own letter from 'a' on.
std::string Records(int count, int first = 0) {
  std::string bytes;
  // The letters repeat after 26 records, and `first` carries the sequence on: Records(2, 3) gives
  // a record of 'd' and one of 'e', so Records(3) + Records(2, 3) equals Records(5).
  for (int i = first; i < first + count; ++i) bytes += Filled(static_cast<char>('a' + i % 26));
  return bytes;
}

// The length is passed along with the pointer, so a zero byte in a record does not cut the text
// short.
std::string AsText(const RecordBytes& record) {
  return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

// What the host does to the file while the program has it open.
void HostWrites(const TempTree& tree, std::string_view relative, std::uint64_t offset,
                const std::string& bytes) {
  // Opening for input and output together keeps the existing content; output alone would empty the
  // file. The stream is closed on return, so the bytes are in the file before the test's next
  // step.
  std::fstream file(tree.Path(relative), std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(RecordFile, RewritesARecordInPlaceByItsIndex) {
  TempTree tree;
  tree.Write("MSGS/MESSAGE.CTL", Filled('a') + Filled('b') + Filled('c'));
  // The lower-case name with a backslash must find the file written as MSGS/MESSAGE.CTL.
  auto file = RecordFile::TryOpen("msgs\\message.ctl");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->SizeInBytes(), 3 * kRecordSize);

  RecordBytes record{};
  file->Read(record);
  // The second read leaves the position at byte 256, the start of the 'c' record, which the
  // rewrite below must not move.
  file->Read(record);
  EXPECT_EQ(AsText(record), Filled('b'));
  EXPECT_EQ(file->Position(), 2 * kRecordSize);

  std::string seen;
  // Index 1 covers bytes 128 to 255. The callback is given the record as it stands in the file and
  // changes it where it is, so only byte 0 differs in what goes back.
  file->Rewrite(1, [&](RecordBytes& inFile) {
    seen = AsText(inFile);
    inFile[0] = 'B';
  });
  EXPECT_EQ(seen, Filled('b'));
  EXPECT_EQ(file->Position(), 2 * kRecordSize);
  EXPECT_FALSE(file->AtEnd());

  // Reading goes on with 'c': a rewrite that left the position behind its own record, or took it
  // back to the start, would show here or in the two checks above.
  file->Read(record);
  EXPECT_EQ(AsText(record), Filled('c'));
  EXPECT_TRUE(file->AtEnd());
  file->Close();
  EXPECT_EQ(tree.Read("MSGS/MESSAGE.CTL"), Filled('a') + "B" + Filled('b').substr(1) + Filled('c'));
}

TEST(RecordFile, RewriteKeepsWhatTheHostChangedInTheRecordMeanwhile) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", Filled('a') + Filled('b') + Filled('c'));
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(file.has_value());
  RecordBytes record{};
  file->Read(record);
  file->Read(record);
  // The host sets a flag byte of the record just read, and one of the next.
  HostWrites(tree, "MESSAGE.CTL", kRecordSize + 119, "\x01");
  HostWrites(tree, "MESSAGE.CTL", 2 * kRecordSize + 5, "X");
  // The callback sets byte 0 only. The host's byte 119 survives only when Rewrite works on the
  // record as it is in the file now, not on the bytes that Read gave out earlier.
  file->Rewrite(1, [](RecordBytes& inFile) { inFile[0] = 'B'; });
  file->Close();
  std::string expected = Filled('a') + Filled('b') + Filled('c');
  expected[kRecordSize] = 'B';
  expected[kRecordSize + 119] = '\x01';
  // This byte lies at offset 261, in the record after the rewritten one, so it would be lost if
  // the rewrite put back more than its own 128 bytes.
  expected[2 * kRecordSize + 5] = 'X';
  EXPECT_EQ(tree.Read("MESSAGE.CTL"), expected);
}

// The marks of a run go to disk together: one flush for any number of
// rewritten records, none when nothing was rewritten, and a failing flush
// is a write error.
TEST(RecordFile, RewrittenRecordsGoToDiskTogetherAtFlush) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", Records(3));
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(file.has_value());
  // Counting starts after the open, so the checks below see only what Flush and Rewrite do.
  ResetFileOperationCount();
  file->Flush();
  EXPECT_EQ(FileOperationCount(), 0);
  file->Rewrite(0, [](RecordBytes& inFile) { inFile[0] = 'A'; });
  file->Rewrite(2, [](RecordBytes& inFile) { inFile[0] = 'C'; });
  // The count is taken after both rewrites, so the test does not depend on how many operations a
  // rewrite needs, only on the flush adding exactly one.
  const std::int64_t rewriting = FileOperationCount();
  file->Flush();
  EXPECT_EQ(FileOperationCount(), rewriting + 1);
  file->Flush();
  EXPECT_EQ(FileOperationCount(), rewriting + 1);

  // Without another rewrite the flush would have nothing to do, and the failure set up next would
  // not be met.
  file->Rewrite(1, [](RecordBytes& inFile) { inFile[0] = 'B'; });
  // The argument is the number of the operation that is to fail, counted from the last reset. The
  // present count plus one is therefore the next operation, the flush.
  FailFileOperationForTesting(FileOperationCount() + 1);
  const auto end = EndOf([&] { file->Flush(); });
  FailFileOperationForTesting(0);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exitCode, 101);
  file->Close();
  // All three changes are expected: the flush that failed does not take back the 'B' already
  // written to the file.
  std::string expected = Records(3);
  expected[0] = 'A';
  expected[kRecordSize] = 'B';
  expected[2 * kRecordSize] = 'C';
  EXPECT_EQ(tree.Read("MESSAGE.CTL"), expected);
}

TEST(RecordFile, RewritePastTheEndIsADiskReadErrorAndWritesNothing) {
  TempTree tree;
  // The file has 172 bytes. Record 1 begins at 128 but has only 44 of its bytes, and record 5
  // would begin at 640, well past the end; both must fail alike.
  tree.Write("MESSAGE.CTL", Filled('a') + std::string(44, 'b'));
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(file.has_value());
  for (std::uint64_t index : {1u, 5u}) {
    SCOPED_TRACE("record " + std::to_string(index));
    // Shows whether the callback ran. It must not, since there is no whole record to hand it.
    bool changed = false;
    const auto end = EndOf([&] { file->Rewrite(index, [&](RecordBytes&) { changed = true; }); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exitCode, 100);
    EXPECT_EQ(end->line, "Runtime error 100: cannot read MESSAGE.CTL");
    EXPECT_FALSE(changed);
  }
  file->Close();
  EXPECT_EQ(tree.Read("MESSAGE.CTL"), Filled('a') + std::string(44, 'b'));
}

struct AppendCase {
  int atStart;     // records in the file when it is opened
  int readBefore;  // records read before the host appends
  int appended;
};

// The cases put the append after the last record read, {3, 3, 2}, and ahead of the reader, {3, 1,
// 2}; at a full block's end, {512, 512, 1}, and across it, {512, 500, 20}. In {513, 513, 600} more
// than a block is added, and {0, 0, 1} starts from an empty file.
TEST(RecordFile, ReadsRecordsAppendedWhileItReads) {
  // 512 records make one block.
  const AppendCase cases[] = {
      {3, 3, 2}, {3, 1, 2}, {512, 512, 1}, {512, 500, 20}, {513, 513, 600}, {0, 0, 1},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.atStart) + " records, " + std::to_string(c.readBefore) +
                 " read, " + std::to_string(c.appended) + " appended");
    TempTree tree;
    tree.Write("MESSAGE.CTL", Records(c.atStart));
    auto file = RecordFile::TryOpen("MESSAGE.CTL");
    ASSERT_TRUE(file.has_value());
    std::string read;
    RecordBytes record{};
    for (int i = 0; i < c.readBefore; ++i) {
      ASSERT_FALSE(file->AtEnd());
      file->Read(record);
      read += AsText(record);
    }
    // When everything has been read this finds the end of the file once before the append. The
    // loop below must look again and not go by that earlier answer.
    EXPECT_EQ(file->AtEnd(), c.readBefore == c.atStart);
    {
      // The block around the stream closes it, so the appended records are in the file before
      // reading goes on.
      std::ofstream append(tree.Path("MESSAGE.CTL"), std::ios::app | std::ios::binary);
      // Starting at atStart continues the letters, so the whole file can be compared with a single
      // Records call below.
      append << Records(c.appended, c.atStart);
    }
    while (!file->AtEnd()) {
      file->Read(record);
      read += AsText(record);
    }
    EXPECT_EQ(file->Position(), static_cast<std::uint64_t>(c.atStart + c.appended) * kRecordSize);
    // Compared inside EXPECT_TRUE so that a mismatch prints a record count and not the content,
    // which in the largest case is 1113 records.
    EXPECT_TRUE(read == Records(c.atStart + c.appended)) << "records read: " << read.size() / 128;
  }
}

TEST(RecordFile, ReadsManyRecordsInFewOperations) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", Records(2000));
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(file.has_value());
  ResetFileOperationCount();
  RecordBytes record{};
  int records = 0;
  // Asking for a whole record before each read ends the loop without a read error.
  while (file->HasWholeRecord()) {
    file->Read(record);
    ++records;
  }
  EXPECT_EQ(records, 2000);
  // 2000 records are four blocks of 512, and one read that finds the end.
  EXPECT_LE(FileOperationCount(), 6);
}

TEST(RecordFile, AShortReadIsADiskReadError) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", Filled('a') + Filled('b') + std::string(44, 'c'));
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(file.has_value());
  RecordBytes record{};
  file->Read(record);
  file->Read(record);
  // The 44 bytes left over are not the end of the file, so a loop that asks only AtEnd goes on to
  // the failing read below.
  EXPECT_FALSE(file->AtEnd());
  const auto end = EndOf([&] { file->Read(record); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kRuntimeError);
  EXPECT_EQ(end->exitCode, 100);
  EXPECT_EQ(end->line, "Runtime error 100: cannot read MESSAGE.CTL");
}

TEST(RecordFile, TryOpenGivesNothingForAMissingFileOrADirectory) {
  TempTree tree;
  tree.MakeDirectory("DIR/MESSAGE.CTL");
  EXPECT_FALSE(RecordFile::TryOpen("MESSAGE.CTL").has_value());
  EXPECT_FALSE(RecordFile::TryOpen("NOWHERE\\MESSAGE.CTL").has_value());
  EXPECT_FALSE(RecordFile::TryOpen("DIR\\MESSAGE.CTL").has_value());
  // The explicit length of 13 keeps the zero byte and the X in the name: 11 characters, then those
  // two.
  EXPECT_FALSE(RecordFile::TryOpen(std::string("MESSAGE.CTL\0X", 13)).has_value());
}

TEST(RecordFile, AFileThatMayNotBeWrittenIsAccessDeniedNotMissing) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", Filled('a'));
  const struct {
    int errnoValue;
    const char* line;
  } cases[] = {
      {EROFS, "Runtime error 5: cannot open MESSAGE.CTL (Read-only file system)"},
      {EACCES, "Runtime error 5: cannot open MESSAGE.CTL (Permission denied)"},
      {EPERM, "Runtime error 5: cannot open MESSAGE.CTL (Operation not permitted)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each turn counts from zero again, so operation 1 is the first one TryOpen makes.
    ResetFileOperationCount();
    FailFileOperationForTesting(1, c.errnoValue);
    // Nothing is returned here: the refusal ends the call with a runtime error, where a missing
    // file gives an empty optional.
    const auto end = EndOf([] { RecordFile::TryOpen("MESSAGE.CTL"); });
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exitCode, 5);
    EXPECT_EQ(end->line, c.line);
  }
}

TEST(RecordFile, OpensForReadingOnlyAFileThatMayNotBeWritten) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", Filled('a') + Filled('b'));
  // Declared after the tree and so destroyed before it, while the tree is still there.
  testing::Immutable immutable;
  if (!immutable.Set(tree.Path("MESSAGE.CTL"))) GTEST_SKIP() << "no immutable files here";

  // Without a second argument TryOpen asks for write access too, which this file refuses.
  const auto readWrite = EndOf([] { RecordFile::TryOpen("MESSAGE.CTL"); });
  ASSERT_TRUE(readWrite.has_value());
  EXPECT_EQ(readWrite->exitCode, 5);

  std::optional<RecordFile> file = RecordFile::TryOpen("MESSAGE.CTL", RecordAccess::kReadOnly);
  ASSERT_TRUE(file.has_value());
  RecordBytes record{};
  file->Read(record);
  EXPECT_EQ(record[0], 'a');
  file->Read(record);
  EXPECT_EQ(record[127], 'b');
  EXPECT_TRUE(file->AtEnd());
  EXPECT_FALSE(RecordFile::TryOpen("MISSING.CTL", RecordAccess::kReadOnly).has_value());
}

TEST(RecordFile, AnEmptyFileIsAtItsEndAtOnce) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", "");
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->AtEnd());
  EXPECT_EQ(file->SizeInBytes(), 0u);
}

// Whether MESSAGE.CTL's name still leads to the open file is asked of the
// directory it was opened in: that directory moved away, with another
// MESSAGE.CTL put where it was, changes nothing; a file renamed over the
// name in it, or the name gone, does, and so does a link it was opened
// through replaced by one to another file.
TEST(RecordFile, StillNamedAsksTheDirectoryItWasOpenedIn) {
  VANTREL_SKIP_ON_WINDOWS("Windows renames no directory that holds an open file");
  TempTree tree;
  tree.Write("MSGS/MESSAGE.CTL", Filled('a'));
  std::optional<RecordFile> file = RecordFile::TryOpen(tree.Path("MSGS/MESSAGE.CTL"));
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->StillNamed());

  // Renaming the directory does not change which directory it is, so the name is still found in
  // it. The 'b' file then written to the old path lies in a new directory and must not count.
  std::filesystem::rename(tree.Path("MSGS"), tree.Path("MOVED"));
  tree.Write("MSGS/MESSAGE.CTL", Filled('b'));
  EXPECT_TRUE(file->StillNamed());

  tree.Write("MOVED/OTHER.CTL", Filled('c'));
  // The name exists again at once, but as another file, so a check that the name is merely present
  // would not be enough.
  std::filesystem::rename(tree.Path("MOVED/OTHER.CTL"), tree.Path("MOVED/MESSAGE.CTL"));
  EXPECT_FALSE(file->StillNamed());
  std::filesystem::remove(tree.Path("MOVED/MESSAGE.CTL"));
  EXPECT_FALSE(file->StillNamed());

  tree.Write("LINKED/REAL.CTL", Filled('d'));
  tree.Write("LINKED/OTHER.CTL", Filled('e'));
  std::filesystem::create_symlink("REAL.CTL", tree.Path("LINKED/MESSAGE.CTL"));
  std::optional<RecordFile> linked = RecordFile::TryOpen(tree.Path("LINKED/MESSAGE.CTL"));
  ASSERT_TRUE(linked.has_value());
  EXPECT_TRUE(linked->StillNamed());
  // The new link is made under another name and renamed over the old one, so MESSAGE.CTL changes
  // its target in one step. REAL.CTL itself stays untouched; only the name used for the open leads
  // elsewhere.
  std::filesystem::create_symlink("OTHER.CTL", tree.Path("LINKED/NEW.LNK"));
  std::filesystem::rename(tree.Path("LINKED/NEW.LNK"), tree.Path("LINKED/MESSAGE.CTL"));
  EXPECT_FALSE(linked->StillNamed());
}

}  // namespace
}  // namespace vantrel
