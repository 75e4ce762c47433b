// Which reparse points Windows' side takes for links, never followed below
// a drive's directory: symbolic links and junctions, not the reparse points
// that hold a file's own bytes elsewhere (deduplicated, kept in the cloud),
// which are the files they hold. Wine shows no reparse point through a
// handle (a link made on the Linux side is opened as its target, and
// CreateSymbolicLink makes nothing), so the refusal itself is tested on
// POSIX systems (host_links_test, kept_files_test) and here what decides it.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/files/reparse_points_win32.h"
#endif

namespace vantrel {
namespace {

TEST(WindowsLinks, AreTheReparsePointsThatStandForAnotherName) {
#ifndef _WIN32
  GTEST_SKIP() << "reparse points are Windows' own";
#else
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  const struct {
    const char* what;
    DWORD attributes;
    DWORD tag;
    bool link;
  } cases[] = {
      {"a symbolic link to a file", kReparse, IO_REPARSE_TAG_SYMLINK, true},
      {"a symbolic link to a directory", kReparse | FILE_ATTRIBUTE_DIRECTORY,
       IO_REPARSE_TAG_SYMLINK, true},
      {"a junction", kReparse | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT, true},
      {"a deduplicated file", kReparse, IO_REPARSE_TAG_DEDUP, false},
      {"a file kept in the cloud", kReparse, 0x9000001A, false},
      {"a plain file", FILE_ATTRIBUTE_ARCHIVE, 0, false},
      {"a tag without the attribute", FILE_ATTRIBUTE_NORMAL, IO_REPARSE_TAG_SYMLINK, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::IsLinkReparsePoint(c.attributes, c.tag), c.link) << c.what;
  }
#endif
}

}  // namespace
}  // namespace vantrel
