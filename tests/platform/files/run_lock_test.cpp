// The run lock: which holders of a message base's lock keep out which
// others, and that the lock ends with the control file.
#include "platform/files/run_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files/fault_injection.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::TempTree;

const char* NameOf(RunLockMode mode) {
  return mode == RunLockMode::kExclusive ? "exclusive" : "shared";
}

TEST(RunLock, KeepsOutEveryOtherRunUnlessBothOnlyRead) {
  const struct {
    RunLockMode first, second;
    bool secondGetsIt;
  } cases[] = {
      {RunLockMode::kExclusive, RunLockMode::kExclusive, false},
      {RunLockMode::kExclusive, RunLockMode::kShared, false},
      {RunLockMode::kShared, RunLockMode::kExclusive, false},
      {RunLockMode::kShared, RunLockMode::kShared, true},
  };
  TempTree tree;
  tree.Write("MSGS/MESSAGE.CTL", std::string(128, 'x'));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.first)) + " then " + NameOf(c.second));
    // Each run opens the control file on its own.
    auto firstFile = RecordFile::TryOpen("MSGS\\MESSAGE.CTL");
    auto secondFile = RecordFile::TryOpen("msgs\\message.ctl");
    ASSERT_TRUE(firstFile && secondFile);
    const auto first = RunLock::Take("MSGS\\MESSAGE.CTL", *firstFile, c.first);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->Held());
    const auto second = RunLock::Take("MSGS\\MESSAGE.CTL", *secondFile, c.second);
    EXPECT_EQ(second.has_value(), c.secondGetsIt);
  }
}

TEST(RunLock, EndsWhenTheControlFileIsClosed) {
  TempTree tree;
  tree.Write("MESSAGE.CTL", std::string(128, 'x'));
  auto firstFile = RecordFile::TryOpen("MESSAGE.CTL");
  ASSERT_TRUE(RunLock::Take("MESSAGE.CTL", *firstFile, RunLockMode::kExclusive));
  firstFile->Close();
  auto secondFile = RecordFile::TryOpen("MESSAGE.CTL");
  EXPECT_TRUE(RunLock::Take("MESSAGE.CTL", *secondFile, RunLockMode::kExclusive));
}

// A file system without locks lets the run go on without one; any other
// failure of the lock is a run-time error.
TEST(RunLock, GoesOnWithoutALockOnlyWhereTheFileSystemKeepsNone) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoFlock);
  TempTree tree;
  tree.Write("MESSAGE.CTL", std::string(128, 'x'));
  auto file = RecordFile::TryOpen("MESSAGE.CTL");
  const struct {
    int errnoValue;
    std::string line;  // "" when the run goes on without a lock
  } cases[] = {
      {ENOLCK, ""},
      {EOPNOTSUPP, ""},
      {EIO, "Runtime error 100: cannot lock MESSAGE.CTL (Input/output error)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    ResetFileOperationCount();
    FailFileOperationForTesting(1, c.errnoValue);
    std::optional<RunLock> lock;
    const auto end =
        EndOf([&] { lock = RunLock::Take("MESSAGE.CTL", *file, RunLockMode::kExclusive); });
    FailFileOperationForTesting(0);
    if (c.line.empty()) {
      ASSERT_FALSE(end.has_value());
      ASSERT_TRUE(lock.has_value());
      EXPECT_FALSE(lock->Held());
    } else {
      ASSERT_TRUE(end.has_value());
      EXPECT_EQ(end->line, c.line);
    }
  }
}

// Windows: the lock is a file VANTREL.LCK beside MESSAGE.CTL, there while
// a run holds it and gone when the run ends.
TEST(RunLock, IsAFileBesideTheControlFileOnWindowsGoneWhenTheRunEnds) {
  if (!testing::kOnWindows) GTEST_SKIP() << "POSIX systems lock MESSAGE.CTL itself";
  TempTree tree;
  tree.Write("MSGS/MESSAGE.CTL", std::string(128, 'x'));
  auto file = RecordFile::TryOpen("MSGS\\MESSAGE.CTL");
  ASSERT_TRUE(file);
  {
    const auto lock = RunLock::Take("MSGS\\MESSAGE.CTL", *file, RunLockMode::kExclusive);
    ASSERT_TRUE(lock && lock->Held());
    EXPECT_TRUE(tree.Exists("MSGS/VANTREL.LCK"));
    // The host can still read its control file meanwhile.
    EXPECT_EQ(tree.Read("MSGS/MESSAGE.CTL"), std::string(128, 'x'));
  }
  EXPECT_FALSE(tree.Exists("MSGS/VANTREL.LCK"));
}

}  // namespace
}  // namespace vantrel
