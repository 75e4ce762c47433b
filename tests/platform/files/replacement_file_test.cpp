// The safe replace: the new version in place whole, the old file's
// attributes kept, and the old file whole with no temporary file left at a
// stop or a failure before the rename; links, leftovers under the temporary
// name, and (on Windows) a program that holds the old file open.
#include "platform/files/replacement_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/fault_injection.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"
#ifdef _WIN32
#include "platform/process/windows_text_win32.h"
#endif

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::TempTree;

TEST(ReplacementFile, EndsEveryLineWithCrLfAndReplacesTheWholeOldFile) {
  TempTree tree;
  // These 43 bytes are more than the 14 of the new version, so writing over the old content
  // without cutting it off would leave a tail behind.
  tree.Write("OUT.TXT", "old content that is longer than the new one");
  ReplacementFile writer = ReplacementFile::Create("out.txt");
  writer.WriteLine("one");
  writer.WriteLine("");
  writer.WriteLine("three");
  writer.Commit();
  EXPECT_EQ(tree.Read("OUT.TXT"), Dos("one\n\nthree\n"));
}

// With no old file to take a name from, the new one gets the letters exactly as given. Commit
// without any WriteLine still puts an empty file in place.
TEST(ReplacementFile, CreatesANewFileInTheCaseItWasWritten) {
  TempTree tree;
  ReplacementFile writer = ReplacementFile::Create("Work.MSG");
  writer.Commit();
  EXPECT_TRUE(tree.Exists("Work.MSG"));
  EXPECT_EQ(tree.Read("Work.MSG"), "");
}

#ifndef _WIN32
// The mask drops the file type and keeps the permission, set-id and sticky bits. When stat fails,
// the check is reported and the zeroed struct gives mode 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
#endif

TEST(ReplacementFile, KeepsThePermissionBitsAndOwnerOfTheOldFile) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPermissionBits);
#ifndef _WIN32
  TempTree tree;
  tree.Write("GTMSGS/00001.MSG", "old\r\n");
  chmod(tree.Path("GTMSGS/00001.MSG").c_str(), 0640);
  // Only root can give a file to another user, so the owner and group are changed and checked only
  // then; the mode is checked for everyone.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(tree.Path("GTMSGS/00001.MSG").c_str(), 4321, 4322), 0);
  }

  ReplacementFile writer = ReplacementFile::Create("gtmsgs\\00001.msg");
  writer.WriteLine("new");
  writer.Commit();

  EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), Dos("new\n"));
  EXPECT_EQ(ModeOf(tree.Path("GTMSGS/00001.MSG")), 0640u);
  if (root) {
    struct stat info {};
    ASSERT_EQ(stat(tree.Path("GTMSGS/00001.MSG").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
  // The file must be alone in its directory: no temporary file stays behind after a commit.
  EXPECT_EQ(tree.Names("GTMSGS"), std::vector<std::string>{"00001.MSG"});
#endif
}

#ifndef _WIN32
// The new file is made with the old bits only when it is sure to have the
// old owner and group as made; either way it ends with the old owner, group
// and bits, and is never wider than the old file while it is written.
TEST(ReplacementFile, EndsWithTheOldAttributesHoweverTheNewFileIsMade) {
  const bool root = geteuid() == 0;
  // To chown this value means "leave the group as it is", so a case can pass it on directly.
  constexpr gid_t kOwn = static_cast<gid_t>(-1);  // the process's group
  const struct {
    const char* what;
    mode_t mode;
    // The mask in force while the replacement is made. With 022, a file created with 0664 comes
    // out as 0644, so the group's write bit has to be set afterwards.
    mode_t mask;
    gid_t fileGroup;
    gid_t directoryGroup;
    // On Linux a file made in a set-group-ID directory takes the directory's group; otherwise it
    // takes the process's.
    bool setGroupId;
  } cases[] = {
      {"the bits as made", 0644, 022, kOwn, kOwn, false},
      {"bits the creation mask takes away", 0664, 022, kOwn, kOwn, false},
      {"set-id bits", 02750, 022, kOwn, kOwn, false},
      {"the group of a set-group-ID directory", 0640, 022, 4502, 4502, true},
      {"the directory's group, not the process's", 0640, 022, 4502, 4502, false},
      {"the process's group in a directory of another", 0640, 022, kOwn, 4502, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases that need group 4502 run only as root; the first three run for any user.
    if (!root && (c.fileGroup != kOwn || c.directoryGroup != kOwn)) continue;
    TempTree tree;
    const std::string file = tree.Path("GTMSGS/00001.MSG");
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    ASSERT_EQ(chown(tree.Path("GTMSGS").c_str(), static_cast<uid_t>(-1), c.directoryGroup), 0);
    ASSERT_EQ(chmod(tree.Path("GTMSGS").c_str(), c.setGroupId ? 02755 : 0755), 0);
    ASSERT_EQ(chown(file.c_str(), static_cast<uid_t>(-1), c.fileGroup), 0);
    // The mode is set after the group because a change of owner or group may clear set-id bits,
    // which the 02750 case needs.
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    struct stat old {};
    ASSERT_EQ(stat(file.c_str(), &old), 0);
    // The mask belongs to the whole process, so the old value is kept and put back after the
    // commit.
    const mode_t mask = umask(c.mask);
    ReplacementFile writer = ReplacementFile::Create("GTMSGS\\00001.MSG");
    struct stat made {};
    // Looks at the temporary file between Create and Commit, while it already exists beside the
    // old file but has not taken its name.
    ASSERT_EQ(stat(tree.Path("GTMSGS/.vantrel-00001.MSG.new").c_str(), &made), 0);
    writer.WriteLine("new");
    writer.Commit();
    umask(mask);
    // Picks out the bits the new file has and the old one lacks. With an old mode of 0640, a new
    // file of 0600 gives 0, while 0644 would give 0004 and fail.
    EXPECT_EQ(made.st_mode & ~old.st_mode & 07777, 0u) << std::oct << made.st_mode;
    // While the new file still has another group, any group bits would open it to members of a
    // group the old file did not name.
    if (made.st_gid != old.st_gid) {
      EXPECT_EQ(made.st_mode & 0070, 0u) << std::oct << made.st_mode;
    }
    struct stat now {};
    ASSERT_EQ(stat(file.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, c.mode) << std::oct << now.st_mode;
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);
  }
}

#ifdef __linux__
// A directory's default ACL gives a new file bits of its own (here none for
// "other"), whatever the creation mask says: the old bits are still kept.
TEST(ReplacementFile, KeepsTheOldBitsInADirectoryWithADefaultAcl) {
  TempTree tree;
  tree.Write("GTMSGS/00001.MSG", "old\r\n");
  ASSERT_EQ(chmod(tree.Path("GTMSGS/00001.MSG").c_str(), 0644), 0);
  // user::rw-, group::r--, other::--- in the kernel's form of an ACL.
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  // A version of 4 bytes and three entries of 8 make 28 bytes without padding, so the struct can
  // be handed over as the attribute's value.
  struct {
    std::uint32_t version = 2;
    Entry entries[3] = {{0x01, 6, ~0u}, {0x04, 4, ~0u}, {0x20, 0, ~0u}};
  } acl;
  // Set after the old file was made, so the default ACL shapes only files created later. A file
  // system that refuses it skips the test.
  if (setxattr(tree.Path("GTMSGS").c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) != 0) {
    GTEST_SKIP() << "no ACLs here: " << errno;
  }
  const mode_t mask = umask(022);
  // Created here with 0644, the new file would come out as 0640, since the default ACL gives
  // "other" nothing. The final 0644 therefore needs the mode to be set on the finished file.
  ReplacementFile writer = ReplacementFile::Create("GTMSGS\\00001.MSG");
  writer.WriteLine("new");
  writer.Commit();
  umask(mask);
  EXPECT_EQ(ModeOf(tree.Path("GTMSGS/00001.MSG")), 0644u);
}
#endif

// A run by a user who cannot give the new file the old owner or group:
// the bits never reach anyone the old file kept out.
TEST(ReplacementFile, NeverWidensTheModeWhenTheOwnerOrGroupCannotBeCarriedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "planting another owner's file needs root";
  constexpr uid_t kRunner = 4400;
  constexpr gid_t kRunnersGroup = 4401;
  // Both old files have mode 0640. If group 4322 cannot be kept, the same bits would let group
  // 4401 read the message, so 0600 is expected; if the group is already 4401, the old bits can
  // stay.
  const struct {
    const char* what;
    uid_t oldOwner;
    gid_t oldGroup;
    mode_t expectedMode;
    gid_t expectedGroup;
  } cases[] = {
      {"neither carried over: no group bits", 4321, 4322, 0600, kRunnersGroup},
      {"the group carried over: the old bits", 4321, kRunnersGroup, 0640, kRunnersGroup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
    // The runner owns nothing here, so it needs write access to the directory to create the
    // temporary file and rename it. The 0755 on the root lets it get that far.
    ASSERT_EQ(chmod(tree.Path("GTMSGS").c_str(), 0777), 0);
    ASSERT_EQ(chown(tree.Path("GTMSGS/00001.MSG").c_str(), c.oldOwner, c.oldGroup), 0);
    ASSERT_EQ(chmod(tree.Path("GTMSGS/00001.MSG").c_str(), 0640), 0);
    // Root that has become another user by setuid cannot go back, so this happens in a child, and
    // the parent stays root for the checks and the next case.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The groups are dropped and set first, while the process is still root; after setuid it
      // would no longer be allowed to.
      if (setgroups(0, nullptr) != 0 || setgid(kRunnersGroup) != 0 || setuid(kRunner) != 0) {
        _exit(2);
      }
      try {
        ReplacementFile writer = ReplacementFile::Create("GTMSGS\\00001.MSG");
        writer.WriteLine("new");
        writer.Commit();
      } catch (...) {
        // No exception may leave the child, or it would carry on with the test as a second
        // process. _exit also runs no destructors, so the child's copy of the tree does not act on
        // the files the parent is about to check.
        _exit(1);
      }
      _exit(0);
    }
    int status = 0;
    // Waiting for the child also makes sure that the replacement is finished before the file is
    // looked at.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat info {};
    ASSERT_EQ(stat(tree.Path("GTMSGS/00001.MSG").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expectedMode);
    // An ordinary user cannot give a file away, so the replaced file belongs to whoever ran the
    // replacement.
    EXPECT_EQ(info.st_uid, kRunner);
    EXPECT_EQ(info.st_gid, c.expectedGroup);
  }
}
#endif

TEST(ReplacementFile, GivesANewFileTheModeOfACreatedOne) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPermissionBits);
#ifndef _WIN32
  TempTree tree;
  // A fixed mask makes the result predictable: 0666 without 022 is 0644. There is no old file here
  // whose mode could be kept.
  const mode_t mask = umask(022);
  ReplacementFile writer = ReplacementFile::Create("NEW.TXT");
  writer.WriteLine("x");
  writer.Commit();
  umask(mask);
  EXPECT_EQ(tree.Read("NEW.TXT"), Dos("x\n"));
  EXPECT_EQ(ModeOf(tree.Path("NEW.TXT")), 0644u);
#endif
}

// A replacement given up at any point before Commit: by the end of the
// scope (an end thrown past it), or by Abandon after the change test.
TEST(ReplacementFile, LeavesTheOldFileWholeAndNoTemporaryFileWhenStoppedBeforeCommit) {
  const struct {
    const char* what;
    // Brings the replacement to the point where it is given up. The first case does nothing, so
    // there the end of the scope alone has to clean up.
    std::function<void(ReplacementFile&)> stop;
  } cases[] = {
      {"after writing more than a buffer", [](ReplacementFile&) {}},
      {"after the new file is on disk", [](ReplacementFile& file) { file.Prepare(); }},
      {"after the change test",
       [](ReplacementFile& file) {
         file.Prepare();
         file.StillReplaces(FileIdentity{});
         file.Abandon();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    {
      // The inner scope destroys the writer before the directory is looked at, so in the first two
      // cases the checks see what its destructor leaves.
      ReplacementFile writer = ReplacementFile::Create("GTMSGS\\00001.MSG");
      writer.WriteLine(std::string(100000, 'n'));
      c.stop(writer);
    }
    EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
    EXPECT_EQ(tree.Names("GTMSGS"), std::vector<std::string>{"00001.MSG"});
  }
}

TEST(ReplacementFile, LeavesTheOldFileWholeWhenAnyStepBeforeTheRenameFails) {
  // The operations of a replacement: the open of its directory, the look
  // at the old file, create (which meets no leftover here), write, flush,
  // rename. Each names the message file by its DOS name, never the
  // temporary file.
  const char* const lines[] = {
      "Runtime error 100: cannot replace GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 100: cannot replace GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 101: cannot create GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 101: cannot write GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 101: cannot write GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 101: cannot replace GTMSGS\\00001.MSG (No space left on device)",
  };
  // Each turn fails the next operation in the list above, and lines[failing - 1] is the message
  // for it.
  for (std::int64_t failing = 1; failing <= 6; ++failing) {
    SCOPED_TRACE(failing);
    TempTree tree;
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    ResetFileOperationCount();
    FailFileOperationForTesting(failing, ENOSPC);
    // Creating, writing and committing all run inside EndOf because the failures come from
    // different calls: the first three operations belong to Create, the others come later.
    const auto end = EndOf([] {
      ReplacementFile writer = ReplacementFile::Create("GTMSGS\\00001.MSG");
      writer.WriteLine("new");
      writer.Commit();
    });
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kRuntimeError);
    EXPECT_EQ(end->line, lines[failing - 1]);
    EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
    EXPECT_EQ(tree.Names("GTMSGS"), std::vector<std::string>{"00001.MSG"});
  }
}

TEST(ReplacementFile, AFailingLookAtTheOldFileStopsInsteadOfGuessingItsMode) {
  // Without the old file's status the new one would get a created file's
  // mode, wider than the old file's 0600.
  TempTree tree;
  tree.Write("GTMSGS/00001.MSG", "old\r\n");
  chmod(tree.Path("GTMSGS/00001.MSG").c_str(), 0600);
  ResetFileOperationCount();
  FailFileOperationForTesting(1, EACCES);
  const auto end = EndOf([] { ReplacementFile::Create("GTMSGS\\00001.MSG").Commit(); });
  FailFileOperationForTesting(0);
  ASSERT_TRUE(end.has_value());
  // EACCES is reported as error 5, where ENOSPC in the same operation gave error 100 in the test
  // above.
  EXPECT_EQ(end->line, "Runtime error 5: cannot replace GTMSGS\\00001.MSG (Permission denied)");
#ifndef _WIN32  // else testing::kNoPermissionBits
  EXPECT_EQ(ModeOf(tree.Path("GTMSGS/00001.MSG")), 0600u);
#endif
  EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
}

TEST(ReplacementFile, RemovesWhateverStandsUnderTheTemporaryNameWithoutOpeningIt) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
#ifndef _WIN32
  const struct {
    const char* what;
    // Puts something under the temporary name before the replacement starts; the second argument
    // is that name, relative to the tree.
    std::function<void(const TempTree&, const std::string&)> plant;
  } cases[] = {
      {"a leftover of a killed run",
       [](const TempTree& t, const std::string& at) { t.Write(at, "half a message"); }},
      {"a second name of another file",
       [](const TempTree& t, const std::string& at) {
         // A hard link is the other file itself, so opening this name and emptying it would
         // destroy the content of OTHER.TXT.
         ASSERT_EQ(link(t.Path("OTHER.TXT").c_str(), t.Path(at).c_str()), 0);
       }},
      {"a link to another file",
       [](const TempTree& t, const std::string& at) {
         ASSERT_EQ(symlink(t.Path("OTHER.TXT").c_str(), t.Path(at).c_str()), 0);
       }},
      {"a link to nowhere",
       [](const TempTree& t, const std::string& at) {
         // Creating a file through this link would make NOWHERE.TXT, which is why its absence is
         // checked below.
         ASSERT_EQ(symlink(t.Path("NOWHERE.TXT").c_str(), t.Path(at).c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    tree.Write("OTHER.TXT", "somebody else's\r\n");
    c.plant(tree, "GTMSGS/.vantrel-00001.MSG.new");

    ReplacementFile writer = ReplacementFile::Create("GTMSGS\\00001.MSG");
    writer.WriteLine("new");
    writer.Commit();

    EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), Dos("new\n"));
    EXPECT_EQ(tree.Read("OTHER.TXT"), "somebody else's\r\n");
    EXPECT_FALSE(tree.Exists("NOWHERE.TXT"));
    EXPECT_EQ(tree.Names("GTMSGS"), std::vector<std::string>{"00001.MSG"});
  }
#endif
}

TEST(ReplacementFile, ReplacesALinksTargetInsideTheRootAndKeepsTheLink) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
#ifndef _WIN32
  TempTree tree;
  tree.Write("BASE/KEEP/00001.MSG", "old\r\n");
  tree.MakeDirectory("BASE/GTMSGS");
  // The target is resolved from the link's own directory, so it leads to BASE/KEEP/00001.MSG,
  // still inside the root passed to Create.
  ASSERT_EQ(symlink("../KEEP/00001.MSG", tree.Path("BASE/GTMSGS/00001.MSG").c_str()), 0);

  ReplacementFile writer = ReplacementFile::Create("BASE\\GTMSGS\\00001.MSG", "BASE");
  writer.WriteLine("new");
  writer.Commit();

  struct stat link {};
  // lstat looks at the link itself; stat would follow it and could not tell a kept link from a
  // plain file put in its place.
  ASSERT_EQ(lstat(tree.Path("BASE/GTMSGS/00001.MSG").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(tree.Read("BASE/KEEP/00001.MSG"), Dos("new\n"));
  // Both directories are checked, as a temporary file could have been left beside the target or
  // beside the link.
  EXPECT_EQ(tree.Names("BASE/KEEP"), std::vector<std::string>{"00001.MSG"});
  EXPECT_EQ(tree.Names("BASE/GTMSGS"), std::vector<std::string>{"00001.MSG"});
#endif
}

TEST(ReplacementFile, RefusesALinkPointingOutsideTheRoot) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
#ifndef _WIN32
  // Every target here exists and could be replaced, so only the root decides. BASE2/00001.MSG
  // begins with the letters BASE, so comparing the text without regard to where a directory name
  // ends would let it through.
  const struct {
    const char* what;
    const char* target;
    const char* root;
  } cases[] = {
      {"outside the root", "../../ELSEWHERE/00001.MSG", "BASE"},
      {"no root given", "../../ELSEWHERE/00001.MSG", ""},
      {"a name that only begins like the root", "../../BASE2/00001.MSG", "BASE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.Write("ELSEWHERE/00001.MSG", "old\r\n");
    tree.Write("BASE2/00001.MSG", "old\r\n");
    tree.MakeDirectory("BASE/GTMSGS");
    ASSERT_EQ(symlink(c.target, tree.Path("BASE/GTMSGS/00001.MSG").c_str()), 0);

    // Create alone must refuse, before there is a writer that could write a line.
    const auto end = EndOf([&] { ReplacementFile::Create("BASE\\GTMSGS\\00001.MSG", c.root); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->line, "Runtime error 5: cannot replace BASE\\GTMSGS\\00001.MSG");
    EXPECT_EQ(tree.Read("ELSEWHERE/00001.MSG"), "old\r\n");
    EXPECT_EQ(tree.Read("BASE2/00001.MSG"), "old\r\n");
    EXPECT_EQ(tree.Names("ELSEWHERE"), std::vector<std::string>{"00001.MSG"});
    EXPECT_EQ(tree.Names("BASE2"), std::vector<std::string>{"00001.MSG"});
  }
#endif
}

// Windows replaces no file that another program holds open without sharing
// its deletion: the replace waits a moment for it, then gives up with the old
// file whole and no temporary file left.
TEST(ReplacementFile, WaitsAMomentForAProgramThatHoldsTheOldFileOpen) {
  if (!testing::kOnWindows) GTEST_SKIP() << "only Windows keeps an open file from being replaced";
#ifdef _WIN32
  const struct {
    int releaseAfterMilliseconds;  // -1: held until the writer is done
    std::string line;              // "" when the new file is put in place
  } cases[] = {
      {200, ""},
      {-1, "Runtime error 5: cannot replace GTMSGS\\00001.MSG (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.releaseAfterMilliseconds);
    TempTree tree;
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    // Sharing only reading means that the old file cannot be deleted or renamed over while this
    // handle is open.
    const HANDLE held =
        CreateFileW(windows::WideFromCp437(tree.Path("GTMSGS/00001.MSG")).c_str(), GENERIC_READ,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Lets go of the file from a second thread, because the main thread is busy inside the
    // replacement by then. With -1 the thread returns at once and the handle stays open.
    std::thread release([&] {
      if (c.releaseAfterMilliseconds < 0) return;
      Sleep(static_cast<DWORD>(c.releaseAfterMilliseconds));
      CloseHandle(held);
    });
    const auto end = EndOf([] {
      ReplacementFile writer = ReplacementFile::Create("GTMSGS\\00001.MSG");
      writer.WriteLine("new");
      writer.Commit();
    });
    // Joined before anything is checked, so in the first case the handle is closed by now. In the
    // other it is closed on the next line, so each case closes it exactly once.
    release.join();
    if (c.releaseAfterMilliseconds < 0) CloseHandle(held);
    if (c.line.empty()) {
      // The text after << is evaluated only when the check fails, and then `end` holds a value, so
      // reading its line is allowed.
      EXPECT_FALSE(end.has_value()) << end->line;
      EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "new\r\n");
    } else {
      ASSERT_TRUE(end.has_value());
      EXPECT_EQ(end->line, c.line);
      EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
    }
    EXPECT_EQ(tree.Names("GTMSGS"), std::vector<std::string>{"00001.MSG"});
  }
#endif
}

}  // namespace
}  // namespace vantrel
