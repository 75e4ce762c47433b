// Whole runs on hostile host trees: garbage in each of the host's files,
// directories where files belong, a short control file, missing message
// files and odd bytes in names. Each run must end clearly (its exact closing
// line and exit code) and leave every message file and MESSAGE.CTL as it was,
// or, where the run is a normal one, as a run on an equivalent sound tree
// leaves them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

using namespace std::literals;

using Change = void (*)(const TempTree&);

struct HostileCase {
  const char* name;
  Change spoil;
  int exitCode;
  std::string_view error;  // standard error, exact
  // For a run that ends normally: the sound change that gives the same
  // message base; nullptr when nothing may be written.
  Change sameAs = nullptr;
  const char* gtPath = kGtPath;
};

void Directory(const TempTree& tree, const char* relative) {
  fs::remove(tree.Path(relative));
  tree.MakeDirectory(relative);
}

const HostileCase kCases[] = {
    // Garbage in the host's files.
    {"garbage VANTREL.CNF",
     [](const TempTree& t) { t.Write("c/GT/VANTREL.CNF", Garbage(8192, 1)); }, 1,
     "Error: No mail drive in VANTREL.CNF: please run Vantrel setup\n"},
    {"garbage SCHEDULE.BBS",
     [](const TempTree& t) { t.Write("c/GT/SCHEDULE.BBS", Garbage(8192, 2)); }, 0, "",
     [](const TempTree& t) { t.Write("c/GT/SCHEDULE.BBS", ""); }},
    {"garbage GT.CNF", [](const TempTree& t) { t.Write("c/GT/GT.CNF", Garbage(8192, 3)); }, 0, "",
     [](const TempTree& t) { t.Write("c/GT/GT.CNF", ""); }},
    {"garbage GTMDIR.BBS", [](const TempTree& t) { t.Write("c/GT/GTMDIR.BBS", Garbage(8192, 4)); },
     1, "Error: You don't appear to have a MESSAGE.CTL in \n"},
    {"garbage ECHOLIST.BBS",
     [](const TempTree& t) { t.Write("c/GT/ECHOLIST.BBS", Garbage(8192, 5)); }, 0, "",
     [](const TempTree& t) { t.Write("c/GT/ECHOLIST.BBS", ""); }},
    {"garbage routing file",
     [](const TempTree& t) { t.Write("c/GT/ROUTING.BBS", Garbage(8192, 6)); }, 0, "",
     [](const TempTree& t) { t.Write("c/GT/ROUTING.BBS", ""); }},
    {"garbage MESSAGE.CTL",
     [](const TempTree& t) { t.Write("c/MSGS/MESSAGE.CTL", Garbage(128 * 40, 7)); }, 0, ""},
    {"garbage report message file",
     [](const TempTree& t) { t.Write("c/MSGS/GTMSGS/00001.MSG", Garbage(8192, 8)); }, 0,
     "Left unchanged: 00001.MSG, message 1 (no conference table)\n"},
    {"garbage GT16 message file",
     [](const TempTree& t) {
       t.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=M\nVE=16\n"));
       t.Write("c/MSGS/GTMSGS/00001.MES", Garbage(8192, 9));
     },
     0, "Left unchanged: 00001.MES, message 1 (no section 0)\n"},

    // A directory where a file belongs.
    {"VANTREL.CNF a directory", [](const TempTree& t) { Directory(t, "c/GT/VANTREL.CNF"); }, 5,
     "Runtime error 5: cannot open C:\\GT\\VANTREL.CNF (Is a directory)\n"},
    {"SCHEDULE.BBS a directory", [](const TempTree& t) { Directory(t, "c/GT/SCHEDULE.BBS"); }, 5,
     "Runtime error 5: cannot open C:\\GT\\SCHEDULE.BBS (Is a directory)\n"},
    {"GT.CNF a directory", [](const TempTree& t) { Directory(t, "c/GT/GT.CNF"); }, 1,
     "Error: C:\\GT\\GT.CNF does not exist\n"},
    {"GTMDIR.BBS a directory", [](const TempTree& t) { Directory(t, "c/GT/GTMDIR.BBS"); }, 1,
     "Error: Sorry! I cannot find GTMDIR.BBS\n"},
    {"ECHOLIST.BBS a directory", [](const TempTree& t) { Directory(t, "c/GT/ECHOLIST.BBS"); }, 5,
     "Runtime error 5: cannot open C:\\GT\\ECHOLIST.BBS (Is a directory)\n"},
    {"routing file a directory", [](const TempTree& t) { Directory(t, "c/GT/ROUTING.BBS"); }, 1,
     "Error: C:\\GT\\ROUTING.BBS does not exist!\n"},
    {"VANTREL.TXT a directory", [](const TempTree& t) { Directory(t, "c/GT/VANTREL.TXT"); }, 5,
     "Runtime error 5: cannot open C:\\GT\\VANTREL.TXT (Is a directory)\n"},
    {"MESSAGE.CTL a directory", [](const TempTree& t) { Directory(t, "c/MSGS/MESSAGE.CTL"); }, 1,
     "Error: You don't appear to have a MESSAGE.CTL in C:\\MSGS\n"},
    {"message file a directory", [](const TempTree& t) { Directory(t, "c/MSGS/GTMSGS/00001.MSG"); },
     1, "Error: The message file 00001.MSG does not exist!\n"},
    // Nothing is written in the current directory (the tree's root), so
    // whatever stands there under the names of the old work files stays.
    {"work file name taken by a directory", [](const TempTree& t) { t.MakeDirectory("WORK.MSG"); },
     0, "", [](const TempTree&) {}},
    {"final file name taken by a directory",
     [](const TempTree& t) { t.MakeDirectory("Final.MSG"); }, 0, "", [](const TempTree&) {}},
    {"MAILIN a file",
     [](const TempTree& t) {
       fs::remove_all(t.Path("m/MAILIN"));
       t.Write("m/MAILIN", "not a directory");
     },
     1, "Error: No MAILIN directory on drive M:\n"},

    // The control file and the message numbers.
    {"MESSAGE.CTL of 300 bytes",
     [](const TempTree& t) {
       t.Write("c/MSGS/MESSAGE.CTL",
               PlainRecord(2) + PlainRecord(3) + ReportRecord(1).substr(0, 44));
     },
     0, "MESSAGE.CTL ends in a partial record of 44 bytes, left as it is\n"},
    {"empty MESSAGE.CTL", [](const TempTree& t) { t.Write("c/MSGS/MESSAGE.CTL", ""); }, 0, ""},
    // A missing message file leaves its report for the next run (a run that
    // goes on past one: missing_message_test.cpp).
    {"report whose message file is missing",
     [](const TempTree& t) { t.Write("c/MSGS/MESSAGE.CTL", ReportRecord(7)); }, 1,
     "Left unchanged: 00007.MSG, message 7 (message file missing in C:\\MSGS\\GTMSGS)\n"
     "Error: The message file 00007.MSG does not exist!\n"},
    {"report number above 32767",
     [](const TempTree& t) { t.Write("c/MSGS/MESSAGE.CTL", ReportRecord(40000)); }, 1,
     "Left unchanged: 40000.MSG, message 40000 (message file missing in C:\\MSGS\\GTMSGS)\n"
     "Error: The message file 40000.MSG does not exist!\n"},

    // Odd bytes in names.
    {"GTPATH with a blank", [](const TempTree& t) { fs::rename(t.Path("c/GT"), t.Path("c/G T")); },
     0, "", [](const TempTree&) {}, "C:\\G T"},
    {"routing file named with .. and /",
     [](const TempTree& t) {
       fs::rename(t.Path("c/GT/ROUTING.BBS"), t.Path("c/ROUTE.BBS"));
       t.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=../ROUTE.BBS\nMD=M\nVE=15\n"));
     },
     0, "", [](const TempTree&) {}},
    {"routing file named with bytes above 127",
     [](const TempTree& t) {
       fs::rename(t.Path("c/GT/ROUTING.BBS"),
                  testing::FileSystemPath(t.Path("c/GT/R\xC9UTE\xFF.BBS")));
       t.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=R\xC9UTE\xFF.BBS\nMD=M\nVE=15\n"));
     },
     0, "", [](const TempTree&) {}},
    {"routing file name with a NUL byte",
     [](const TempTree& t) {
       t.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUT\0NG.BBS\nMD=M\nVE=15\n"s));
     },
     1, "Error: C:\\GT\\ROUT\\x00NG.BBS does not exist!\n"sv},
    {"message base with ..",
     [](const TempTree& t) { t.Write("c/GT/GTMDIR.BBS", Dos("1 ~C:\\GT\\..\\MSGS\n")); }, 0, "",
     [](const TempTree&) {}},
    {"message base with a NUL byte",
     [](const TempTree& t) { t.Write("c/GT/GTMDIR.BBS", Dos("1 ~C:\\MS\0GS\n"s)); }, 1,
     "Error: You don't appear to have a MESSAGE.CTL in C:\\MS\\x00GS\n"sv},
    {"mail drive not mapped",
     [](const TempTree& t) {
       t.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=Q\nVE=15\n"));
     },
     1, "Error: Drive Q: is not mapped: set VANTREL_DRIVE_Q\n"},
    {"mail drive a NUL byte",
     [](const TempTree& t) {
       t.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=\0\nVE=15\n"s));
     },
     1, "Error: No MAILIN directory on drive \\x00:\n"sv},
};

TEST(BadInput, SoundHostIsRewritten) {
  TempTree tree;
  WriteHost(tree);
  const Snapshot before = Take(tree);
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(run.error, "");
  EXPECT_NE(tree.Read("c/MSGS/GTMSGS/00001.MSG"), before.at("c/MSGS/GTMSGS/00001.MSG").bytes);
  EXPECT_EQ(tree.Read("c/MSGS/MESSAGE.CTL").substr(128 + 65, 21), "ECHOMAIL REPORT (NT)\0"s);
  // Nothing else is new but the run's folder of kept originals: the old
  // message file and the journal.
  std::vector<std::string> added;
  for (const auto& [path, entry] : Take(tree)) {
    if (!before.contains(path)) added.push_back(path);
  }
  ASSERT_EQ(added.size(), 4u);
  EXPECT_EQ(added[0], "c/MSGS/VANTREL.OLD");
  EXPECT_TRUE(added[1].starts_with("c/MSGS/VANTREL.OLD/000001-")) << added[1];
  EXPECT_EQ(added[2], added[1] + "/000001-00001.MSG");
  EXPECT_EQ(tree.Read(added[2]), before.at("c/MSGS/GTMSGS/00001.MSG").bytes);
  EXPECT_EQ(added[3], added[1] + "/JOURNAL.TXT");
}

TEST(BadInput, EveryHostileTreeEndsClearlyAndDamagesNothing) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // testing::kRealDrives: no unmapped drive on Windows.
    if (testing::kOnWindows &&
        std::string_view(c.error).find("is not mapped") != std::string_view::npos) {
      continue;
    }
    Snapshot expectedBase;
    if (c.sameAs != nullptr) {
      TempTree sound;
      WriteHost(sound);
      c.sameAs(sound);
      const RunResult run = RunOn(sound, kGtPath);
      ASSERT_EQ(run.exitCode, 0) << run.error;
      expectedBase = MessageBase(Take(sound));
    }

    TempTree tree;
    WriteHost(tree);
    c.spoil(tree);
    const Snapshot before = Take(tree);
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = RunOn(tree, c.gtPath);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(run.output, "");
    const Snapshot after = Take(tree);
    if (c.sameAs == nullptr) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(MessageBase(after), expectedBase);
      Snapshot rest = after;
      std::erase_if(rest, [](const auto& item) { return item.first.starts_with("c/MSGS"); });
      Snapshot restBefore = before;
      std::erase_if(restBefore, [](const auto& item) { return item.first.starts_with("c/MSGS"); });
      EXPECT_EQ(rest, restBefore);
    }
  }
}

}  // namespace
}  // namespace vantrel::hostile
