// The directories of the kept originals and the files in them: a real
// directory only (a link, a file, a FIFO refused at once), a failed listing
// an error, keeping a file by hard link where the file system allows one
// and by copy where it refuses, the run-time error stop for any other
// failure, and the safe replace that puts kept bytes back only over the
// version it looked at.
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

KeptDirectory OpenRun(const TempTree& tree) {
  return *KeptDirectory::Open(tree.Path("RUN"), "C:\\OLD\\RUN", true);
}

TEST(KeptDirectory, IsARealDirectoryOrNone) {
  TempTree tree;
  EXPECT_FALSE(KeptDirectory::Open(tree.Path("OLD"), "C:\\OLD"));
  bool created = false;
  EXPECT_TRUE(KeptDirectory::Open(tree.Path("OLD"), "C:\\OLD", true, &created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(KeptDirectory::Open(tree.Path("OLD"), "C:\\OLD", true, &created));
  EXPECT_FALSE(created);

  tree.Write("FILE", "not a directory\r\n");
  const auto end = EndOf([&] { KeptDirectory::Open(tree.Path("FILE"), "C:\\FILE", true); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->line, "Runtime error 5: cannot open C:\\FILE (not a directory)");
}

TEST(KeptDirectory, NeverFollowsALink) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempTree tree;
  tree.Write("ELSEWHERE/SECRET", "not ours\r\n");
  std::filesystem::create_symlink("ELSEWHERE", tree.Path("OLD"));
  const auto end = EndOf([&] { KeptDirectory::Open(tree.Path("OLD"), "C:\\OLD", true); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->line, "Runtime error 5: cannot open C:\\OLD (a link)");

  tree.MakeDirectory("REAL");
  std::filesystem::create_symlink("../ELSEWHERE", tree.Path("REAL/000001-20261222-043000"));
  const KeptDirectory real = *KeptDirectory::Open(tree.Path("REAL"), "C:\\REAL");
  EXPECT_FALSE(real.Folder("000001-20261222-043000"));
  const std::vector<ListedEntry> entries = real.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, EntryKind::kLink);
  EXPECT_EQ(tree.Names("ELSEWHERE"), std::vector<std::string>{"SECRET"});
}

TEST(KeptDirectory, AFailedListingIsAnErrorWithItsReason) {
  TempTree tree;
  const KeptDirectory run = OpenRun(tree);
  ResetFileOperationCount();
  FailFileOperationForTesting(1);
  const auto end = EndOf([&] { run.Entries(); });
  FailFileOperationForTesting(0);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->line, "Runtime error 100: cannot read C:\\OLD\\RUN (Input/output error)");
}

TEST(KeptDirectory, RefusesAKeptFileThatIsNoRegularFileAtOnce) {
  TempTree tree;
  const KeptDirectory run = OpenRun(tree);
  tree.MakeDirectory("RUN/000001-00001.MES");
  struct Case {
    const char* what;
    std::function<void()> read;
  };
  const Case cases[] = {
      {"read", [&] { run.Read("000001-00001.MES", 100, "too large"); }},
      {"fingerprinted", [&] { run.HashOf("000001-00001.MES"); }},
  };
  for (const Case& c : cases) {
    const auto end = EndOf(c.read);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->line,
              "Runtime error 5: cannot open C:\\OLD\\RUN\\000001-00001.MES (not a regular file)")
        << c.what;
  }
#ifndef _WIN32
  // A FIFO would wait for a writer for ever; a link is never followed.
  ASSERT_EQ(mkfifo(tree.Path("RUN/JOURNAL.TXT").c_str(), 0600), 0);
  std::filesystem::create_symlink("../FILE", tree.Path("RUN/000002-00001.MES"));
  tree.Write("FILE", kOldBytes);
  for (const char* name : {"JOURNAL.TXT", "000002-00001.MES"}) {
    const auto end = EndOf([&] { run.Read(name, 100, "too large"); });
    ASSERT_TRUE(end) << name;
    EXPECT_EQ(end->line, "Runtime error 5: cannot open C:\\OLD\\RUN\\" + std::string(name) +
                             " (not a regular file)");
  }
#endif
}

TEST(KeptDirectory, ReadsAFileUpToItsLimit) {
  TempTree tree;
  const KeptDirectory run = OpenRun(tree);
  tree.Write("RUN/JOURNAL.TXT", kOldBytes);
  EXPECT_EQ(run.Read("JOURNAL.TXT", kOldBytes.size(), "too large"), kOldBytes);
  EXPECT_EQ(run.HashOf("JOURNAL.TXT"), HashOf(kOldBytes));
  EXPECT_FALSE(run.Read("NONE", 100, "too large"));
  const auto end =
      EndOf([&] { run.Read("JOURNAL.TXT", kOldBytes.size() - 1, "journal too large"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitCode, 100);
  EXPECT_EQ(end->line,
            "Runtime error 100: cannot read C:\\OLD\\RUN\\JOURNAL.TXT (journal too large)");
}

TEST(KeepFile, LinksTheFileWhereTheFileSystemAllows) {
  TempTree tree;
  tree.Write("GTMSGS/00001.MES", kOldBytes);
  EXPECT_FALSE(OpenRun(tree).Keep(tree.Path("GTMSGS/00001.MES"), "1-00001.MES"));
  EXPECT_EQ(InodeOf(tree.Path("RUN/1-00001.MES")), InodeOf(tree.Path("GTMSGS/00001.MES")));
  EXPECT_TRUE(OpenRun(tree).IsSameFile("1-00001.MES", tree.Path("GTMSGS/00001.MES")));
}

// The replace hands over a link's target, never the link: a link planted
// under the name meanwhile is kept as itself, and what it points to (a
// file only root may read) never gets a second name in the run's folder.
TEST(KeepFile, NeverFollowsALinkPlantedUnderTheName) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempTree tree;
  tree.Write("SECRET", kOldBytes);
  tree.MakeDirectory("GTMSGS");
  std::filesystem::create_symlink(tree.Path("SECRET"), tree.Path("GTMSGS/00001.MES"));
  OpenRun(tree).Keep(tree.Path("GTMSGS/00001.MES"), "1-00001.MES");
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("RUN/1-00001.MES")));
  EXPECT_EQ(std::filesystem::hard_link_count(tree.Path("SECRET")), 1u);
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
  const KeptDirectory run = *KeptDirectory::Open(other, "RUN");
  EXPECT_TRUE(run.Keep(tree.Path("GTMSGS/00001.MES"), "1-00001.MES"));
  EXPECT_EQ(run.Read("1-00001.MES", 100, "too large"), kOldBytes);
  struct stat copy {};
  ASSERT_EQ(stat((other + "/1-00001.MES").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 0777, 0600u);
  std::filesystem::remove_all(other);
#endif
}

// Where the link is refused, the copy reads the file through the directory
// the link was tried from: that directory swapped for a link meanwhile (to
// a file of the same name elsewhere) changes nothing copied.
TEST(KeepFile, CopiesThroughTheDirectoryTheLinkWasTriedFrom) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempTree tree;
  tree.Write("GTMSGS/00001.MES", kOldBytes);
  tree.Write("ELSEWHERE/00001.MES", "not ours\r\n");
  const KeptDirectory run = OpenRun(tree);
  int looks = 0;
  SetFileOperationHookForTesting([&](std::string_view, const std::string& path) {
    if (path.find("GTMSGS") == std::string::npos || ++looks != 2) return;
    std::filesystem::rename(tree.Path("GTMSGS"), tree.Path("MOVED"));
    std::filesystem::create_symlink("ELSEWHERE", tree.Path("GTMSGS"));
  });
  ResetFileOperationCount();
  FailFileOperationForTesting(2, EXDEV);  // the link, after the directory's open
  const bool copied = run.Keep(tree.Path("GTMSGS/00001.MES"), "1-00001.MES");
  FailFileOperationForTesting(0);
  SetFileOperationHookForTesting({});
  EXPECT_TRUE(copied);
  EXPECT_EQ(looks, 2);
  EXPECT_EQ(tree.Read("RUN/1-00001.MES"), kOldBytes);
}

TEST(KeepFile, AnyOtherFailureEndsWithTheRuntimeErrorStop) {
  TempTree tree;
  tree.Write("GTMSGS/00001.MES", kOldBytes);
  const KeptDirectory run = OpenRun(tree);
  struct Case {
    const char* what;
    std::string from;
    std::int64_t failing;  // counted operation made to fail, 0 for none
    const char* line;
  };
  const Case cases[] = {
      {"no file to keep", tree.Path("GTMSGS/NONE"), 0,
       "Runtime error 2: cannot create C:\\OLD\\RUN\\1-00001.MES (No such file or directory)"},
      // The first operation opens the message file's directory.
      {"the link fails on the disk", tree.Path("GTMSGS/00001.MES"), 2,
       "Runtime error 101: cannot create C:\\OLD\\RUN\\1-00001.MES (Input/output error)"},
  };
  for (const Case& c : cases) {
    ResetFileOperationCount();
    FailFileOperationForTesting(c.failing);
    const auto end = EndOf([&] { run.Keep(c.from, "1-00001.MES"); });
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->kind, EndKind::kRuntimeError) << c.what;
    EXPECT_EQ(end->line, c.line) << c.what;
  }
  EXPECT_FALSE(tree.Exists("RUN/1-00001.MES"));
}

TEST(GiveBack, PutsTheKeptBytesBackOnlyOverTheVersionLookedAt) {
  for (const bool changedMeanwhile : {false, true}) {
    TempTree tree;
    tree.Write("RUN/KEPT", kOldBytes);
    tree.Write("GTMSGS/00001.MES", "the rewritten report\r\n");
    const std::string message = tree.Path("GTMSGS/00001.MES");
    const std::optional<FingerprintedFile> looked = FingerprintOf(message);
    ASSERT_TRUE(looked);
    EXPECT_EQ(looked->hash, HashOf("the rewritten report\r\n"));
    if (changedMeanwhile) tree.Write("GTMSGS/00001.MES", "the rewritten report\r\nand more\r\n");
    const bool given = OpenRun(tree).GiveBack("KEPT", message, tree.root(), looked->identity);
    EXPECT_EQ(given, !changedMeanwhile);
    EXPECT_EQ(tree.Read("GTMSGS/00001.MES"),
              changedMeanwhile ? "the rewritten report\r\nand more\r\n" : kOldBytes);
    EXPECT_EQ(tree.Read("RUN/KEPT"), kOldBytes);
    EXPECT_EQ(tree.Names("GTMSGS"), std::vector<std::string>{"00001.MES"});
    if (given) {
      EXPECT_NE(InodeOf(tree.Path("RUN/KEPT")), InodeOf(tree.Path("GTMSGS/00001.MES")));
    }
  }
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
