// Tests of the new message of one report: held in memory while small,
// spilled into the temporary file past a mebibyte, VANTREL.TXT placed where
// asked, the own section measured as written, a failure of the disk side held until the commit, and
// the dry run's show.
#include "report/new_message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/fault_injection.h"
#include "support/content_hash.h"
#include "tests/report/report_pass_host.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::NamesIn;
using testing::TempTree;

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// A message file M.MSG in folder BASE, and VANTREL.TXT beside it.
struct NewMessageTest : ::testing::Test {
  NewMessageTest() { tree.Write("BASE/M.MSG", "old\r\n"); }

  NewMessage Make(bool dryRun = false) {
    return NewMessage(Name("M.MSG"), tree.Path("BASE"), tree.Path("BASE/M.MSG"), dryRun);
  }
  std::string Name(const char* leaf) const { return tree.Path("BASE") + "\\" + leaf; }
  // The identity of the message file as a reading to its end finds it.
  FileIdentity Read() const {
    std::optional<LineStream> message = LineStream::TryOpen(Name("M.MSG"), 255);
    std::string_view line;
    while (message->NextLine(line)) {
    }
    return message->identity();
  }
  std::vector<std::string> Files() const { return NamesIn(tree.Path("BASE")); }
  bool Commit(NewMessage& out) {
    return out.Commit(Read(),
                      [&](const std::string& replaced, std::uint64_t) { replacedPath = replaced; });
  }

  TempTree tree;
  std::string replacedPath;
};

const std::vector<std::string> kOnlyTheMessage{"M.MSG"};

TEST_F(NewMessageTest, SmallMessageIsHeldInMemoryUntilItIsCommitted) {
  {
    NewMessage out = Make();
    out.WriteLine("new");
    EXPECT_EQ(Files(), kOnlyTheMessage);
  }
  EXPECT_EQ(tree.Read("BASE/M.MSG"), "old\r\n");
  NewMessage out = Make();
  out.WriteLine("new");
  ASSERT_TRUE(Commit(out));
  EXPECT_EQ(tree.Read("BASE/M.MSG"), "new\r\n");
  EXPECT_EQ(replacedPath, tree.Path("BASE/M.MSG"));
  EXPECT_EQ(Files(), kOnlyTheMessage);
}

TEST_F(NewMessageTest, MessagePastAMebibyteSpillsIntoTheTemporaryFile) {
  const std::string held(NewMessage::kHeldBytes, 'x');
  {
    NewMessage out = Make();
    out.Write(held);
    EXPECT_EQ(Files(), kOnlyTheMessage);
    out.Write("y");
    EXPECT_EQ(Files(), (std::vector<std::string>{".vantrel-M.MSG.new", "M.MSG"}));
  }
  // Left uncommitted, the temporary file goes.
  EXPECT_EQ(Files(), kOnlyTheMessage);
  EXPECT_EQ(tree.Read("BASE/M.MSG"), "old\r\n");
  NewMessage out = Make();
  out.Write(held);
  out.WriteLine("y");
  ASSERT_TRUE(Commit(out));
  EXPECT_EQ(tree.Read("BASE/M.MSG"), held + "y\r\n");
}

// A VANTREL.TXT held for the run, and one past a mebibyte copied in blocks.
struct HeaderCase {
  const char* name;
  std::string text;
  std::string lines;  // as placed
};
const HeaderCase kHeaders[] = {
    {"small header", "Head\nline\r\n", "Head\r\nline\r\n"},
    {"large header", "Head\n" + std::string(NewMessage::kHeldBytes, 'L') + "\rline",
     "Head\r\n" + std::string(NewMessage::kHeldBytes, 'L') + "\r\nline\r\n"},
};

TEST_F(NewMessageTest, HeaderTextStandsWhereItIsPlaced) {
  struct Case {
    const char* name;
    std::size_t before;  // bytes written before the place
  } cases[] = {{"held", 3}, {"spilled before the place", NewMessage::kHeldBytes + 1}};
  for (const HeaderCase& header : kHeaders) {
    tree.Write("BASE/VANTREL.TXT", header.text);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(header.name) + ", " + c.name);
      const std::string before(c.before, 'b');
      NewMessage out = Make();
      out.Write(before);
      out.PlaceHeaderText(Name("VANTREL.TXT"));
      out.WriteLine("after");
      ASSERT_TRUE(Commit(out));
      EXPECT_TRUE(tree.Read("BASE/M.MSG") == before + header.lines + "after\r\n");
    }
  }
}

TEST_F(NewMessageTest, MeasuresTheOwnSectionAsWrittenWhereverItSpills) {
  const std::string big(NewMessage::kHeldBytes, 'b');
  // The section's length and hash as the file holds it, between "marker"
  // and "next".
  const auto expectMeasured = [&](const NewMessage::Section& measured) {
    const std::string written = tree.Read("BASE/M.MSG");
    const std::size_t start = written.find("marker"), end = written.find("next");
    const std::string section = written.substr(start, end - start);
    EXPECT_EQ(measured.length, section.size());
    EXPECT_EQ(measured.hash, HashOf(section));
    tree.Write("BASE/M.MSG", "old\r\n");
  };
  for (const HeaderCase& header : kHeaders) {
    tree.Write("BASE/VANTREL.TXT", header.text);
    // Where a mebibyte line goes (and so where the message spills): before
    // the section, after its marker line, after the header text, after it.
    for (int spillAt = -1; spillAt < 4; ++spillAt) {
      SCOPED_TRACE(std::string(header.name) +
                   (spillAt < 0 ? ", held" : ", spilled at step " + std::to_string(spillAt)));
      NewMessage out = Make();
      const auto step = [&](int at) {
        if (at == spillAt) out.WriteLine(big);
      };
      out.WriteLine("front");
      step(0);
      out.MarkShownStart();
      out.WriteLine("marker");
      step(1);
      out.PlaceHeaderText(Name("VANTREL.TXT"));
      step(2);
      out.WriteLine("own");
      out.MarkShownEnd();
      out.WriteLine("next");
      step(3);
      NewMessage::Section measured;
      ASSERT_TRUE(out.Commit(
          Read(), [&](const std::string&, std::uint64_t) { measured = out.WrittenSection(); }));
      expectMeasured(measured);
    }
    // A section of nothing but its marker line: the header counts in it.
    SCOPED_TRACE(std::string(header.name) + ", an empty section");
    NewMessage out = Make();
    out.MarkShownStart();
    out.WriteLine("marker");
    out.PlaceHeaderText(Name("VANTREL.TXT"));
    out.MarkShownEnd();
    out.WriteLine("next");
    NewMessage::Section measured;
    ASSERT_TRUE(out.Commit(
        Read(), [&](const std::string&, std::uint64_t) { measured = out.WrittenSection(); }));
    expectMeasured(measured);
  }
  // Without marks the section is the whole file.
  NewMessage out = Make();
  out.WriteLine("whole");
  NewMessage::Section measured;
  ASSERT_TRUE(out.Commit(
      Read(), [&](const std::string&, std::uint64_t) { measured = out.WrittenSection(); }));
  EXPECT_EQ(measured.length, 7u);
  EXPECT_EQ(measured.hash, HashOf("whole\r\n"));
}

TEST_F(NewMessageTest, DiskFailureIsHeldUntilTheCommit) {
  tree.Write("BASE/VANTREL.TXT", "Head\r\n");
  NewMessage out = Make();
  out.PlaceHeaderText(Name("VANTREL.TXT"));
  ResetFileOperationCount();
  FailFileOperationForTesting(1);
  const auto whileWriting = EndOf([&] { out.Write(std::string(NewMessage::kHeldBytes + 1, 'x')); });
  FailFileOperationForTesting(0);
  EXPECT_FALSE(whileWriting);
  EXPECT_EQ(Files(), (std::vector<std::string>{"M.MSG", "VANTREL.TXT"}));
  const auto atCommit = EndOf([&] { Commit(out); });
  ASSERT_TRUE(atCommit);
  EXPECT_EQ(atCommit->kind, EndKind::kRuntimeError);
  EXPECT_EQ(tree.Read("BASE/M.MSG"), "old\r\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"M.MSG", "VANTREL.TXT"}));
}

TEST_F(NewMessageTest, MessageChangedSinceItWasReadIsNotReplaced) {
  NewMessage out = Make();
  out.WriteLine("new");
  const FileIdentity read = Read();
  tree.Write("BASE/M.MSG", "old\r\nappended\r\n");
  EXPECT_FALSE(out.Commit(read, [](const std::string&, std::uint64_t) { FAIL(); }));
  EXPECT_EQ(tree.Read("BASE/M.MSG"), "old\r\nappended\r\n");
  EXPECT_EQ(Files(), kOnlyTheMessage);
}

// Made from the status the file was opened with, the new file takes no
// other look at the old one: the change test still sees every change made
// after the open, and the old file's bits are kept.
TEST_F(NewMessageTest, FileChangedAfterItsOpenIsNotReplacedWhenItsStatusIsKnown) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    bool posixOnly;
    std::function<void(const TempTree&)> change;
    bool replaced;
    std::vector<std::string> files;
  } cases[] = {
      {"unchanged", false, [](const TempTree&) {}, true, kOnlyTheMessage},
      {"rewritten", false, [](const TempTree& t) { t.Write("BASE/M.MSG", "other\r\n"); }, false,
       kOnlyTheMessage},
      {"a link put in its place",
       true,
       [](const TempTree& t) {
         t.Write("BASE/OTHER.MSG", "other\r\n");
         fs::remove(t.Path("BASE/M.MSG"));
         fs::create_symlink("OTHER.MSG", t.Path("BASE/M.MSG"));
       },
       false,
       {"M.MSG", "OTHER.MSG"}},
      {"removed", false, [](const TempTree& t) { fs::remove(t.Path("BASE/M.MSG")); }, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.posixOnly && testing::kOnWindows) continue;
    tree.Write("BASE/M.MSG", "old\r\n");
    if (!testing::kOnWindows) {
      ASSERT_EQ(::chmod(tree.Path("BASE/M.MSG").c_str(), 0640), 0);
    }
    std::optional<LineStream> message = LineStream::TryOpen(Name("M.MSG"), 255);
    std::string_view line;
    while (message->NextLine(line)) {
    }
    const FileIdentity read = message->identity();
    ASSERT_TRUE(message->statusAsNamed().has_value());
    NewMessage out = Make();
    out.KnowOldFileAsOpened(message->statusAsNamed());
    message.reset();
    out.WriteLine("new");
    c.change(tree);
    EXPECT_EQ(out.Commit(read, [](const std::string&, std::uint64_t) {}), c.replaced);
    EXPECT_EQ(Files(), c.files);
    if (c.replaced) {
      EXPECT_EQ(tree.Read("BASE/M.MSG"), "new\r\n");
      struct stat info {};
      ASSERT_EQ(::stat(tree.Path("BASE/M.MSG").c_str(), &info), 0);
      if (!testing::kOnWindows) {
        EXPECT_EQ(info.st_mode & 07777, 0640u);
      }
    }
    for (const std::string& name : Files()) fs::remove(tree.Path("BASE/" + name));
  }
}

TEST_F(NewMessageTest, DryRunShowsTheMarkedPartWithLfLineEndsAndWritesNothing) {
  tree.Write("BASE/VANTREL.TXT", "Head\r\n");
  struct Case {
    const char* name;
    bool marked;
    std::string shown;
  } cases[] = {
      {"whole message", false, "==> title\nfront\nHead\nown\nnext\n"},
      {"marked section", true, "==> title\nHead\nown\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMessage out = Make(/*dryRun=*/true);
    out.WriteLine("front");
    if (c.marked) out.MarkShownStart();
    out.PlaceHeaderText(Name("VANTREL.TXT"));
    out.WriteLine("own");
    if (c.marked) out.MarkShownEnd();
    out.WriteLine("next");
    // Past the spill size a dry run still holds everything in memory.
    out.Write(std::string(NewMessage::kHeldBytes, 'z'));
    EXPECT_EQ(Files(), (std::vector<std::string>{"M.MSG", "VANTREL.TXT"}));
    StringSink shown;
    out.Show(shown, "==> title");
    const std::string tail = c.marked ? "" : std::string(NewMessage::kHeldBytes, 'z');
    EXPECT_EQ(shown.text, c.shown + tail);
  }
}

}  // namespace
}  // namespace vantrel
