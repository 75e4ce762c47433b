// Tests of VANTREL.TXT as a run's reports share it: read once, read again
// only when the file found is another version, or when it is too large to
// hold.
#include "report/header_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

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
