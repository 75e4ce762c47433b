// The ends of a run, and the run-time error stop of the file services with
// its DOS error numbers.
#include "platform/process/program_end.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/files/fault_injection.h"
#include "platform/files/record_file.h"
#include "platform/files/replacement_file.h"
#include "platform/files/text_file.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::TempTree;

// Called without an errno value, the stop prints no bracketed reason and the line ends with the
// path, its backslashes as given. The number 2 appears twice: in the line and as the exit code.
TEST(RuntimeErrorStop, NamesWhatFailedAndTheFile) {
  const auto end = EndOf([] { RuntimeErrorStop(2, "cannot open", "C:\\GT\\SCHEDULE.BBS"); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kRuntimeError);
  EXPECT_EQ(end->exitCode, 2);
  EXPECT_EQ(end->line, "Runtime error 2: cannot open C:\\GT\\SCHEDULE.BBS");
}

// The number and the reason are independent here: the caller passes 101 and it stays 101 for all
// four errno values, which change only the bracketed text at the end.
TEST(RuntimeErrorStop, NamesTheSystemsReasonInTheCWording) {
  const struct {
    int errnoValue;
    const char* reason;
  } cases[] = {
      {ENOSPC, " (No space left on device)"},
      {EROFS, " (Read-only file system)"},
      {EACCES, " (Permission denied)"},
      {EIO, " (Input/output error)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto end = EndOf([&] {
      RuntimeErrorStop(101, "cannot write", "D:\\MSGS\\GTMSGS\\00001.MES", c.errnoValue);
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(
        end->line,
        std::string("Runtime error 101: cannot write D:\\MSGS\\GTMSGS\\00001.MES") + c.reason);
  }
}

// Some errno values have a number of their own: in the table EMFILE and ENFILE give 4, EACCES and
// EISDIR give 5. Where there is none, the direction decides, so EIO is 100 when reading and 101
// when writing.
TEST(RuntimeErrorCodeFor, UsesTheDosNumbers) {
  const struct {
    int errnoValue;
    bool writing;
    int code;
  } cases[] = {
      {ENOENT, false, 2},  {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, true, 4},
      {EACCES, false, 5},  {EISDIR, true, 5},   {EIO, false, 100},  {EIO, true, 101},
      {ENOSPC, true, 101}, {EBADF, false, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.errnoValue) + (c.writing ? " writing" : " reading"));
    EXPECT_EQ(RuntimeErrorCodeFor(c.errnoValue, c.writing), c.code);
  }
}

// A missing file and a missing directory end with the same system reason, so only the number, 2 or
// 3, tells them apart. The NUL byte and the empty drive letter give a line without any reason.
TEST(RuntimeErrorStop, EndsAFailedOpenWithItsDosNumber) {
  TempTree tree;
  tree.MakeDirectory("GT/GTMSGS");
  // This file has to exist for the NUL case: a name cut off at its NUL byte would open it, and the
  // expected error 2 would not come.
  tree.Write("GT/SCHEDULE.BBS", "x\r\n");
  const struct {
    const char* name;
    std::function<void()> body;
    const char* line;
  } cases[] = {
      {"missing file", [] { TextReader::Open("GT\\GT.CNF", ReadMode::kOrdinary); },
       "Runtime error 2: cannot open GT\\GT.CNF (No such file or directory)"},
      {"missing directory", [] { TextReader::Open("GT\\NONE\\GT.CNF", ReadMode::kOrdinary); },
       "Runtime error 3: cannot open GT\\NONE\\GT.CNF (No such file or directory)"},
      {"directory opened as a file", [] { TextReader::Open("GT\\GTMSGS", ReadMode::kLossless); },
       "Runtime error 5: cannot open GT\\GTMSGS (Is a directory)"},
      {"name with a NUL byte",
       [] { TextReader::Open(std::string("GT\\SCHEDULE.BBS\0X", 17), ReadMode::kOrdinary); },
       "Runtime error 2: cannot open GT\\SCHEDULE.BBS"},
      {"empty drive letter", [] { TextReader::Open(":\\GT\\SCHEDULE.BBS", ReadMode::kOrdinary); },
       "Runtime error 3: cannot open :\\GT\\SCHEDULE.BBS"},
      {"replace in a missing directory", [] { ReplacementFile::Create("NONE\\1.MSG"); },
       "Runtime error 3: cannot create NONE\\1.MSG (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto end = EndOf(c.body);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kRuntimeError);
    // The line may carry the NUL byte of the name as written; compare the
    // part before it.
    EXPECT_EQ(end->line.substr(0, end->line.find('\0')), c.line);
    // "Runtime error " is 14 characters long, so the rest starts with the number and stoi stops at
    // the colon. The exit code is thus checked against the same number the line shows.
    EXPECT_EQ(end->exitCode, std::stoi(std::string(c.line).substr(14)));
  }
}

TEST(RuntimeErrorStop, EndsAFailedReadAsADiskReadError) {
  TempTree tree;
  tree.Write("GT/SCHEDULE.BBS", "line\r\n");
  // Opened before the count is reset, so that the open does not use up the fault and the first
  // counted operation is the one made by ReadLine.
  TextReader reader = TextReader::Open("GT\\SCHEDULE.BBS", ReadMode::kOrdinary);
  ResetFileOperationCount();
  FailFileOperationForTesting(1);
  const auto end = EndOf([&] { reader.ReadLine(); });
  // Done before the asserts: a failed ASSERT returns from the test at once and would leave the
  // fault set for the tests after it.
  FailFileOperationForTesting(0);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exitCode, 100);
  EXPECT_EQ(end->line, "Runtime error 100: cannot read GT\\SCHEDULE.BBS (Input/output error)");
}

// A message end takes its exit code and line from the caller and prints no "Runtime error" prefix,
// while a normal end has a kind of its own and exit code 0. The kind is what separates a message
// with code 1 from a runtime error with the same code.
TEST(OtherEnds, CarryTheirLineAndExitCode) {
  const auto message =
      EndOf([] { EndWithMessage(1, "EchoList not found in GTPATH, PROGRAM HALTING"); });
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->kind, EndKind::kMessage);
  EXPECT_EQ(message->exitCode, 1);
  EXPECT_EQ(message->line, "EchoList not found in GTPATH, PROGRAM HALTING");

  const auto normal = EndOf([] { EndNormally(); });
  ASSERT_TRUE(normal.has_value());
  EXPECT_EQ(normal->kind, EndKind::kNormal);
  EXPECT_EQ(normal->exitCode, 0);
}

}  // namespace
}  // namespace vantrel
