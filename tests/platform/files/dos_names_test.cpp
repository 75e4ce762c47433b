// DOS names on the host: case-insensitive resolution, drives, the
// directory search with "?" patterns, and the directory listings kept for
// the run, which must never give another answer than the disk.
#include "platform/files/dos_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/directory_walk.h"
#include "tests/testing/fixtures.h"
#ifdef _WIN32
#include "platform/process/windows_text_win32.h"
#endif
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::ScopedEnv;
using testing::TempTree;

// The first entry the directory lists whose name equals `name` ignoring case.
std::string FirstListedLike(std::string_view directory, std::string_view name) {
  for (const std::string& listed :
       ReadDirectoryNames(directory).value_or(std::vector<std::string>{})) {
    if (listed.size() == name.size() && MatchesDosPattern(name, listed)) return listed;
  }
  return "";
}

TEST(HostPath, MatchesEveryLevelWithoutRegardToCase) {
  TempTree tree;
  tree.Write("Gt/MsgS/File.Txt", "x");
  EXPECT_EQ(HostPath("GT\\MSGS\\FILE.TXT"), "Gt/MsgS/File.Txt");
  EXPECT_EQ(HostPath("gt/msgs/file.txt"), "Gt/MsgS/File.Txt");
  EXPECT_EQ(HostPath(tree.Path("GT") + "\\msgs\\FILE.txt"), tree.Path("Gt/MsgS/File.Txt"));
}

TEST(HostPath, UsesAComponentThatMatchesNothingAsWritten) {
  TempTree tree;
  tree.MakeDirectory("Gt");
  EXPECT_EQ(HostPath("GT\\New\\Name.Txt"), "Gt/New/Name.Txt");
  EXPECT_EQ(HostPath("Fresh.TXT"), "Fresh.TXT");
}

TEST(HostPath, SkipsEmptyComponents) {
  TempTree tree;
  tree.Write("Gt/Gt.Cnf", "x");
  EXPECT_EQ(HostPath("GT\\\\GT.CNF"), "Gt/Gt.Cnf");
  EXPECT_EQ(HostPath("GT\\"), "Gt");
  if (!testing::kOnWindows) {  // a POSIX root: "/" in front of the tree's path
    EXPECT_EQ(HostPath("\\" + tree.root().substr(1) + "\\gt\\\\gt.cnf"), tree.Path("Gt/Gt.Cnf"));
  }
}

TEST(HostPath, PrefersTheEntryInExactlyTheWrittenCase) {
  VANTREL_SKIP_ON_WINDOWS(testing::kCaseBlindNames);
  // Several spellings, so that only the exact-case rule can find each one.
  const char* spellings[] = {"data.txt", "DATA.TXT", "Data.Txt", "dAta.txt", "daTa.TXT"};
  TempTree tree;
  for (const char* name : spellings) tree.Write(name, name);
  for (const char* name : spellings) {
    SCOPED_TRACE(name);
    EXPECT_EQ(HostPath(name), name);
    const auto found = FindFirstEntry(name);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, name);
  }
  // None in the written case: the one the directory lists first.
  EXPECT_EQ(HostPath("DaTa.TxT"), FirstListedLike(".", "DaTa.TxT"));
  EXPECT_EQ(FindFirstEntry("DaTa.TxT")->name, FirstListedLike(".", "DaTa.TxT"));
}

TEST(HostPath, MapsADriveLetterThroughItsVariable) {
  TempTree tree;
  tree.Write("cdrive/Gt/Schedule.Bbs", "x");
  ScopedEnv drive("VANTREL_DRIVE_C", tree.Path("cdrive"));
  EXPECT_EQ(HostPath("C:\\GT\\SCHEDULE.BBS"), tree.Path("cdrive/Gt/Schedule.Bbs"));
  EXPECT_EQ(HostPath("c:/gt/schedule.bbs"), tree.Path("cdrive/Gt/Schedule.Bbs"));
  EXPECT_EQ(HostPath("C:"), tree.Path("cdrive"));
}

TEST(HostPath, EndsWithAFatalErrorForAnUnmappedDrive) {
  VANTREL_SKIP_ON_WINDOWS(testing::kRealDrives);
  TempTree tree;
  ScopedEnv unset("VANTREL_DRIVE_Q", std::nullopt);
  ScopedEnv empty("VANTREL_DRIVE_R", "");
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"q:\\GT\\GT.CNF", "Drive Q: is not mapped: set VANTREL_DRIVE_Q"},
      {"R:\\MAILIN", "Drive R: is not mapped: set VANTREL_DRIVE_R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto end = EndOf([&] { HostPath(c.name); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_EQ(end->line, c.message);
    const auto searchEnd = EndOf([&] { FindFirstEntry(std::string(c.name) + "\\F????"); });
    ASSERT_TRUE(searchEnd.has_value());
    EXPECT_EQ(searchEnd->line, c.message);
  }
}

// A drive mapped to what is not a directory ends where it is first used,
// before anything that would follow from it ("You don't appear to have a
// MESSAGE.CTL"); a drive mapped again to a directory is usable at once.
TEST(HostPath, EndsWithAFatalErrorForADriveMappedToNoDirectory) {
  TempTree tree;
  tree.Write("file", "x");
  tree.MakeDirectory("e");
  const struct {
    const char* directory;  // in the tree
    bool usable;
  } cases[] = {{"missing", false}, {"file", false}, {"e", true}, {"missing", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    ScopedEnv drive("VANTREL_DRIVE_E", tree.Path(c.directory));
    const auto end = EndOf([&] { HostPath("E:\\MSGS\\MESSAGE.CTL"); });
    const DriveMapping mapping = MappingOfDrive('E');
    EXPECT_EQ(mapping.directory, tree.Path(c.directory));
    if (c.usable) {
      EXPECT_FALSE(end);
      EXPECT_EQ(mapping.problem, "");
      continue;
    }
    const std::string message =
        "Drive E: is mapped to " + tree.Path(c.directory) + ", which is not a directory";
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->line, message);
    EXPECT_EQ(mapping.problem, message);
  }
}

// Every drive can be asked about without ending the run: a check lists
// every missing mapping at once.
TEST(MappingOfDrive, TellsAnUnmappedDriveWithoutEndingTheRun) {
  VANTREL_SKIP_ON_WINDOWS(testing::kRealDrives);
  ScopedEnv unset("VANTREL_DRIVE_Q", std::nullopt);
  ScopedEnv empty("VANTREL_DRIVE_R", "");
  EXPECT_EQ(MappingOfDrive('Q').problem, "Drive Q: is not mapped: set VANTREL_DRIVE_Q");
  EXPECT_EQ(MappingOfDrive('R').problem, "Drive R: is not mapped: set VANTREL_DRIVE_R");
}

TEST(HostPath, TakesTheRealDriveForAnUnmappedLetterOnWindows) {
  if (!testing::kOnWindows) GTEST_SKIP() << "only Windows has real drive letters";
  ScopedEnv unset("VANTREL_DRIVE_Q", std::nullopt);
  EXPECT_EQ(HostPath("q:\\GT\\GT.CNF"), "Q:/GT/GT.CNF");
  EXPECT_EQ(HostPath("Q:"), "Q:/");
}

TEST(HostPath, AnEmptyDriveLetterNamesNoDirectory) {
  TempTree tree;
  tree.Write("MAILIN/F1234DEF.EAB", "x");
  EXPECT_EQ(HostPath(":\\MAILIN\\F1234DEF.EAB"), std::nullopt);
  EXPECT_EQ(FindFirstEntry(":\\MAILIN\\F????DEF.EAB"), std::nullopt);
  EXPECT_EQ(ReadDirectoryNames(":\\MAILIN"), std::nullopt);
}

TEST(HostPath, ANameWithANulByteNamesNoFile) {
  TempTree tree;
  tree.Write("A", "x");
  tree.Write("A.TXT", "x");
  const std::string name("A\0.TXT", 6);
  EXPECT_EQ(HostPath(name), std::nullopt);
  EXPECT_EQ(FindFirstEntry(name), std::nullopt);
  EXPECT_EQ(FindFirstEntry(std::string("?\0", 2)), std::nullopt);
}

TEST(MatchesDosPattern, TreatsOnlyTheQuestionMarkAsAWildCard) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"F????DEF.EAB", "F3456DEF.EAB", true},
      {"f????def.eab", "F3456DEF.EAB", true},
      {"F????DEF.EAB", "F345DEF.EAB", false},  // "?" is exactly one byte
      {"F????DEF.EAB", "F34567DEF.EAB", false},
      {"F????.EAB", "F3456.EAB", true},
      {"*.EAB", "F3456.EAB", false},  // "*" is an ordinary byte
      {"*.EAB", "*.eab", true},
      {"\x84X", "\x8EX", false},  // only ASCII letters fold
      {"A\\B", "A\\B", false},    // a separator never matches
      {"A/B", "A/B", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches);
  }
}

TEST(FindFirstEntry, GivesTheNameAndSizeOfAMatch) {
  TempTree tree;
  tree.Write("Mailin/F3456DEF.EAB", "12345");
  tree.Write("Mailin/F3456XYZ.EAB", "1");
  const auto found = FindFirstEntry("MAILIN\\f????def.eab");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "F3456DEF.EAB");
  EXPECT_EQ(found->size, 5u);
  EXPECT_EQ(FindFirstEntry("MAILIN\\F????ABC.EAB"), std::nullopt);
  EXPECT_EQ(FindFirstEntry("NOWHERE\\F????DEF.EAB"), std::nullopt);
  EXPECT_EQ(FindFirstEntry("MAILIN\\"), std::nullopt);
}

TEST(FindFirstEntry, GivesTheFirstMatchInDirectoryOrder) {
  TempTree tree;
  for (const char* name : {"F3500DEF.EAB", "F3456DEF.EAB", "F0001DEF.EAB", "F9999DEF.EAB"}) {
    tree.Write(std::string("MAILIN/") + name, "x");
  }
  std::string firstListed;
  const std::vector<std::string> listed = ReadDirectoryNames("MAILIN").value();
  for (const std::string& name : listed) {
    if (firstListed.empty() && MatchesDosPattern("F????DEF.EAB", name)) firstListed = name;
  }
  const auto found = FindFirstEntry("MAILIN\\F????DEF.EAB");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, firstListed);
}

TEST(FindFirstEntry, AcceptsEntriesOfAnyKind) {
  TempTree tree;
  tree.MakeDirectory("GT/VANTREL.CNF");
  const auto found = FindFirstEntry("GT\\VANTREL.CNF");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "VANTREL.CNF");
  EXPECT_EQ(found->size, 0u);
}

TEST(FindFirstEntry, MatchesNothingWhereATagBringsInASeparator) {
  VANTREL_SKIP_ON_WINDOWS(testing::kBackslashSeparates);
  TempTree tree;
  // A file whose host name holds the backslash, and a directory named like
  // the part of the pattern before the tag's slash: neither may match.
  tree.Write("MAILIN/F1234D\\E.EAB", "x");
  tree.Write("MAILIN/F????D/E.EAB", "x");
  tree.Write("MAILIN/F1234DEF.A/B", "x");
  EXPECT_EQ(FindFirstEntry("MAILIN\\F????D\\E.EAB"), std::nullopt);
  EXPECT_EQ(FindFirstEntry("MAILIN\\F????D/E.EAB"), std::nullopt);
  EXPECT_EQ(FindFirstEntry("MAILIN\\F????DEF.A/B"), std::nullopt);
}

TEST(ReadDirectoryNames, ListsEveryEntryWithoutTheDotEntries) {
  TempTree tree;
  tree.Write("Mailin/ONE", "1");
  tree.Write("Mailin/TWO", "22");
  tree.MakeDirectory("Mailin/SUB");
  std::vector<std::string> names = ReadDirectoryNames("MAILIN").value();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ONE", "SUB", "TWO"}));
  EXPECT_EQ(ReadDirectoryNames("NOWHERE"), std::nullopt);
  EXPECT_EQ(ReadDirectoryNames("Mailin\\ONE"), std::nullopt);
}

// The host path of `components` under `base` worked out on disk now: the
// entry in the written case, else the first listed that matches, else the
// component as written.
std::string ResolvedOnDisk(std::string base, const std::vector<std::string>& components) {
  namespace fs = std::filesystem;
  bool exists = true;
  for (const std::string& component : components) {
    std::string found = component;
    if (exists && !fs::exists(fs::symlink_status(base + "/" + component))) {
      found.clear();
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == component.size() && MatchesDosPattern(component, name)) {
          found = name;
          break;
        }
      }
      exists = !found.empty();
      if (!exists) found = component;
    }
    base += "/" + found;
  }
  return base;
}

// A host tree whose GT directory and two files are found in another letter
// case, so that the listings of the drive and of the directory are kept.
class KeptListing {
 public:
  KeptListing() {
    tree.Write("Gt/echolist.bbs", "1");
    tree.Write("Gt/Routing.Bbs", "1");
    EXPECT_EQ(HostPath("C:\\GT\\ECHOLIST.BBS"), tree.Path("Gt/echolist.bbs"));
    EXPECT_EQ(HostPath("C:\\GT\\ROUTING.BBS"), tree.Path("Gt/Routing.Bbs"));
  }

  // Opening and searching each name now give what the disk gives.
  void ExpectWhatTheDiskGives() const {
    namespace fs = std::filesystem;
    for (const char* name : {"ECHOLIST.BBS", "ROUTING.BBS"}) {
      SCOPED_TRACE(name);
      const std::string onDisk = ResolvedOnDisk(tree.root(), {"GT", name});
      EXPECT_EQ(HostPath(std::string("C:\\GT\\") + name), onDisk);
      const auto found = FindFirstEntry(std::string("C:\\GT\\") + name);
      EXPECT_EQ(found.has_value() ? found->name : "(none)",
                fs::exists(onDisk) ? fs::path(onDisk).filename().string() : "(none)");
    }
  }

  TempTree tree;
  ScopedEnv drive{"VANTREL_DRIVE_C", tree.root()};
};

struct KeptListingCase {
  const char* what;
  std::function<void(const TempTree&)> change;
};

TEST(HostPath, AKeptListingGivesWhatTheDiskGivesAfterTheTreeChanges) {
  VANTREL_SKIP_ON_WINDOWS(testing::kCaseBlindNames);
  namespace fs = std::filesystem;
  const KeptListingCase cases[] = {
      {"nothing changed", [](const TempTree&) {}},
      {"renamed to a third letter case",
       [](const TempTree& t) { fs::rename(t.Path("Gt/echolist.bbs"), t.Path("Gt/EchoList.Bbs")); }},
      {"removed", [](const TempTree& t) { fs::remove(t.Path("Gt/echolist.bbs")); }},
      {"an exact-case twin created", [](const TempTree& t) { t.Write("Gt/ECHOLIST.BBS", "2"); }},
      {"removed, a twin in another case left",
       [](const TempTree& t) {
         t.Write("Gt/EchoList.bbs", "2");
         fs::remove(t.Path("Gt/echolist.bbs"));
       }},
      {"its directory renamed to a third letter case",
       [](const TempTree& t) { fs::rename(t.Path("Gt"), t.Path("gT")); }},
      {"its directory removed and made again in the written case",
       [](const TempTree& t) {
         fs::remove_all(t.Path("Gt"));
         t.Write("GT/EchoList.BBS", "2");
       }},
  };
  // Alone, and in a run that keeps its directories and their names.
  for (const bool inRun : {false, true}) {
    for (const KeptListingCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (inRun ? ", in a run" : ""));
      std::optional<file_operations::DirectoriesOpenedOnce> run;
      if (inRun) run.emplace();
      KeptListing kept;
      c.change(kept.tree);
      kept.ExpectWhatTheDiskGives();
      // A name the kept listing does not hold yet.
      const std::string directory = ResolvedOnDisk(kept.tree.root(), {"GT"});
      kept.tree.Write(fs::relative(directory, kept.tree.root()).string() + "/schedule.bbs", "3");
      EXPECT_EQ(HostPath("C:\\GT\\SCHEDULE.BBS"),
                ResolvedOnDisk(kept.tree.root(), {"GT", "SCHEDULE.BBS"}));
    }
  }
}

// The kept listing saves listing a directory again for every name, at one
// price: a twin in yet another letter case made after a name was found does
// not take its place while the name found is still there. Opening and
// searching agree on it.
TEST(HostPath, ATwinInAnotherCaseMadeLaterDoesNotDisplaceTheNameFound) {
  KeptListing kept;
  for (const char* name : {"Gt/EchoList.Bbs", "Gt/echoLIST.bbs", "Gt/RoUtInG.bBs", "Gt/routing.bbs",
                           "Gt/ROUTING.bbs"}) {
    kept.tree.Write(name, "2");
  }
  EXPECT_EQ(HostPath("C:\\GT\\ECHOLIST.BBS"), kept.tree.Path("Gt/echolist.bbs"));
  EXPECT_EQ(HostPath("C:\\GT\\ROUTING.BBS"), kept.tree.Path("Gt/Routing.Bbs"));
  const auto found = FindFirstEntry("C:\\GT\\ROUTING.BBS");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "Routing.Bbs");
}

// Sets a directory's modification time back to 2001.
void SetModifiedLongAgo(const std::string& path) {
#ifdef _WIN32
  const HANDLE directory = CreateFileW(windows::WideFromCp437(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(directory, INVALID_HANDLE_VALUE);
  ULARGE_INTEGER steps{};  // 100 ns since 1601
  steps.QuadPart = (1000000000ULL + 11644473600ULL) * 10000000ULL;
  const FILETIME longAgo{steps.LowPart, steps.HighPart};
  EXPECT_TRUE(SetFileTime(directory, nullptr, nullptr, &longAgo));
  CloseHandle(directory);
#else
  const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
#endif
}

// A directory that has not changed for a while is not listed again to learn
// that a name is still missing; a file made there afterwards changes the
// directory's time and is found.
TEST(FindFirstEntry, AMissingNameInAQuietDirectoryIsFoundOnceMade) {
  TempTree tree;
  ScopedEnv drive{"VANTREL_DRIVE_C", tree.root()};
  tree.Write("GT/ECHOLIST.BBS", "1");
  SetModifiedLongAgo(tree.Path("GT"));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_FALSE(FindFirstEntry("C:\\GT\\VANTREL.TXT").has_value());
  }
  tree.Write("GT/vantrel.txt", "header");
  const auto found = FindFirstEntry("C:\\GT\\VANTREL.TXT");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "vantrel.txt");
}

TEST(HostEntryExists, SeesAnEntryComeAndGo) {
  TempTree tree;
  tree.Write("A.TXT", "x");
  EXPECT_TRUE(HostEntryExists("A.TXT"));
  EXPECT_FALSE(HostEntryExists("B.TXT"));
}

}  // namespace
}  // namespace vantrel
