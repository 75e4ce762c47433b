// Batches of flushes made side by side: each file's result in its place,
// batch after batch on the threads kept for the run.
#include "platform/files/flush_together.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/fixtures.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vantrel::file_operations {
namespace {

using testing::TempTree;

constexpr int kNotOpen = 1 << 20;  // a descriptor no file has

// Batches of every size around the number of threads, big ones after
// small ones and the other way round, so that threads started for one
// batch serve the next ones: `o` an open file, `-` none, `x` a bad one.
TEST(SyncTogether, GivesEachFlushItsResultBatchAfterBatch) {
  TempTree tree;
  tree.Write("F.DAT", "bytes");
  const int open = ::open(tree.Path("F.DAT").c_str(), O_RDWR);
  ASSERT_GE(open, 0);
  for (const std::string batch :
       {"oo", "xoooooooooox", "o", "-x-o", "ooooooooooooooooooo", "xo", "oooxooooo", "x"}) {
    SCOPED_TRACE(batch);
    std::vector<int> fds;
    std::vector<int> expected;
    for (char c : batch) {
#ifdef _WIN32
      if (c == 'x') continue;  // a bad descriptor ends a Windows program
#endif
      fds.push_back(c == 'o' ? open : c == 'x' ? kNotOpen : -1);
      expected.push_back(c == 'x' ? EBADF : 0);
    }
    EXPECT_EQ(SyncTogether(fds), expected);
  }
  ::close(open);
}

}  // namespace
}  // namespace vantrel::file_operations
