// Text files: the line rules of both reading modes, the CR LF writer, the
// lossless round trip, and the safe replacement of a file.
#include "platform/files/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/dos_names.h"
#include "platform/files/fault_injection.h"
#include "platform/files/record_file.h"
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

std::vector<std::string> ReadAll(std::string_view name, ReadMode mode, std::size_t capacity) {
  TextReader reader = TextReader::Open(name, mode, capacity);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  EXPECT_EQ(reader.ReadLine(), "");
  reader.Close();
  return lines;
}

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

TEST(TextReader, ReadsLinesByTheDosRules) {
  const std::string longLine(300, 'x');
  const struct {
    ReadMode mode;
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
  }
}

TEST(TextReader, FindsLineEndsAcrossItsReadBlocks) {
  // Lines longer than any read block, and a CR LF split between two blocks.
  TempTree tree;
  const std::string huge(200000, 'h');
  for (std::size_t firstLength : {65535u, 65536u, 65534u}) {
    SCOPED_TRACE(firstLength);
    const std::string first(firstLength, 'a');
    tree.Write("IN.TXT", first + "\r\n" + huge + "\r\nlast");
    EXPECT_EQ(ReadAll("IN.TXT", ReadMode::kLossless, 255),
              (std::vector<std::string>{first, huge, "last"}));
    EXPECT_EQ(ReadAll("IN.TXT", ReadMode::kOrdinary, 255),
              (std::vector<std::string>{first.substr(0, 255), huge.substr(0, 255), "last"}));
  }
}

TEST(TextReader, TryOpenGivesNothingForAFileThatCannotBeOpened) {
  TempTree tree;
  tree.MakeDirectory("GT");
  EXPECT_FALSE(TextReader::TryOpen("GT\\GT.CNF", ReadMode::kOrdinary).has_value());
  EXPECT_FALSE(TextReader::TryOpen("NOWHERE\\GT.CNF", ReadMode::kOrdinary).has_value());
  EXPECT_FALSE(TextReader::TryOpen("GT", ReadMode::kOrdinary).has_value());
  tree.Write("GT/Gt.Cnf", "line\r\n");
  auto reader = TextReader::TryOpen("gt\\GT.CNF", ReadMode::kOrdinary);
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->ReadLine(), "line");
  EXPECT_TRUE(reader->AtEnd());
}

// A FIFO, a device and a socket where a file belongs: each end at once
// with access denied, and nothing waits for a FIFO's other end.
TEST(SpecialFiles, AreRefusedAtOnceWhereAFileIsReadOrWritten) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoFifos);
#ifndef _WIN32
  TempTree tree;
  ASSERT_EQ(mkfifo(tree.Path("FIFO").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", tree.Path("DEVICE").c_str()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = tree.Path("SOCKET");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    const char* what;
    std::function<void(const std::string&)> open;
  } openers[] = {
      {"open", [](const std::string& n) { TextReader::Open(n, ReadMode::kLossless); }},
      {"open", [](const std::string& n) { TextReader::TryOpen(n, ReadMode::kOrdinary); }},
      {"open", [](const std::string& n) { RecordFile::TryOpen(n); }},
      {"create", [](const std::string& n) { TextWriter::Create(n); }},
      {"replace", [](const std::string& n) { TextWriter::CreateReplacing(n); }},
  };
  for (const char* name : {"FIFO", "DEVICE", "SOCKET"}) {
    for (const auto& opener : openers) {
      SCOPED_TRACE(std::string(name) + " " + opener.what);
      const auto end = EndOf([&] { opener.open(name); });
      ASSERT_TRUE(end.has_value());
      EXPECT_EQ(end->exitCode, 5);
      EXPECT_EQ(
          end->line.rfind("Runtime error 5: cannot " + std::string(opener.what) + " " + name, 0),
          0u)
          << end->line;
    }
  }
  close(listener);
#endif
}

TEST(TextWriter, EndsEveryLineWithCrLfAndEmptiesAnExistingFile) {
  TempTree tree;
  tree.Write("OUT.TXT", "old content that is longer than the new one");
  TextWriter writer = TextWriter::Create("out.txt");
  writer.WriteLine("one");
  writer.WriteLine("");
  writer.WriteLine("three");
  writer.Close();
  EXPECT_EQ(tree.Read("OUT.TXT"), Dos("one\n\nthree\n"));
}

TEST(TextWriter, CreatesANewFileInTheCaseItWasWritten) {
  TempTree tree;
  TextWriter writer = TextWriter::Create("Work.MSG");
  writer.Close();
  EXPECT_TRUE(tree.Exists("Work.MSG"));
  EXPECT_EQ(tree.Read("Work.MSG"), "");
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
  const std::string expected = thousand + "\r\n" +
                               "before\x1a"
                               "after\r\n" +
                               "lone\nfeed\r\n" + "cr\r\n\r\n" +
                               "\xB3\xC4\xFB bytes above 127\r\n" + "no line end\r\n";
  tree.Write("00001.MSG", original);
  {
    TextReader reader = TextReader::Open("00001.MSG", ReadMode::kLossless);
    TextWriter writer = TextWriter::Create("WORK.MSG");
    while (!reader.AtEnd()) writer.WriteLine(reader.ReadLine());
    writer.Close();
  }
  EXPECT_EQ(tree.Read("WORK.MSG"), expected);
}

// The names in a directory, sorted: shows that no temporary file is left.
std::vector<std::string> ListDirectoryNames(std::string_view directory) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : ListDirectory(directory)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
#endif

TEST(ReplacingWriter, KeepsThePermissionBitsAndOwnerOfTheOldFile) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPermissionBits);
#ifndef _WIN32
  TempTree tree;
  tree.Write("GTMSGS/00001.MSG", "old\r\n");
  chmod(tree.Path("GTMSGS/00001.MSG").c_str(), 0640);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(tree.Path("GTMSGS/00001.MSG").c_str(), 4321, 4322), 0);
  }

  TextWriter writer = TextWriter::CreateReplacing("gtmsgs\\00001.msg");
  writer.WriteLine("new");
  writer.Close();

  EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), Dos("new\n"));
  EXPECT_EQ(ModeOf(tree.Path("GTMSGS/00001.MSG")), 0640u);
  if (root) {
    struct stat info {};
    ASSERT_EQ(stat(tree.Path("GTMSGS/00001.MSG").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
  EXPECT_EQ(ListDirectoryNames("GTMSGS"), std::vector<std::string>{"00001.MSG"});
#endif
}

TEST(ReplacingWriter, GivesANewFileTheModeOfACreatedOne) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPermissionBits);
#ifndef _WIN32
  TempTree tree;
  const mode_t mask = umask(022);
  TextWriter writer = TextWriter::CreateReplacing("NEW.TXT");
  writer.WriteLine("x");
  writer.Close();
  umask(mask);
  EXPECT_EQ(tree.Read("NEW.TXT"), Dos("x\n"));
  EXPECT_EQ(ModeOf(tree.Path("NEW.TXT")), 0644u);
#endif
}

TEST(ReplacingWriter, LeavesTheOldFileWholeWhenNotClosed) {
  TempTree tree;
  tree.Write("GTMSGS/00001.MSG", "old\r\n");
  {
    TextWriter writer = TextWriter::CreateReplacing("GTMSGS\\00001.MSG");
    writer.WriteLine(std::string(100000, 'n'));
  }
  EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
  EXPECT_EQ(ListDirectoryNames("GTMSGS"), std::vector<std::string>{"00001.MSG"});
}

TEST(ReplacingWriter, LeavesTheOldFileWholeWhenAnyStepBeforeTheRenameFails) {
  // The operations of a replacement: the look at the old file, create
  // (which meets no leftover here), write, flush, rename. Each names the
  // message file by its DOS name, never the temporary file.
  const char* const lines[] = {
      "Runtime error 100: cannot replace GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 101: cannot create GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 101: cannot write GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 101: cannot write GTMSGS\\00001.MSG (No space left on device)",
      "Runtime error 101: cannot replace GTMSGS\\00001.MSG (No space left on device)",
  };
  for (std::int64_t failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(failing);
    TempTree tree;
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    ResetFileOperationCount();
    FailFileOperationForTesting(failing, ENOSPC);
    const auto end = EndOf([] {
      TextWriter writer = TextWriter::CreateReplacing("GTMSGS\\00001.MSG");
      writer.WriteLine("new");
      writer.Close();
    });
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kRuntimeError);
    EXPECT_EQ(end->line, lines[failing - 1]);
    EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
    EXPECT_EQ(ListDirectoryNames("GTMSGS"), std::vector<std::string>{"00001.MSG"});
  }
}

TEST(ReplacingWriter, AFailingLookAtTheOldFileStopsInsteadOfGuessingItsMode) {
  // Without the old file's status the new one would get a created file's
  // mode, wider than the old file's 0600.
  TempTree tree;
  tree.Write("GTMSGS/00001.MSG", "old\r\n");
  chmod(tree.Path("GTMSGS/00001.MSG").c_str(), 0600);
  ResetFileOperationCount();
  FailFileOperationForTesting(1, EACCES);
  const auto end = EndOf([] { TextWriter::CreateReplacing("GTMSGS\\00001.MSG").Close(); });
  FailFileOperationForTesting(0);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->line, "Runtime error 5: cannot replace GTMSGS\\00001.MSG (Permission denied)");
#ifndef _WIN32  // else testing::kNoPermissionBits
  EXPECT_EQ(ModeOf(tree.Path("GTMSGS/00001.MSG")), 0600u);
#endif
  EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
}

TEST(ReplacingWriter, RemovesWhateverStandsUnderTheTemporaryNameWithoutOpeningIt) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
#ifndef _WIN32
  const struct {
    const char* what;
    std::function<void(const TempTree&, const std::string&)> plant;
  } cases[] = {
      {"a leftover of a killed run",
       [](const TempTree& t, const std::string& at) { t.Write(at, "half a message"); }},
      {"a second name of another file",
       [](const TempTree& t, const std::string& at) {
         ASSERT_EQ(link(t.Path("OTHER.TXT").c_str(), t.Path(at).c_str()), 0);
       }},
      {"a link to another file",
       [](const TempTree& t, const std::string& at) {
         ASSERT_EQ(symlink(t.Path("OTHER.TXT").c_str(), t.Path(at).c_str()), 0);
       }},
      {"a link to nowhere",
       [](const TempTree& t, const std::string& at) {
         ASSERT_EQ(symlink(t.Path("NOWHERE.TXT").c_str(), t.Path(at).c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.Write("GTMSGS/00001.MSG", "old\r\n");
    tree.Write("OTHER.TXT", "somebody else's\r\n");
    c.plant(tree, "GTMSGS/.vantrel-00001.MSG.new");

    TextWriter writer = TextWriter::CreateReplacing("GTMSGS\\00001.MSG");
    writer.WriteLine("new");
    writer.Close();

    EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), Dos("new\n"));
    EXPECT_EQ(tree.Read("OTHER.TXT"), "somebody else's\r\n");
    EXPECT_FALSE(tree.Exists("NOWHERE.TXT"));
    EXPECT_EQ(ListDirectoryNames("GTMSGS"), std::vector<std::string>{"00001.MSG"});
  }
#endif
}

TEST(ReplacingWriter, ReplacesALinksTargetInsideTheRootAndKeepsTheLink) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
#ifndef _WIN32
  TempTree tree;
  tree.Write("BASE/KEEP/00001.MSG", "old\r\n");
  tree.MakeDirectory("BASE/GTMSGS");
  ASSERT_EQ(symlink("../KEEP/00001.MSG", tree.Path("BASE/GTMSGS/00001.MSG").c_str()), 0);

  TextWriter writer = TextWriter::CreateReplacing("BASE\\GTMSGS\\00001.MSG", "BASE");
  writer.WriteLine("new");
  writer.Close();

  struct stat link {};
  ASSERT_EQ(lstat(tree.Path("BASE/GTMSGS/00001.MSG").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(tree.Read("BASE/KEEP/00001.MSG"), Dos("new\n"));
  EXPECT_EQ(ListDirectoryNames("BASE\\KEEP"), std::vector<std::string>{"00001.MSG"});
  EXPECT_EQ(ListDirectoryNames("BASE\\GTMSGS"), std::vector<std::string>{"00001.MSG"});
#endif
}

TEST(ReplacingWriter, RefusesALinkPointingOutsideTheRoot) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
#ifndef _WIN32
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

    const auto end = EndOf([&] { TextWriter::CreateReplacing("BASE\\GTMSGS\\00001.MSG", c.root); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->line, "Runtime error 5: cannot replace BASE\\GTMSGS\\00001.MSG");
    EXPECT_EQ(tree.Read("ELSEWHERE/00001.MSG"), "old\r\n");
    EXPECT_EQ(tree.Read("BASE2/00001.MSG"), "old\r\n");
    EXPECT_EQ(ListDirectoryNames("ELSEWHERE"), std::vector<std::string>{"00001.MSG"});
    EXPECT_EQ(ListDirectoryNames("BASE2"), std::vector<std::string>{"00001.MSG"});
  }
#endif
}

// Windows replaces no file that another program holds open without sharing
// its deletion: the replace waits a moment for it, then gives up with the old
// file whole and no temporary file left.
TEST(ReplacingWriter, WaitsAMomentForAProgramThatHoldsTheOldFileOpen) {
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
    const HANDLE held =
        CreateFileW(windows::WideFromCp437(tree.Path("GTMSGS/00001.MSG")).c_str(), GENERIC_READ,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([&] {
      if (c.releaseAfterMilliseconds < 0) return;
      Sleep(static_cast<DWORD>(c.releaseAfterMilliseconds));
      CloseHandle(held);
    });
    const auto end = EndOf([] {
      TextWriter writer = TextWriter::CreateReplacing("GTMSGS\\00001.MSG");
      writer.WriteLine("new");
      writer.Close();
    });
    release.join();
    if (c.releaseAfterMilliseconds < 0) CloseHandle(held);
    if (c.line.empty()) {
      EXPECT_FALSE(end.has_value()) << end->line;
      EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "new\r\n");
    } else {
      ASSERT_TRUE(end.has_value());
      EXPECT_EQ(end->line, c.line);
      EXPECT_EQ(tree.Read("GTMSGS/00001.MSG"), "old\r\n");
    }
    EXPECT_EQ(ListDirectoryNames("GTMSGS"), std::vector<std::string>{"00001.MSG"});
  }
#endif
}

TEST(DeleteFile, RemovesTheFileWhateverTheCaseOfItsName) {
  TempTree tree;
  tree.Write("Work.Msg", "x");
  DeleteFile("WORK.MSG");
  EXPECT_FALSE(tree.Exists("Work.Msg"));
  const auto end = EndOf([] { DeleteFile("WORK.MSG"); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->line, "Runtime error 2: cannot delete WORK.MSG (No such file or directory)");
}

}  // namespace
}  // namespace vantrel
