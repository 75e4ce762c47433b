// Fault injection: counting the file operations of a piece of work, and
// failing each of them in turn as a run-time error of its kind.
#include "platform/files/fault_injection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files/record_file.h"
#include "platform/files/replacement_file.h"
#include "platform/files/text_file.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::TempTree;

// Reads a message file, replaces it with a changed copy and rewrites one
// control record: every kind of operation the program uses.
void CopyAndReplace() {
  std::vector<std::string> lines;
  {
    TextReader reader = TextReader::Open("GTMSGS\\00001.MSG", ReadMode::kLossless);
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine() + "!");
  }
  // Windows renames nothing over a file that is still open.
  ReplacementFile message = ReplacementFile::Create("GTMSGS\\00001.MSG");
  for (const std::string& line : lines) message.WriteLine(line);
  message.Commit();
  auto control = RecordFile::TryOpen("MESSAGE.CTL");
  RecordBytes record{};
  control->Read(record);
  control->Rewrite(0, [](RecordBytes& inFile) { inFile[0] = 'Y'; });
  control->Close();
}

void WriteTree(const TempTree& tree) {
  tree.Write("GTMSGS/00001.MSG", Dos("one\ntwo\n"));
  tree.Write("MESSAGE.CTL", std::string(128, 'x'));
}

// The operations of copying a file line by line into a new one.
std::int64_t OperationsToCopy(const TempTree& tree, const std::string& lines) {
  tree.Write("BIG.MSG", lines);
  ResetFileOperationCount();
  {
    TextReader reader = TextReader::Open("BIG.MSG", ReadMode::kLossless);
    ReplacementFile writer = ReplacementFile::Create("COPY.MSG");
    while (!reader.AtEnd()) writer.WriteLine(reader.ReadLine());
    writer.Commit();
  }
  EXPECT_EQ(tree.Read("COPY.MSG"), lines);
  return FileOperationCount();
}

TEST(FaultInjection, CountsBufferedReadsAndWritesAsFewOperations) {
  TempTree tree;
  std::string manyLines;
  for (int i = 0; i < 2000; ++i) manyLines += "a line of the message\r\n";
  // Lines within one buffer cost no operation of their own.
  EXPECT_EQ(OperationsToCopy(tree, manyLines), OperationsToCopy(tree, "one line\r\n"));
  ResetFileOperationCount();
  EXPECT_EQ(FileOperationCount(), 0);
}

TEST(FaultInjection, FailsEachOperationInTurnAsARunTimeError) {
  std::int64_t total = 0;
  {
    TempTree tree;
    WriteTree(tree);
    ResetFileOperationCount();
    CopyAndReplace();
    total = FileOperationCount();
    EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), Dos("one!\ntwo!\n"));
  }
  ASSERT_GT(total, 10);
  for (std::int64_t failing = 1; failing <= total; ++failing) {
    SCOPED_TRACE("failing operation " + std::to_string(failing));
    TempTree tree;
    WriteTree(tree);
    ResetFileOperationCount();
    FailFileOperationForTesting(failing);
    const auto end = EndOf(CopyAndReplace);
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kRuntimeError);
    EXPECT_TRUE(end->exitCode == 100 || end->exitCode == 101) << end->line;
    EXPECT_EQ(FileOperationCount(), failing);
    // The message file is either the old one or the whole new one.
    const std::string message = tree.Read("GTMSGS/00001.MSG");
    EXPECT_TRUE(message == Dos("one\ntwo\n") || message == Dos("one!\ntwo!\n")) << message;
    // The control record is either the old one or the changed one.
    const std::string control = tree.Read("MESSAGE.CTL");
    EXPECT_TRUE(control == std::string(128, 'x') || control == "Y" + std::string(127, 'x'))
        << control;
  }
}

// Three files replaced together, as a batch of reports is: written, their
// flushes made side by side, then each put in place.
void ReplaceThreeTogether() {
  std::vector<ReplacementFile> files;
  std::vector<ReplacementFile*> batch;
  for (const char* name : {"00001.MSG", "00002.MSG", "00003.MSG"}) {
    files.push_back(ReplacementFile::Create(name));
    files.back().WriteLine(std::string("new ") + name);
  }
  for (ReplacementFile& file : files) batch.push_back(&file);
  ReplacementFile::PrepareTogether(batch);
  for (ReplacementFile& file : files) file.PutInPlace(nullptr);
  files.front().FlushDirectory();
}

TEST(FaultInjection, CountsABatchsFlushesInTheirOrderWhicheverThreadMakesThem) {
  const auto write = [](const TempTree& tree) {
    for (const char* name : {"00001.MSG", "00002.MSG", "00003.MSG"}) {
      tree.Write(name, std::string("old ") + name + "\r\n");
    }
  };
  std::int64_t total = 0;
  {
    TempTree tree;
    write(tree);
    ResetFileOperationCount();
    ReplaceThreeTogether();
    total = FileOperationCount();
  }
  for (std::int64_t failing = 1; failing <= total; ++failing) {
    SCOPED_TRACE("failing operation " + std::to_string(failing));
    std::vector<std::string> lines;
    for (int round = 0; round < 2; ++round) {
      TempTree tree;
      write(tree);
      ResetFileOperationCount();
      FailFileOperationForTesting(failing);
      const auto end = EndOf(ReplaceThreeTogether);
      FailFileOperationForTesting(0);
      ASSERT_TRUE(end.has_value());
      EXPECT_EQ(FileOperationCount(), failing);
      lines.push_back(end->line);
      for (const char* name : {"00001.MSG", "00002.MSG", "00003.MSG"}) {
        const std::string bytes = tree.Read(name);
        EXPECT_TRUE(bytes == std::string("old ") + name + "\r\n" ||
                    bytes == std::string("new ") + name + "\r\n")
            << bytes;
      }
      EXPECT_EQ(tree.Names("").size(), 3u);  // no temporary file left
    }
    // The same operation fails the same file in every run.
    EXPECT_EQ(lines[0], lines[1]);
  }
}

TEST(FaultInjection, FailsAnOpenThatOnlyTriesAsARunTimeError) {
  TempTree tree;
  tree.Write("GT.CNF", "x\r\n");
  tree.Write("MESSAGE.CTL", std::string(128, 'x'));
  const struct {
    const char* name;
    std::function<void()> body;
    int code;
  } cases[] = {
      {"text", [] { TextReader::TryOpen("GT.CNF", ReadMode::kOrdinary); }, 100},
      {"records", [] { RecordFile::TryOpen("MESSAGE.CTL"); }, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFileOperationCount();
    FailFileOperationForTesting(1);
    const auto end = EndOf(c.body);
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exitCode, c.code);
  }
  EXPECT_TRUE(tree.Exists("GT.CNF"));
}

}  // namespace
}  // namespace vantrel
