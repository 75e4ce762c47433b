// Tests of VANTREL.TXT as a run's reports share it: read once, read again
// only when the file found is another version, or when it is too large to
// hold.
#include "report/header_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/files/fault_injection.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::TempTree;

// Counts the opens of VANTREL.TXT while it lives.
class CountedOpens {
 public:
  CountedOpens() {
    SetFileOperationHookForTesting([this](std::string_view operation, const std::string& path) {
      if (operation == "open" && path.ends_with("VANTREL.TXT")) ++opens;
    });
  }
  ~CountedOpens() { SetFileOperationHookForTesting(nullptr); }
  int opens = 0;
};

TEST(HeaderText, IsReadOnceAndAgainOnlyForAnotherVersion) {
  TempTree tree;
  const std::string name = tree.Path("GT") + "\\VANTREL.TXT";
  tree.MakeDirectory("GT");
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* lines;
    int opens;  // so far
  };
  const Step steps[] = {
      {"first report", [] {}, "", 0},
      {"still none", [] {}, "", 0},
      {"the file appears", [&] { tree.Write("GT/VANTREL.TXT", "first\nline\n"); },
       "first\r\nline\r\n", 1},
      {"unchanged", [] {}, "first\r\nline\r\n", 1},
      {"rewritten", [&] { tree.Write("GT/VANTREL.TXT", "second\n"); }, "second\r\n", 2},
      {"unchanged again", [] {}, "second\r\n", 2},
      {"removed", [&] { std::filesystem::remove(tree.Path("GT/VANTREL.TXT")); }, "", 2},
      {"still removed", [] {}, "", 2},
      {"back", [&] { tree.Write("GT/VANTREL.TXT", "third"); }, "third\r\n", 3},
  };
  HeaderText header;
  CountedOpens counted;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(header.Lines(name), step.lines);
    EXPECT_EQ(counted.opens, step.opens);
  }
}

// Once its directory has been still for a while, a missing one is not
// looked for while the directory stays as it was; whatever enters it after
// that is seen, in any letter case, and so is one made right after another
// change.
TEST(HeaderText, AMissingOneIsSeenOnceMadeAfterItsDirectoryWasTrusted) {
  TempTree tree;
  const std::string name = tree.Path("GT") + "\\VANTREL.TXT";
  tree.MakeDirectory("GT");
  tree.Write("ELSEWHERE.TXT", "moved in\n");
  const auto still = [] { std::this_thread::sleep_for(std::chrono::milliseconds(120)); };
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* lines;
  };
  const Step steps[] = {
      {"after a while", still, ""},
      {"trusted", [] {}, ""},
      {"written as named", [&] { tree.Write("GT/VANTREL.TXT", "one\n"); }, "one\r\n"},
      {"removed, then a while",
       [&] {
         std::filesystem::remove(tree.Path("GT/VANTREL.TXT"));
         still();
       },
       ""},
      {"written in lower case", [&] { tree.Write("GT/vantrel.txt", "two\n"); }, "two\r\n"},
      {"removed, then a log at once",
       [&] {
         std::filesystem::remove(tree.Path("GT/vantrel.txt"));
         tree.Write("GT/LOG.TXT", "x");
       },
       ""},
      {"renamed in right after",
       [&] { std::filesystem::rename(tree.Path("ELSEWHERE.TXT"), tree.Path("GT/Vantrel.Txt")); },
       "moved in\r\n"},
  };
  HeaderText header;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(header.Lines(name), step.lines);
  }
}

TEST(HeaderText, OneOfOverAMegabyteIsReadForEachReport) {
  TempTree tree;
  const std::string name = tree.Path("GT") + "\\VANTREL.TXT";
  const std::string line(HeaderText::kHeldBytes + 1, 'x');
  tree.Write("GT/VANTREL.TXT", line);
  HeaderText header;
  CountedOpens counted;
  for (int report = 1; report <= 2; ++report) {
    EXPECT_EQ(header.Lines(name), line + "\r\n");
    EXPECT_EQ(counted.opens, report);
  }
}

}  // namespace
}  // namespace vantrel
