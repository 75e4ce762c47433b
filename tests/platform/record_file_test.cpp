// The file of 128-byte records: reading, rewriting in place, and the read
// error for a record that is not all there.
#include "platform/record_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fault_injection.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::TempTree;

// One record made of a single repeated byte, so that a read at a wrong offset shows as a mix of
// letters.
std::string Filled(char byte) { return std::string(kRecordSize, byte); }

std::string AsText(const RecordBytes& record) {
  return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

// Reads and writes share one position. Two reads bring it to 256, the step back to 128, and the
// write to 256 again, so the next read gets the third record without a seek.
TEST(RecordFile, RewritesTheRecordJustReadInPlace) {
  TempTree tree;
  tree.Write("MSGS/MESSAGE.CTL", Filled('a') + Filled('b') + Filled('c'));
  // The name differs from the one on disk in case and separator; the open has to find the file all
  // the same.
  auto file = RecordFile::TryOpen("msgs\\message.ctl");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->SizeInBytes(), 3 * kRecordSize);

  RecordBytes record{};
  file->Read(record);
  file->Read(record);
  EXPECT_EQ(AsText(record), Filled('b'));
  EXPECT_EQ(file->Position(), 2 * kRecordSize);

  file->MoveBackOneRecord();
  EXPECT_EQ(file->Position(), kRecordSize);
  record[0] = 'B';
  file->Write(record);
  EXPECT_EQ(file->Position(), 2 * kRecordSize);
  EXPECT_FALSE(file->AtEnd());

  file->Read(record);
  EXPECT_EQ(AsText(record), Filled('c'));
  EXPECT_TRUE(file->AtEnd());
  file->Close();
  // Only the first byte of the middle record differs: "B" and 127 times 'b'. The neighbours show
  // that the write stayed inside its own 128 bytes.
  EXPECT_EQ(tree.Read("MSGS/MESSAGE.CTL"), Filled('a') + "B" + Filled('b').substr(1) + Filled('c'));
}

// The file has 128 + 128 + 44 = 300 bytes. After two reads 44 are left, so AtEnd is still false
// and a loop guarded by it does go into the failing read.
TEST(RecordFile, AShortReadIsADiskReadError) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", Filled('a') + Filled('b') + std::string(44, 'c'));
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(file.has_value());
  RecordBytes record{};
  file->Read(record);
  file->Read(record);
  EXPECT_FALSE(file->AtEnd());
  const auto end = EndOf([&] { file->Read(record); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kRuntimeError);
  EXPECT_EQ(end->exitCode, 100);
  // No reason in brackets: running out of bytes is not a failure the system reports, so there is
  // no errno to name.
  EXPECT_EQ(end->line, "Runtime error 100: cannot read MESSAGE.CTL");
}

// An empty optional stands for "no such file" and does not end the run. A directory that bears the
// wanted name counts as no file too.
TEST(RecordFile, TryOpenGivesNothingForAMissingFileOrADirectory) {
  TempTree tree;
  tree.MakeDirectory("DIR/MESSAGE.CTL");
  EXPECT_FALSE(RecordFile::TryOpen("MESSAGE.CTL").has_value());
  EXPECT_FALSE(RecordFile::TryOpen("NOWHERE\\MESSAGE.CTL").has_value());
  EXPECT_FALSE(RecordFile::TryOpen("DIR\\MESSAGE.CTL").has_value());
  EXPECT_FALSE(RecordFile::TryOpen(std::string("MESSAGE.CTL\0X", 13)).has_value());
}

// The file exists, so a refused open must not look like a missing one: it ends the run with error
// 5 instead of returning an empty optional.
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
    ResetFileOperationCount();
    // The errno is injected into the first counted operation, the open. File modes would not do,
    // since they do not stop a test run as root.
    FailFileOperationForTesting(1, c.errnoValue);
    const auto end = EndOf([] { RecordFile::TryOpen("MESSAGE.CTL"); });
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exitCode, 5);
    EXPECT_EQ(end->line, c.line);
  }
}

// AtEnd is true before any read, so a loop that asks it first makes no read on an empty file and
// does not run into the short read error.
TEST(RecordFile, AnEmptyFileIsAtItsEndAtOnce) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", "");
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->AtEnd());
  EXPECT_EQ(file->SizeInBytes(), 0u);
}

}  // namespace
}  // namespace vantrel
