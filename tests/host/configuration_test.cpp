// Start-up configuration read from small host trees: our own VANTREL.CNF,
// the host's SCHEDULE.BBS, GT.CNF and GTMDIR.BBS, every way it can end, and
// the derived names.
#include "host/configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::ScopedEnv;
using testing::TempTree;

// The host files of a tree that loads without complaint; cases replace or
// leave out single files.
const std::map<std::string, std::string>& CompleteHost() {
  // The expected values of many cases rest on these contents: a case that replaces only GT.CNF
  // still gets C:\GT\MSGS from the GTMDIR.BBS here. Callers receive a reference to the one shared
  // map and have to copy it before changing anything.
  static const std::map<std::string, std::string> files = {
      {"VANTREL.CNF", "OD=30\nRF=ROUTE.BBS\nMD=D\nVE=16\n"},
      {"SCHEDULE.BBS", "; own address\nNET 13\nNODE 5\n"},
      {"GT.CNF", "NAME=Test BBS\n"},
      {"GTMDIR.BBS", "1 C:\\MAIL\n2 ~C:\\GT\\MSGS extra\n"},
  };
  return files;
}

// `text` with every "$G" replaced by the tree's root (the GTPATH directory).
std::string Expand(std::string text, const TempTree& tree) {
  for (std::size_t at = text.find("$G"); at != std::string::npos; at = text.find("$G", at)) {
    text.replace(at, 2, tree.root());
    // Goes on behind the inserted root, so a "$G" that happened to be part of the root is not
    // expanded again and the loop is sure to end.
    at += tree.root().size();
  }
  return text;
}

// Writes the complete host with `changed` files replaced (DOS line ends,
// "$G" expanded) and `omitted` ones left out.
void WriteHost(const TempTree& tree, const std::map<std::string, std::string>& changed = {},
               const std::set<std::string>& omitted = {}) {
  std::map<std::string, std::string> files = CompleteHost();
  // Assigning by name also adds files the complete host lacks, such as base/GTMDIR.BBS.
  for (const auto& [name, text] : changed) files[name] = text;
  for (const auto& [name, text] : files) {
    // A name that is both changed and omitted is left out.
    if (!omitted.count(name)) tree.Write(name, Dos(Expand(text, tree)));
  }
}

// ADD_FAILURE marks the test as failed without leaving it, so after an early end the caller
// receives whatever was filled in so far and its own checks still run.
Settings LoadOrFail() {
  Settings settings;
  if (std::optional<ProgramEnd> end = EndOf([&] { LoadSettings(settings); })) {
    ADD_FAILURE() << "the run ended: " << end->line;
  }
  return settings;
}

// Every file below the root with its bytes: a run that ends early must
// leave this unchanged.
std::map<std::string, std::string> Snapshot(const TempTree& tree) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root())) {
    const std::string relative =
        testing::BytesOfPath(std::filesystem::relative(entry.path(), tree.root()));
    // Directories are recorded too, under a marker, so one created or removed by the run shows up
    // as a difference.
    files[relative] = entry.is_regular_file() ? tree.Read(relative) : "<dir>";
  }
  return files;
}

TEST(LoadSettings, FillsEveryFieldFromACompleteHostTree) {
  TempTree tree;
  ScopedEnv gtPath("GTPATH", tree.root());
  WriteHost(tree);
  const Settings s = LoadOrFail();
  EXPECT_EQ(s.gtPath.str(), tree.root());
  // The complete host sets values that differ from the defaults ROUTING.BBS and 14, so a key that
  // was never read cannot pass here or on the next line.
  EXPECT_EQ(s.routingFileName.str(), "ROUTE.BBS");
  EXPECT_EQ(s.dayLimit.str(), "30");
  EXPECT_EQ(s.mailDrive.str(), "D");
  EXPECT_EQ(s.hostVersion, HostVersion::kGt16);
  // Net and node are filled up with zeros to three digits: 13 gives "013".
  EXPECT_EQ(s.net.str(), "013");
  EXPECT_EQ(s.node.str(), "005");
  EXPECT_EQ(s.hostBaseDir.str(), "");
  EXPECT_EQ(s.messageDirFile, tree.root() + "\\GTMDIR.BBS");
  // The first line of GTMDIR.BBS is passed over because its path has no "~". From the second line
  // the "~" and the word after the path are dropped.
  EXPECT_EQ(s.messageBase.str(), "C:\\GT\\MSGS");
}

TEST(ReadSettingsFile, AppliesTheKeyRulesOfVantrelCnf) {
  struct Case {
    std::string cnf;  // "\n" becomes CR LF
    std::string routingFileName, dayLimit, mailDrive;
    HostVersion hostVersion;
  };
  const std::string long50(50, 'r');
  // The key is the first two characters in either case, the third is skipped whatever it is, and
  // the rest is the value. So "rfXroute.bbs" works like "rfXroute.bbs" with an equals sign, while
  // "RF = ROUTE.BBS" loses only the blank and keeps "= ROUTE.BBS". A key without a value overrides
  // the default with an empty string, a repeated key takes the last value, names and day limits
  // are cut at 40 characters, and only the first letter of a drive is kept. The byte 1A ends the
  // file, so OD=99 behind it is not read.
  const Case cases[] = {
      {"od=30\nRF=ROUTE.BBS\nMD=D\nVE=16\n", "ROUTE.BBS", "30", "D", HostVersion::kGt16},
      {"", "ROUTING.BBS", "14", "", HostVersion::kUnknown},
      {"RF = ROUTE.BBS\n", "= ROUTE.BBS", "14", "", HostVersion::kUnknown},
      {"rfXroute.bbs\n", "route.bbs", "14", "", HostVersion::kUnknown},
      {"RFX=OTHER\n", "=OTHER", "14", "", HostVersion::kUnknown},
      {"Md=D:\\\n", "ROUTING.BBS", "14", "D", HostVersion::kUnknown},
      // Blanks a hand edit leaves at either end are dropped; "D:" is drive D.
      {"MD=D \nVE=16 \n", "ROUTING.BBS", "14", "D", HostVersion::kGt16},
      {"MD= d: \nOD= 21\t\nRF=  ROUTE.BBS  \n", "ROUTE.BBS", "21", "d", HostVersion::kUnknown},
      {"MD=  \n", "ROUTING.BBS", "14", "", HostVersion::kUnknown},
      {"VE=1234\n", "ROUTING.BBS", "14", "", HostVersion::kUnknown},
      {"VE=16\nVE=15\n", "ROUTING.BBS", "14", "", HostVersion::kGt15},
      {"RF=FIRST.BBS\nRF=SECOND.BBS\n", "SECOND.BBS", "14", "", HostVersion::kUnknown},
      {"RF\nOD=\n", "", "", "", HostVersion::kUnknown},
      {"RF=" + long50 + "\nOD=" + long50 + "\n", long50.substr(0, 40), long50.substr(0, 40), "",
       HostVersion::kUnknown},
      {"; comment\nXX=1\n\nR\n  RF=INDENTED\n", "ROUTING.BBS", "14", "", HostVersion::kUnknown},
      {"OD=30\x1aOD=99\n", "ROUTING.BBS", "30", "", HostVersion::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("VANTREL.CNF: " + c.cnf);
    TempTree tree;
    ScopedEnv gtPath("GTPATH", tree.root());
    // The other three files stay complete, because the whole of LoadSettings runs here and would
    // end on a missing one.
    WriteHost(tree, {{"VANTREL.CNF", c.cnf}});
    const Settings s = LoadOrFail();
    EXPECT_EQ(s.routingFileName.str(), c.routingFileName);
    EXPECT_EQ(s.dayLimit.str(), c.dayLimit);
    EXPECT_EQ(s.mailDrive.str(), c.mailDrive);
    EXPECT_EQ(s.hostVersion, c.hostVersion);
  }
}

TEST(ReadSettingsFile, TakesNetAndNodeFromScheduleBbsZeroPadded) {
  struct Case {
    std::string schedule;
    std::string net, node;
  };
  // The value starts one character after the keyword and is three characters wide. Hence "NET
  // 1234" gives "123", "NETWORK 1" skips the W and gives "ORK", and "NET  13" gives " 13", which
  // is already three wide and gets no zeros. A keyword that does not start the line is ignored,
  // the last line of each kind wins, and a missing or empty value becomes "000".
  const Case cases[] = {
      {"NET 13\nNODE 5\n", "013", "005"},
      {"", "000", "000"},
      {"NET 1234\n", "123", "000"},
      {"NET  13\n", " 13", "000"},
      {"net 7\nnode 9\n", "007", "009"},
      {"NET 1\nNODE 2\nNET 3\nNODE 4\n", "003", "004"},
      {"NETWORK 1\nNODELIST 2\n", "ORK", "IST"},
      {"NET\nNODE\n", "000", "000"},
      {"; NET 1\n NODE 2\n", "000", "000"},
      // The rest of a long line is skipped, not read as a line of its own.
      {std::string(150, 'x') + "NET 77\nNODE 5\n", "000", "005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SCHEDULE.BBS: " + c.schedule);
    TempTree tree;
    ScopedEnv gtPath("GTPATH", tree.root());
    WriteHost(tree, {{"SCHEDULE.BBS", c.schedule}});
    const Settings s = LoadOrFail();
    EXPECT_EQ(s.net.str(), c.net);
    EXPECT_EQ(s.node.str(), c.node);
  }
}

TEST(ReadHostFiles, FindsTheMessageBaseThroughGtCnfAndGtmdirBbs) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // "$G" is the GTPATH directory
    std::string hostBaseDir, messageDirFile, messageBase;
  };
  const std::string longValue(197, 'x');
  // The spelling in messageDirFile tells which step found the file: GTMDIR.BBS is the first try,
  // in the base directory or, without one, in GTPATH; GTMDir.BBS is the second try in GTPATH after
  // the base directory had none. In the long case "BB=" and 197 x's make a line of 200; 150 are
  // kept, which leaves 147 for the directory. That directory does not exist, so the second try
  // applies.
  const Case cases[] = {
      {"no BB line: GTMDIR.BBS in GTPATH",
       {{"GTMDIR.BBS", "1 C:\\MAIL\n2 ~C:\\GT\\MSGS extra\n3 ~D:\\OTHER\n"}},
       "",
       "$G\\GTMDIR.BBS",
       "C:\\GT\\MSGS"},
      {"empty GT.CNF", {{"GT.CNF", ""}}, "", "$G\\GTMDIR.BBS", "C:\\GT\\MSGS"},
      {"BB line names the base directory",
       {{"GT.CNF", "bb $G\\base\n"},
        {"base/GTMDIR.BBS", "1 ~E:\\BASE\n"},
        {"GTMDIR.BBS", "1 ~E:\\ROOT\n"}},
       "$G\\base",
       "$G\\base\\GTMDIR.BBS",
       "E:\\BASE"},
      {"nothing in the base directory: the second name in GTPATH",
       {{"GT.CNF", "BB=$G\\base\n"}, {"GTMDIR.BBS", "1 ~E:\\ROOT\n"}},
       "$G\\base",
       "$G\\GTMDir.BBS",
       "E:\\ROOT"},
      {"the last BB line wins, an empty one too",
       {{"GT.CNF", "BB=$G\\base\nBB=\n"},
        {"base/GTMDIR.BBS", "1 ~E:\\BASE\n"},
        {"GTMDIR.BBS", "1 ~E:\\ROOT\n"}},
       "",
       "$G\\GTMDIR.BBS",
       "E:\\ROOT"},
      {"a 200-character BB line keeps 150 characters",
       {{"GT.CNF", "BB=" + longValue + "\nNAME=x\n"}},
       longValue.substr(0, 147),
       "$G\\GTMDir.BBS",
       "C:\\GT\\MSGS"},
      {"a line whose only word starts with ~ is never taken",
       {{"GTMDIR.BBS", "~C:\\ONLY\n1 ~C:\\SECOND\n"}},
       "",
       "$G\\GTMDIR.BBS",
       "C:\\SECOND"},
      {"only the second word counts",
       {{"GTMDIR.BBS", "1 C:\\A ~C:\\THIRD\n  2   ~C:\\SPACED  x\n"}},
       "",
       "$G\\GTMDIR.BBS",
       "C:\\SPACED"},
      {"a bare ~ is the first match and gives an empty base",
       {{"GTMDIR.BBS", "1 ~\n2 ~C:\\LATER\n"}},
       "",
       "$G\\GTMDIR.BBS",
       ""},
      {"no ~ word leaves the base empty",
       {{"GTMDIR.BBS", "1 C:\\A\n2 D:\\B\n"}},
       "",
       "$G\\GTMDIR.BBS",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    ScopedEnv gtPath("GTPATH", tree.root());
    WriteHost(tree, c.files);
    const Settings s = LoadOrFail();
    // The cases are written before any tree exists, so the root can be put into the expected names
    // only here. The message base needs no expansion, since no case uses "$G" in it.
    EXPECT_EQ(s.hostBaseDir.str(), Expand(c.hostBaseDir, tree));
    EXPECT_EQ(s.messageDirFile, Expand(c.messageDirFile, tree));
    EXPECT_EQ(s.messageBase.str(), c.messageBase);
  }
}

TEST(LoadSettings, FindsFilesWrittenInAnotherLetterCase) {
  TempTree tree;
  ScopedEnv gtPath("GTPATH", tree.root());
  tree.Write("vantrel.cnf", Dos("VE=15\n"));
  tree.Write("schedule.bbs", Dos("NET 2\n"));
  tree.Write("gt.cnf", Dos("BB=" + tree.root() + "\\BASE\n"));
  // GT.CNF says BASE, the directory is called base and the file name mixes both cases, so every
  // part of the path has to be found regardless of case.
  tree.Write("base/GtMdIr.bbs", Dos("1 ~C:\\MSGS\n"));
  const Settings s = LoadOrFail();
  EXPECT_EQ(s.net.str(), "002");
  EXPECT_EQ(s.hostVersion, HostVersion::kGt15);
  // The setting keeps the names as the program built them, not as they are spelled on disk.
  EXPECT_EQ(s.messageDirFile, tree.root() + "\\BASE\\GTMDIR.BBS");
  EXPECT_EQ(s.messageBase.str(), "C:\\MSGS");
}

TEST(LoadSettings, ReadsTheHostThroughAMappedDrive) {
  TempTree tree;
  // With C: standing for the tree's root, C:\GT leads to the lower-case directory gt written
  // below.
  ScopedEnv drive("VANTREL_DRIVE_C", tree.root());
  ScopedEnv gtPath("GTPATH", "C:\\GT");
  tree.Write("gt/VANTREL.CNF", Dos("MD=E\n"));
  tree.Write("gt/SCHEDULE.BBS", Dos("NODE 40\n"));
  tree.Write("gt/GT.CNF", Dos("BB=C:\\GT\\BASE\n"));
  tree.Write("gt/base/GTMDIR.BBS", Dos("1 ~C:\\GT\\MSGS\n"));
  const Settings s = LoadOrFail();
  // The mapping is used to reach the files only; the settings keep the DOS paths, here and in the
  // message directory below.
  EXPECT_EQ(s.gtPath.str(), "C:\\GT");
  EXPECT_EQ(s.mailDrive.str(), "E");
  EXPECT_EQ(s.node.str(), "040");
  EXPECT_EQ(s.messageDirFile, "C:\\GT\\BASE\\GTMDIR.BBS");
  EXPECT_EQ(s.messageBase.str(), "C:\\GT\\MSGS");
}

TEST(LoadSettings, EndsOnTheErrorScreenForEachMissingPiece) {
  struct Case {
    const char* what;
    std::optional<std::string> gtPath;  // nullopt: not set; "$G": the root
    std::map<std::string, std::string> changed;
    std::set<std::string> omitted;
    std::string message;
  };
  // Nearly every case starts from the complete host and spoils one thing, so the message can be
  // traced to that one piece. An empty GTPATH is treated like one that is not set.
  const Case cases[] = {
      {"GTPATH not set", std::nullopt, {}, {}, "Please define GTPATH and re-run Vantrel"},
      {"GTPATH empty", "", {}, {}, "Please define GTPATH and re-run Vantrel"},
      {"no VANTREL.CNF", "$G", {}, {"VANTREL.CNF"}, "Please run \"Vantrel setup\""},
      {"GTPATH names no directory",
       "$G\\MISSING",
       {},
       {},
       "GTPATH directory $G\\MISSING does not exist"},
      {"GTPATH names a file", "$G\\GT.CNF", {}, {}, "GTPATH directory $G\\GT.CNF does not exist"},
      {"GTPATH of 151 characters",
       "$G\\" + std::string(150, 'x'),
       {},
       {},
       "GTPATH is longer than 150 characters"},
      {"no GT.CNF", "$G", {}, {"GT.CNF"}, "$G\\GT.CNF does not exist"},
      {"no GTMDIR.BBS", "$G", {}, {"GTMDIR.BBS"}, "Sorry! I cannot find GTMDIR.BBS"},
      {"GTPATH on a drive that is not mapped",
       "Q:\\GT",
       {},
       {},
       "Drive Q: is not mapped: set VANTREL_DRIVE_Q"},
      {"BB line on a drive that is not mapped",
       "$G",
       {{"GT.CNF", "BB=Q:\\GT\n"}},
       {},
       "Drive Q: is not mapped: set VANTREL_DRIVE_Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // testing::kRealDrives: no unmapped drive on Windows.
    if (testing::kOnWindows && std::string_view(c.message).starts_with("Drive ")) continue;
    TempTree tree;
    // Makes sure that Q: is unmapped even if the tester's environment maps it.
    ScopedEnv unmapped("VANTREL_DRIVE_Q", std::nullopt);
    // An absent value removes the variable, which is a different case from setting it to an empty
    // string.
    ScopedEnv gtPath("GTPATH", c.gtPath ? std::optional(Expand(*c.gtPath, tree)) : std::nullopt);
    WriteHost(tree, c.changed, c.omitted);
    // Taken before the load and compared after it, so that an early end which wrote, changed or
    // removed something fails the test.
    const auto before = Snapshot(tree);
    Settings settings;
    const std::optional<ProgramEnd> end = EndOf([&] { LoadSettings(settings); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_EQ(end->line, Expand(c.message, tree));
    EXPECT_EQ(Snapshot(tree), before);
  }
}

TEST(LoadSettings, EndsWithARuntimeErrorWhenScheduleBbsIsMissing) {
  TempTree tree;
  ScopedEnv gtPath("GTPATH", tree.root());
  WriteHost(tree, {}, {"SCHEDULE.BBS"});
  Settings settings;
  const std::optional<ProgramEnd> end = EndOf([&] { LoadSettings(settings); });
  ASSERT_TRUE(end.has_value());
  // A missing schedule ends differently from a missing GT.CNF or GTMDIR.BBS: as a runtime error
  // whose exit code is the error number, not as a fatal message with exit code 1.
  EXPECT_EQ(end->kind, EndKind::kRuntimeError);
  EXPECT_EQ(end->exitCode, kFileNotFound);
}

TEST(LoadSettings, EndsWithARuntimeErrorWhenVantrelCnfIsThereButUnreadable) {
  TempTree tree;
  ScopedEnv gtPath("GTPATH", tree.root());
  // Left out first so that a directory of the same name can take its place. The search then finds
  // the name, and the failure comes from reading it instead of from the check for a missing file.
  WriteHost(tree, {}, {"VANTREL.CNF"});
  tree.MakeDirectory("VANTREL.CNF");  // found by the search, but no file to read
  Settings settings;
  const std::optional<ProgramEnd> end = EndOf([&] { LoadSettings(settings); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kRuntimeError);
  EXPECT_NE(end->exitCode, 0);
}

TEST(LoadSettings, UsesTheNamesBuiltFromAGtpathOf150CharactersWhole) {
  // "\\." components make a long name of the tree's own directory.
  TempTree tree;
  std::string gtPath = tree.root();
  while (gtPath.size() + 2 <= 150) gtPath += "\\.";
  // Pairs of characters can leave one place free: a root of 21 characters grows to 149, and one
  // more backslash makes 150. An even length needs none.
  gtPath.append(150 - gtPath.size(), '\\');
  ASSERT_EQ(gtPath.size(), 150u);
  ScopedEnv env("GTPATH", gtPath);
  WriteHost(tree);
  Settings settings = LoadOrFail();
  // LoadSettings does not cover the echo list path; this separate call has to come after it, once
  // gtPath is filled.
  SetEchoListPath(settings);
  EXPECT_EQ(settings.gtPath.str(), gtPath);
  // The name adds 11 characters to the 150 and the echo list's adds 13, so these two settings have
  // to hold up to 163 characters and must not share the limit of GTPATH.
  EXPECT_EQ(settings.messageDirFile, gtPath + "\\GTMDIR.BBS");
  EXPECT_EQ(settings.echoListPath, gtPath + "\\ECHOLIST.BBS");
  EXPECT_EQ(settings.messageBase.str(), "C:\\GT\\MSGS");
}

TEST(LoadSettings, LooksForGtmdirBbsUnderTheLongestBaseDirectoryWhole) {
  // A line of 150 bytes holds "BB=" and 147 more.
  TempTree tree;
  // The root, one slash and 146 less the root's length make 147 in all, the most that still fits
  // behind "BB=".
  const std::string base = tree.root() + "/" + std::string(146 - tree.root().size(), 'b');
  ASSERT_EQ(base.size(), 147u);
  ScopedEnv env("GTPATH", tree.root());
  // The GTMDIR.BBS in GTPATH is a decoy. If the base directory's name were cut anywhere, the
  // search would fall back to this file and the message base would come out as C:\NOT\THIS.
  WriteHost(tree, {{"GT.CNF", "BB=" + base + "\n"}, {"GTMDIR.BBS", "1 ~C:\\NOT\\THIS\n"}});
  // Write takes names relative to the tree, so the root and the slash after it are cut off again.
  tree.Write(base.substr(tree.root().size() + 1) + "/GTMDIR.BBS", Dos("1 ~C:\\BASE\n"));
  const Settings settings = LoadOrFail();
  EXPECT_EQ(settings.messageDirFile, base + "\\GTMDIR.BBS");
  EXPECT_EQ(settings.messageBase.str(), "C:\\BASE");
}

}  // namespace
}  // namespace vantrel
