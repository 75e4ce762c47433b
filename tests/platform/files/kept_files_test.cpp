// Keeping a file for undo: a hard link where the file system allows one, a
// copy where it refuses (another file system), the run-time error stop for
// any other failure; and the safe replace that puts kept bytes back.
#include "platform/files/kept_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/fault_injection.h"
#include "platform/files/file_operations.h"
#include "support/content_hash.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::TempTree;

const std::string kOldBytes("line one\r\n\x1a\0\xff no line end", 23);

// The file's inode (on Windows: its file index, as the platform reads it).
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(file_operations::PathStatus(path, info), 0) << path;
  return info.st_ino;
}

TEST(KeepFile, LinksTheFileWhereTheFileSystemAllows) {
  TempTree tree;
  tree.Write("GTMSGS/00001.MES", kOldBytes);
  tree.MakeDirectory("RUN");
  const KeptFile kept =
      KeepFile(tree.Path("GTMSGS/00001.MES"), tree.Path("RUN/1-00001.MES"), 42, "RUN");
  EXPECT_FALSE(kept.copied);
  EXPECT_EQ(kept.hash, 42u);  // as the caller read the file
  EXPECT_EQ(InodeOf(tree.Path("RUN/1-00001.MES")), InodeOf(tree.Path("GTMSGS/00001.MES")));
}

TEST(KeepFile, FollowsASymbolicLinkToTheFileItNames) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempTree tree;
  tree.Write("GTMSGS/REAL.MES", kOldBytes);
  std::filesystem::create_symlink("REAL.MES", tree.Path("GTMSGS/00001.MES"));
  tree.MakeDirectory("RUN");
  KeepFile(tree.Path("GTMSGS/00001.MES"), tree.Path("RUN/1-00001.MES"), 42, "RUN");
  EXPECT_EQ(InodeOf(tree.Path("RUN/1-00001.MES")), InodeOf(tree.Path("GTMSGS/REAL.MES")));
  EXPECT_FALSE(std::filesystem::is_symlink(tree.Path("RUN/1-00001.MES")));
}

TEST(KeepFile, CopiesOwnerOnlyWhereTheFileSystemRefusesALink) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPermissionBits);
#ifndef _WIN32
  TempTree tree;
  tree.Write("GTMSGS/00001.MES", kOldBytes);
  struct stat here {
  }, shm{};
  if (stat("/dev/shm", &shm) != 0 || stat(tree.root().c_str(), &here) != 0 ||
      here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  std::string other = "/dev/shm/vantrel-kept-XXXXXX";
  ASSERT_NE(mkdtemp(other.data()), nullptr);
  const KeptFile kept = KeepFile(tree.Path("GTMSGS/00001.MES"), other + "/1-00001.MES", 42, "RUN");
  EXPECT_TRUE(kept.copied);
  EXPECT_EQ(kept.hash, HashOf(kOldBytes));
  EXPECT_EQ(ReadWholeFile(other + "/1-00001.MES", "RUN"), kOldBytes);
  struct stat copy {};
  ASSERT_EQ(stat((other + "/1-00001.MES").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 0777, 0600u);
  std::filesystem::remove_all(other);
#endif
}

TEST(KeepFile, AnyOtherFailureEndsWithTheRuntimeErrorStop) {
  TempTree tree;
  tree.Write("GTMSGS/00001.MES", kOldBytes);
  tree.MakeDirectory("RUN");
  struct Case {
    const char* what;
    std::string to;
    std::int64_t failing;  // counted operation made to fail, 0 for none
    const char* line;
  };
  const Case cases[] = {
      {"no folder to link into", tree.Path("NONE/1-00001.MES"), 0,
       "Runtime error 2: cannot create C:\\OLD\\1-00001.MES (No such file or directory)"},
      // The first operation opens the message file's directory.
      {"the link fails on the disk", tree.Path("RUN/1-00001.MES"), 2,
       "Runtime error 101: cannot create C:\\OLD\\1-00001.MES (Input/output error)"},
  };
  for (const Case& c : cases) {
    ResetFileOperationCount();
    FailFileOperationForTesting(c.failing);
    const auto end =
        EndOf([&] { KeepFile(tree.Path("GTMSGS/00001.MES"), c.to, 42, "C:\\OLD\\1-00001.MES"); });
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->kind, EndKind::kRuntimeError) << c.what;
    EXPECT_EQ(end->line, c.line) << c.what;
  }
  EXPECT_FALSE(tree.Exists("RUN/1-00001.MES"));
}

TEST(ReplaceWithCopyOf, PutsTheKeptBytesBackExactly) {
  TempTree tree;
  tree.Write("KEPT", kOldBytes);
  tree.Write("GTMSGS/00001.MES", "the rewritten report\r\n");
  ReplaceWithCopyOf(tree.Path("KEPT"), tree.Path("GTMSGS/00001.MES"), tree.root());
  EXPECT_EQ(tree.Read("GTMSGS/00001.MES"), kOldBytes);
  EXPECT_EQ(tree.Read("KEPT"), kOldBytes);
  EXPECT_NE(InodeOf(tree.Path("KEPT")), InodeOf(tree.Path("GTMSGS/00001.MES")));
}

TEST(LocalDateTimeStamp, IsDateAndTimeInDigits) {
  const std::string stamp = LocalDateTimeStamp();
  ASSERT_EQ(stamp.size(), 15u) << stamp;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    if (i == 8) {
      EXPECT_EQ(stamp[i], '-') << stamp;
    } else {
      EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
    }
  }
}

}  // namespace
}  // namespace vantrel
