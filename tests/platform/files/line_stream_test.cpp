// The line stream over a message file: where lines end, the heads handed
// out, the bytes a copy writes (every line ended by CR LF, nothing else
// changed), lines across the 64 KiB read blocks, and a line of megabytes
// copied whole without being held whole.
#include "platform/files/line_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/content_hash.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::TempTree;

constexpr std::size_t kBlock = 64 * 1024;
constexpr std::size_t kHead = 10;

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    written.append(bytes);
    largestWrite = std::max(largestWrite, bytes.size());
  }
  std::string written;
  std::size_t largestWrite = 0;
};

// Short inputs as they are; long ones by their length and ends.
std::string Shown(const std::string& bytes) {
  std::string shown;
  const bool longOne = bytes.size() > 80;
  const std::string part =
      longOne ? bytes.substr(0, 20) + "..." + bytes.substr(bytes.size() - 20) : bytes;
  for (char c : part) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\x1a') {
      shown += "^Z";
    } else {
      shown += c;
    }
  }
  return longOne ? shown + " (" + std::to_string(bytes.size()) + " bytes)" : shown;
}

struct StreamCase {
  std::string input;
  std::vector<std::string> heads;
  std::string copied;  // every line copied
};

std::vector<StreamCase> Cases() {
  const std::string filler(kBlock - 3, 'f');  // a line that ends near the block's end
  const std::string before = std::string(kBlock - kHead - 2, 'p') + "\r\n";
  return {
      {"", {}, ""},
      {"one\r\ntwo\r\n", {"one", "two"}, "one\r\ntwo\r\n"},
      {"one\rtwo\r", {"one", "two"}, "one\r\ntwo\r\n"},
      {"a\nb\r\nc\n", {"a\nb", "c\n"}, "a\nb\r\nc\n\r\n"},
      {"a\x1a"
       "b\r\n\x1a\r\nafter",
       {"a\x1a"
        "b",
        "\x1a", "after"},
       "a\x1a"
       "b\r\n\x1a\r\nafter\r\n"},
      {"one\r\ntwo", {"one", "two"}, "one\r\ntwo\r\n"},
      {"\r\n\r\n\rx\r\n\r", {"", "", "", "x", ""}, "\r\n\r\n\r\nx\r\n\r\n"},
      {"a\r\r\nb\n\r\n", {"a", "", "b\n"}, "a\r\n\r\nb\n\r\n"},
      {"0123456789\r\nABCDEFGHIJKLMNOP\r\nend",
       {"0123456789", "ABCDEFGHIJ", "end"},
       "0123456789\r\nABCDEFGHIJKLMNOP\r\nend\r\n"},
      {"0123456789ABCDEF\rx\n", {"0123456789", "x\n"}, "0123456789ABCDEF\r\nx\n\r\n"},
      // A line from three bytes before the block boundary to well after it:
      // its head crosses the boundary.
      {filler + "\r\n" + std::string(4, 'h') + std::string(30, 't') + "\r\nlast\r\n",
       {filler.substr(0, kHead), "hhhhtttttt", "last"},
       filler + "\r\n" + std::string(4, 'h') + std::string(30, 't') + "\r\nlast\r\n"},
      // The CR as the block's last byte, its LF the next block's first.
      {std::string(kBlock - 1, 'y') + "\r\nnext\r\n",
       {std::string(kHead, 'y'), "next"},
       std::string(kBlock - 1, 'y') + "\r\nnext\r\n"},
      // The CR as the block's last byte and no LF after it.
      {std::string(kBlock - 1, 'y') + "\rnext",
       {std::string(kHead, 'y'), "next"},
       std::string(kBlock - 1, 'y') + "\r\nnext\r\n"},
      // The CR as the block's last byte and the file's.
      {std::string(kBlock - 1, 'y') + "\r",
       {std::string(kHead, 'y')},
       std::string(kBlock - 1, 'y') + "\r\n"},
      // A whole head that ends exactly at the block boundary, its CR the
      // next block's first byte.
      {before + std::string(kHead, 'z') + "\r\nend",
       {std::string(kHead, 'p'), std::string(kHead, 'z'), "end"},
       before + std::string(kHead, 'z') + "\r\nend\r\n"},
  };
}

// Every line of a file read through a stream: its heads, and what the
// lines that `copy` picks write.
struct ReadBack {
  std::vector<std::string> heads;
  std::vector<std::uint64_t> offsets;  // of each line, then the file's size
  StringSink sink;
};

ReadBack ReadAll(std::string_view dosName, std::size_t headCapacity,
                 const std::function<bool(const std::string&)>& copy) {
  ReadBack back;
  auto stream = LineStream::TryOpen(dosName, headCapacity);
  EXPECT_TRUE(stream.has_value());
  if (!stream) return back;
  std::string_view head;
  while (stream->NextLine(head)) {
    back.heads.emplace_back(head);
    back.offsets.push_back(stream->LineOffset());
    if (copy(back.heads.back())) stream->CopyLine(back.sink);
  }
  back.offsets.push_back(stream->LineOffset());
  EXPECT_FALSE(stream->NextLine(head));
  return back;
}

TEST(LineStream, HandsOutEachLinesHeadAndCopiesItWithCrLf) {
  for (const StreamCase& c : Cases()) {
    SCOPED_TRACE(Shown(c.input));
    TempTree tree;
    tree.Write("MSG.TXT", c.input);
    for (bool copy : {true, false}) {
      SCOPED_TRACE(copy ? "every line copied" : "every line skipped");
      const ReadBack back = ReadAll("MSG.TXT", kHead, [&](const std::string&) { return copy; });
      EXPECT_EQ(back.heads, c.heads);
      const std::string& written = back.sink.written;
      EXPECT_TRUE(written == (copy ? c.copied : "")) << Shown(written);
    }
  }
}

TEST(LineStream, CopiesOnlyTheLinesAskedFor) {
  TempTree tree;
  const std::string longLine(3 * kBlock, 'L');
  tree.Write("MSG.TXT", "keep\r\n" + longLine + "\r\ndrop\nme\rkeep too\r\n");
  const ReadBack back =
      ReadAll("msg.txt", kHead, [](const std::string& head) { return head.starts_with("keep"); });
  EXPECT_EQ(back.heads.size(), 4u);
  EXPECT_EQ(back.sink.written, "keep\r\nkeep too\r\n");
}

TEST(LineStream, CopiesALineOfMegabytesWholeInBlocks) {
  TempTree tree;
  std::string line;
  for (int i = 0; line.size() < 5 * 1024 * 1024; ++i) line += "part " + std::to_string(i) + '\n';
  tree.Write("BIG.MSG", "first\r\n" + line + "\r\nlast");
  const ReadBack back = ReadAll("BIG.MSG", 255, [](const std::string&) { return true; });
  ASSERT_EQ(back.heads.size(), 3u);
  EXPECT_EQ(back.heads[1], line.substr(0, 255));
  EXPECT_EQ(back.heads[2], "last");
  EXPECT_TRUE(back.sink.written == "first\r\n" + line + "\r\nlast\r\n");
  // Never the whole line at once.
  EXPECT_LE(back.sink.largestWrite, kBlock);
}

TEST(LineStream, GivesWhereEachLineBeginsInTheFile) {
  TempTree tree;
  // CR LF, a CR alone, a LF inside a line, a line across two blocks, an
  // empty line, and a last line without its end.
  const std::string longLine(kBlock + 7, 'L');
  tree.Write("MSG.TXT", "ab\r\ncd\re\nf\r" + longLine + "\r\n\r\nlast");
  const std::uint64_t afterLong = 11 + longLine.size() + 2;
  for (bool copy : {true, false}) {
    const ReadBack back = ReadAll("MSG.TXT", kHead, [&](const std::string&) { return copy; });
    EXPECT_EQ(back.offsets,
              (std::vector<std::uint64_t>{0, 4, 7, 11, afterLong, afterLong + 2, afterLong + 6}))
        << (copy ? "every line copied" : "every line skipped");
  }
}

// A file is taken as ended where its size at the open says, unless a read
// finds more: then it is read to its real end, and the read hash covers
// every byte read.
TEST(LineStream, ReadsToTheRealEndOfAFileThatGrewAfterTheOpen) {
  for (const std::size_t size : {std::size_t{4}, kBlock + 5}) {
    SCOPED_TRACE("opened at " + std::to_string(size) + " bytes");
    TempTree tree;
    const std::string first(size - 1, 'a');
    tree.Write("MSG.TXT", first + "\r");
    auto stream = LineStream::TryOpen("MSG.TXT", kHead);
    ASSERT_TRUE(stream.has_value());
    // More than a block more: found beyond the size in the read that
    // crosses it, and on in the next.
    const std::string more(2 * kBlock, 'm');
    const std::string grown = first + "\r\n" + more + "\r\n";
    tree.Write("MSG.TXT", grown);
    std::vector<std::string> heads;
    std::string_view head;
    while (stream->NextLine(head)) heads.emplace_back(head);
    EXPECT_EQ(heads, (std::vector<std::string>{first.substr(0, kHead), more.substr(0, kHead)}));
    EXPECT_EQ(stream->LineOffset(), grown.size());
    ContentHash all;
    all.Add(grown);
    EXPECT_EQ(stream->ReadHash(), all.value());
  }
}

TEST(LineStream, TryOpenGivesNothingForAMissingFileOrADirectory) {
  TempTree tree;
  tree.MakeDirectory("GTMSGS");
  EXPECT_FALSE(LineStream::TryOpen("00001.MSG", kHead).has_value());
  EXPECT_FALSE(LineStream::TryOpen("GTMSGS", kHead).has_value());
}

}  // namespace
}  // namespace vantrel
