// Text files: the line rules of both reading modes and the lossless round
// trip through a replacement file; and special files refused by every file
// service.
#include "platform/files/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/directory_walk.h"
#include "platform/files/line_stream.h"
#include "platform/files/record_file.h"
#include "platform/files/replacement_file.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::TempTree;

// Reads the file the way callers do, testing AtEnd before each ReadLine, and returns the lines
// without their ends. An empty line and the end of the input both read as "", so only AtEnd tells
// them apart.
std::vector<std::string> ReadAll(std::string_view name, ReadMode mode, std::size_t capacity) {
  TextReader reader = TextReader::Open(name, mode, capacity);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  // A read past the end gives empty text and does not end the run.
  EXPECT_EQ(reader.ReadLine(), "");
  reader.Close();
  return lines;
}

// What CopyLines gives, and what it must give: the lines ReadLine reads,
// each ended by CR LF.
std::string CopiedLines(std::string_view name, ReadMode mode, std::size_t capacity) {
  // Appends each piece, so the result is the same however many writes CopyLines makes.
  struct Copy : ByteSink {
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
  } copy;
  TextReader reader = TextReader::Open(name, mode, capacity);
  reader.CopyLines(copy);
  // At the end of the input as the mode sees it: for "ab\n^Zcd\n" in ordinary mode this holds
  // although "cd" was not copied.
  EXPECT_TRUE(reader.AtEnd());
  return copy.text;
}
// The last line gets its CR LF even where the input had none: {"a", "b"} gives "a\r\nb\r\n", and
// an empty list gives "".
std::string EachEndedByCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Makes control bytes visible in a failure trace. The cut to 80 characters comes after the
// conversion, so it can fall inside a mark such as <CR>.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c == 26) {
      out += "<^Z>";
    } else {
      out += c;
    }
  }
  return out.size() > 80 ? out.substr(0, 80) + "..." : out;
}

// Ordinary mode ends a line at CR, LF or CR LF, drops what exceeds the capacity and stops at
// Ctrl-Z. Lossless mode ends a line only at CR, with an LF straight after it taken along. So
// "a\n\rb\r\n\n" reads as "a", "", "b", "": LF, CR, CR LF and LF each end one line. In lossless
// mode the lone LFs of "a\nb\r\nc\n" stay in the text, giving "a\nb" and "c\n".
TEST(TextReader, ReadsLinesByTheDosRules) {
  // Longer than the capacity of 255, so ordinary mode must cut it and lossless mode must keep all
  // 300 characters.
  const std::string longLine(300, 'x');
  const struct {
    ReadMode mode;
    // Counts characters of one line, without its end. The rest of a longer line is skipped and
    // does not become a line of its own: with 3, "abcdef\ngh\n" gives "abc" and "gh".
    std::size_t capacity;
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {ReadMode::kOrdinary, 255, "", {}},
      {ReadMode::kOrdinary, 255, "ab\r\ncd\r\n", {"ab", "cd"}},
      {ReadMode::kOrdinary, 255, "ab\rcd", {"ab", "cd"}},
      {ReadMode::kOrdinary, 255, "a\nb\r\n", {"a", "b"}},
      {ReadMode::kOrdinary, 255, "a\nb\nc", {"a", "b", "c"}},
      {ReadMode::kOrdinary, 255, "a\n\nb\n", {"a", "", "b"}},
      {ReadMode::kOrdinary, 255, "a\n\rb\r\n\n", {"a", "", "b", ""}},
      {ReadMode::kOrdinary, 255, "x\r\r\n", {"x", ""}},
      {ReadMode::kOrdinary, 255, "x\r\n\n", {"x", ""}},
      {ReadMode::kOrdinary, 255, "ab\n\x1a" "cd\n", {"ab"}},
      {ReadMode::kOrdinary, 3, "abcdef\ngh\n", {"abc", "gh"}},
      {ReadMode::kOrdinary, 255, "\r\n\r\n", {"", ""}},
      {ReadMode::kOrdinary,
       255,
       "ab\r\ncd\x1a"
       "ef\r\n",
       {"ab", "cd"}},
      {ReadMode::kOrdinary, 255, "ab\r\n\x1a", {"ab"}},
      {ReadMode::kOrdinary,
       255,
       "\x1a"
       "ab\r\n",
       {}},
      {ReadMode::kOrdinary, 3, "abcdef\r\ngh\r\n", {"abc", "gh"}},
      {ReadMode::kOrdinary, 255, longLine + "\r\nz", {longLine.substr(0, 255), "z"}},
      {ReadMode::kLossless, 255, longLine + "\r\nz", {longLine, "z"}},
      {ReadMode::kLossless,
       255,
       "ab\x1a"
       "cd\r\n\x1a",
       {"ab\x1a"
        "cd",
        "\x1a"}},
      {ReadMode::kLossless, 255, "x\r\r\n", {"x", ""}},
      {ReadMode::kLossless, 255, "a\nb\r\nc\n", {"a\nb", "c\n"}},
  };
  TempTree tree;
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.input));
    tree.Write("IN.TXT", c.input);
    EXPECT_EQ(ReadAll("IN.TXT", c.mode, c.capacity), c.lines);
    // The copy is checked against the expected lines, not against what ReadAll returned, so a
    // fault shared by both ways of reading still shows.
    EXPECT_EQ(CopiedLines("IN.TXT", c.mode, c.capacity), EachEndedByCrLf(c.lines));
  }
}

TEST(TextReader, FindsLineEndsAcrossItsReadBlocks) {
  // Lines longer than any read block, and a CR LF split between two blocks.
  TempTree tree;
  // More than three blocks of 65536 bytes (196608), so at that block size the line has to be put
  // together from several reads.
  const std::string huge(200000, 'h');
  // With blocks of 65536 bytes, 65535 leaves CR as the last byte of the first block and LF as the
  // first of the second; 65536 puts both into the second block, and 65534 puts both at the end of
  // the first. A reader that forgot the CR at the block's edge would give an extra empty line.
  for (std::size_t firstLength : {65535u, 65536u, 65534u}) {
    SCOPED_TRACE(firstLength);
    const std::string first(firstLength, 'a');
    tree.Write("IN.TXT", first + "\r\n" + huge + "\r\nlast");
    EXPECT_EQ(ReadAll("IN.TXT", ReadMode::kLossless, 255),
              (std::vector<std::string>{first, huge, "last"}));
    // The cut part of a line must be skipped across block edges too, or "last" would not come
    // third.
    EXPECT_EQ(ReadAll("IN.TXT", ReadMode::kOrdinary, 255),
              (std::vector<std::string>{first.substr(0, 255), huge.substr(0, 255), "last"}));
    // With npos as capacity nothing is cut, so ordinary mode copies even the 200000 characters
    // whole.
    EXPECT_EQ(CopiedLines("IN.TXT", ReadMode::kOrdinary, std::string::npos),
              EachEndedByCrLf({first, huge, "last"}));
  }
}

TEST(TextReader, TryOpenGivesNothingForAFileThatCannotBeOpened) {
  TempTree tree;
  tree.MakeDirectory("GT");
  // Three ways to fail: no such file in an existing directory, no such directory, and a name that
  // is itself a directory.
  EXPECT_FALSE(TextReader::TryOpen("GT\\GT.CNF", ReadMode::kOrdinary).has_value());
  EXPECT_FALSE(TextReader::TryOpen("NOWHERE\\GT.CNF", ReadMode::kOrdinary).has_value());
  EXPECT_FALSE(TextReader::TryOpen("GT", ReadMode::kOrdinary).has_value());
  tree.Write("GT/Gt.Cnf", "line\r\n");
  // Neither the directory nor the file is written here in the case the disk holds, yet both are
  // found.
  auto reader = TextReader::TryOpen("gt\\GT.CNF", ReadMode::kOrdinary);
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->ReadLine(), "line");
  EXPECT_TRUE(reader->AtEnd());
}

// While a run keeps its directories, a name's directories are resolved once
// and the file opened as written first: what is opened is still what the
// disk holds now, the entry in exactly the written case first.
TEST(TextReader, OpensWhatTheDiskHoldsWhileTheRunKeepsItsDirectories) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    // False for the rows that need two names differing only in case, which cannot stand side by
    // side where names ignore case.
    bool caseBlindToo;                            // also where names ignore case (Windows)
    std::function<void(const TempTree&)> change;  // after the directory is resolved
    const char* expected;                         // "" for none opened
  } cases[] = {
      {"the entry in the written case before its twin", false,
       [](const TempTree& t) {
         t.Write("Gt/echolist.bbs", "twin");
         t.Write("Gt/ECHOLIST.BBS", "written");
       },
       "written"},
      {"an entry only in another case, made afterwards", true,
       [](const TempTree& t) { t.Write("Gt/EchoList.Bbs", "other"); }, "other"},
      {"a dangling link in the written case, not its twin", false,
       [](const TempTree& t) {
         t.Write("Gt/echolist.bbs", "twin");
         // The link's target does not exist. The entry in the written case still decides, so
         // nothing is opened and the twin's text must not appear.
         fs::create_symlink("NOWHERE.BBS", t.Path("Gt/ECHOLIST.BBS"));
       },
       ""},
      {"no entry of that name", true, [](const TempTree&) {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (testing::kOnWindows && !c.caseBlindToo) continue;
    TempTree tree;
    testing::ScopedEnv drive{"VANTREL_DRIVE_C", tree.root()};
    // Made anew for each case, so that no directory resolved in one temporary tree is used for the
    // next.
    file_operations::DirectoriesOpenedOnce kept;
    tree.Write("Gt/GT.CNF", "cnf\r\n");
    // Resolves C:\GT before the change below. Without this first open the directory would be
    // looked up only after the change, and the case would not test a kept one.
    ASSERT_TRUE(TextReader::TryOpen("C:\\GT\\GT.CNF", ReadMode::kOrdinary).has_value());
    c.change(tree);
    auto reader = TextReader::TryOpen("C:\\GT\\ECHOLIST.BBS", ReadMode::kOrdinary);
    // No case writes an empty file, so "" here means that no reader was given.
    EXPECT_EQ(reader ? reader->ReadLine() : "", c.expected);
  }
}

// A FIFO, a device and a socket where a file belongs: each end at once
// with access denied and says why, and nothing waits for a FIFO's other end.
TEST(SpecialFiles, AreRefusedAtOnceWhereAFileIsReadOrWritten) {
  // The skip acts at run time; the #ifndef is needed as well, because mkfifo and Unix sockets are
  // not there to compile against on Windows.
  VANTREL_SKIP_ON_WINDOWS(testing::kNoFifos);
#ifndef _WIN32
  TempTree tree;
  ASSERT_EQ(mkfifo(tree.Path("FIFO").c_str(), 0644), 0);
  // A link to an existing device, since making a device node takes special rights.
  ASSERT_EQ(symlink("/dev/null", tree.Path("DEVICE").c_str()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = tree.Path("SOCKET");
  // Strictly less, to leave room for the closing zero: copy adds none, and it comes from the
  // zeroed address.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // Binding is what creates the SOCKET entry in the directory; nobody needs to listen or connect.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // The first member is also the verb expected in the error line. Even the TryOpen calls must end
  // the run here, while for a missing file TextReader::TryOpen just gives nothing.
  const struct {
    const char* what;
    std::function<void(const std::string&)> open;
  } openers[] = {
      {"open", [](const std::string& n) { TextReader::Open(n, ReadMode::kLossless); }},
      {"open", [](const std::string& n) { TextReader::TryOpen(n, ReadMode::kOrdinary); }},
      {"open", [](const std::string& n) { RecordFile::TryOpen(n); }},
      {"replace", [](const std::string& n) { ReplacementFile::Create(n); }},
  };
  for (const char* name : {"FIFO", "DEVICE", "SOCKET"}) {
    for (const auto& opener : openers) {
      SCOPED_TRACE(std::string(name) + " " + opener.what);
      // Nobody holds the FIFO's other end, so an opener that waited for one would hang the test at
      // this point.
      const auto end = EndOf([&] { opener.open(name); });
      ASSERT_TRUE(end.has_value());
      EXPECT_EQ(end->exitCode, 5);
      // For example "Runtime error 5: cannot open FIFO", with the reason added below. The number
      // is the same as the exit code.
      const std::string refusal =
          "Runtime error 5: cannot " + std::string(opener.what) + " " + name;
      // DEVICE is a link, refused as one where a file is replaced.
      if (std::string(name) == "DEVICE" && std::string(opener.what) == "replace") {
        EXPECT_EQ(end->line, refusal);
      } else {
        EXPECT_EQ(end->line, refusal + " (not a regular file)");
      }
    }
  }
  close(listener);
#endif
}

TEST(LosslessCopy, KeepsEveryByteButTheLineEnds) {
  TempTree tree;
  const std::string thousand(1000, 'k');
  const std::string original = thousand + "\r\n" +  // a long line
                               "before\x1a"
                               "after\r\n" +                       // a Ctrl-Z inside
                               "lone\nfeed\r\n" +                  // a lone LF
                               "cr\r\r\n" +                        // CR CR LF
                               "\xB3\xC4\xFB bytes above 127\r" +  // CR alone
                               "no line end";
  // Only line ends differ from the original: "cr\r\r\n" is the line "cr" and an empty one, so it
  // becomes "cr\r\n\r\n", and the lone CR and the missing last end both become CR LF. The lone LF
  // and the Ctrl-Z are text and stay.
  const std::string expected = thousand + "\r\n" +
                               "before\x1a"
                               "after\r\n" +
                               "lone\nfeed\r\n" + "cr\r\n\r\n" +
                               "\xB3\xC4\xFB bytes above 127\r\n" + "no line end\r\n";
  tree.Write("00001.MSG", original);
  {
    // No capacity is given, and the line of 1000 characters must still come through whole.
    TextReader reader = TextReader::Open("00001.MSG", ReadMode::kLossless);
    ReplacementFile writer = ReplacementFile::Create("WORK.MSG");
    while (!reader.AtEnd()) writer.WriteLine(reader.ReadLine());
    writer.Commit();
  }
  EXPECT_EQ(tree.Read("WORK.MSG"), expected);
}

}  // namespace
}  // namespace vantrel
