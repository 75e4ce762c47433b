// `vantrel --undo` after the host changed a GT16 file that holds three
// rewritten reports: each report's own section put back, every other byte
// of the file as the host left it (a message appended, another message
// changed), a report whose own section changed left with its line; a stop
// at any file operation of the undo finished by undoing again; a ".partial"
// run finished once the sysop mends the section; a journal of the first
// form, without the sections, still undone as it was; and the dry undo,
// which says all this and writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/fault_injection.h"
#include "tests/app/hostile_host.h"

namespace vantrel::hostile {
namespace {

const char* const kMessageFile = "c/MSGS/GTMSGS/00001.MES";

// Sections 0 to 4 of 00001.MES: reports (messages 1, 3 and 5) and plain
// messages (2 and 4) in turn.
std::vector<std::string> OldSections() {
  return {Dos(std::string("\x18SOM0 one\n") + kReport), Dos("\x18SOM1\nPlain message two\n"),
          Dos(std::string("\x18SOM2\n") + kReport), Dos("\x18SOM3\nPlain message four\n"),
          Dos(std::string("\x18SOM4 five\n") + kReport)};
}

std::string Joined(const std::vector<std::string>& sections) {
  std::string file;
  for (const std::string& section : sections) file += section;
  return file;
}

// A file's sections: each from a line that begins with Ctrl-X SOM.
std::vector<std::string> SectionsOf(const std::string& file) {
  std::vector<std::string> sections;
  std::size_t start = 0;
  for (std::size_t at = file.find("\r\n\x18SOM"); at != std::string::npos;
       at = file.find("\r\n\x18SOM", at + 1)) {
    sections.push_back(file.substr(start, at + 2 - start));
    start = at + 2;
  }
  sections.push_back(file.substr(start));
  return sections;
}

void WriteThreeReportHost(const TempTree& tree) {
  WriteHost(tree);
  fs::remove(tree.Path("c/MSGS/GTMSGS/00001.MSG"));
  fs::remove(tree.Path("c/MSGS/GTMSGS/00002.MSG"));
  tree.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=M\nVE=16\n"));
  tree.Write("c/MSGS/MESSAGE.CTL",
             ReportRecord(1) + PlainRecord(2) + ReportRecord(3) + PlainRecord(4) + ReportRecord(5));
  tree.Write(kMessageFile, Joined(OldSections()));
}

// The host tree after a run that rewrote the three reports.
struct AfterRun {
  AfterRun() {
    WriteThreeReportHost(tree);
    oldControl = tree.Read("c/MSGS/MESSAGE.CTL");
    const RunResult run = RunOn(tree, kGtPath);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    rewritten = SectionsOf(tree.Read(kMessageFile));
    EXPECT_EQ(rewritten.size(), 5u);
    EXPECT_NE(rewritten[2], OldSections()[2]);
  }
  TempTree tree;
  std::string oldControl;
  std::vector<std::string> rewritten;  // the file's sections after the run
};

TEST(SectionUndo, PutsBackEachReportsSectionInAFileTheHostChanged) {
  struct Case {
    const char* change;
    // The rewritten file's sections as the host changes them.
    void (*apply)(std::vector<std::string>&);
    // The old sections as the undo should end them, and its lines.
    void (*expect)(std::vector<std::string>&);
    std::vector<int> changedRecords;  // records that stay marked
    std::string error;
    std::string output;
  };
  const Case cases[] = {
      {"a message appended",
       [](std::vector<std::string>& s) { s.push_back(Dos("\x18SOM5\nNew netmail\n")); },
       [](std::vector<std::string>& s) { s.push_back(Dos("\x18SOM5\nNew netmail\n")); },
       {},
       "",
       "Undid 00001.MES, message 5\nUndid 00001.MES, message 3\nUndid 00001.MES, message 1\n"
       "3 reports undone, 0 not undone\n"},
      {"another message changed",
       [](std::vector<std::string>& s) { s[3] = Dos("\x18SOM3\nPlain message 4, edited\n"); },
       [](std::vector<std::string>& s) { s[3] = Dos("\x18SOM3\nPlain message 4, edited\n"); },
       {},
       "",
       "Undid 00001.MES, message 5\nUndid 00001.MES, message 3\nUndid 00001.MES, message 1\n"
       "3 reports undone, 0 not undone\n"},
      {"the report's own section changed",
       [](std::vector<std::string>& s) { s[2] += Dos("A line the sysop added\n"); },
       [](std::vector<std::string>&) {},
       {2},
       "Not undone: 00001.MES, message 3 (changed since)\n",
       "Undid 00001.MES, message 5\nUndid 00001.MES, message 1\n"
       "2 reports undone, 1 not undone\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    AfterRun run;
    std::vector<std::string> changed = run.rewritten;
    c.apply(changed);
    run.tree.Write(kMessageFile, Joined(changed));
    const std::string markedControl = run.tree.Read("c/MSGS/MESSAGE.CTL");

    const RunResult undo = RunOn(run.tree, kGtPath, {"--undo", "-v"});
    EXPECT_EQ(undo.error, c.error);
    EXPECT_EQ(undo.output, c.output);
    EXPECT_EQ(undo.exitCode, c.error.empty() ? 0 : 1);
    std::vector<std::string> expected = OldSections();
    c.expect(expected);
    std::string control = run.oldControl;
    for (const int record : c.changedRecords) {
      expected[record] = changed[record];
      control.replace(record * kRecordSize, kRecordSize,
                      markedControl.substr(record * kRecordSize, kRecordSize));
    }
    EXPECT_EQ(SectionsOf(run.tree.Read(kMessageFile)), expected);
    EXPECT_EQ(run.tree.Read("c/MSGS/MESSAGE.CTL"), control);
    const std::vector<std::string> runs = KeptRuns(run.tree);
    if (c.error.empty()) {
      EXPECT_TRUE(runs.empty());
    } else {
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_TRUE(runs[0].ends_with(".partial")) << runs[0];
    }
  }
}

// Writes a snapshot's entries into an empty tree.
void Restore(const Snapshot& snapshot, const TempTree& tree) {
  for (const auto& [path, entry] : snapshot) {
    if (entry.directory) {
      tree.MakeDirectory(path);
    } else {
      tree.Write(path, entry.bytes);
    }
  }
}

TEST(SectionUndo, AStopAtAnyFileOperationIsFinishedByUndoingAgain) {
  AfterRun run;
  run.tree.Write(kMessageFile, run.tree.Read(kMessageFile) + Dos("\x18SOM5\nNew netmail\n"));
  const Snapshot changed = Take(run.tree);
  std::vector<std::string> expected = OldSections();
  expected.push_back(Dos("\x18SOM5\nNew netmail\n"));
  ResetFileOperationCount();
  ASSERT_EQ(RunOn(run.tree, kGtPath, {"--undo"}).exitCode, 0);
  const std::int64_t operations = FileOperationCount();
  ASSERT_GT(operations, 20);
  for (std::int64_t failing = 1; failing <= operations; ++failing) {
    SCOPED_TRACE("operation " + std::to_string(failing));
    TempTree tree;
    Restore(changed, tree);
    ResetFileOperationCount();
    FailFileOperationForTesting(failing);
    const RunResult stopped = RunOn(tree, kGtPath, {"--undo"});
    FailFileOperationForTesting(0);
    EXPECT_NE(stopped.exitCode, 0);
    // A stop after the last report leaves nothing to undo.
    const RunResult again = RunOn(tree, kGtPath, {"--undo"});
    EXPECT_TRUE(again.exitCode == 0 || again.error == "Nothing to undo\n")
        << stopped.error << again.error;
    EXPECT_EQ(SectionsOf(tree.Read(kMessageFile)), expected);
    EXPECT_EQ(tree.Read("c/MSGS/MESSAGE.CTL"), run.oldControl);
    EXPECT_TRUE(KeptRuns(tree).empty());
  }
}

// The run's journal written back in the first form: its old header, seven
// fields a line.
void WriteFirstFormJournal(const TempTree& tree) {
  const std::vector<std::string> runs = KeptRuns(tree);
  ASSERT_EQ(runs.size(), 1u);
  const std::string path = "c/MSGS/VANTREL.OLD/" + runs[0] + "/JOURNAL.TXT";
  const std::string journal = tree.Read(path);
  std::string firstForm = "VANTREL UNDO JOURNAL 1\r\n";
  for (std::size_t at = journal.find("\r\n") + 2; at < journal.size();) {
    const std::size_t end = journal.find("\r\n", at);
    std::size_t cut = at;
    for (int field = 0; field < 7; ++field) cut = journal.find(' ', cut) + 1;
    ASSERT_LT(cut, end);
    firstForm += journal.substr(at, cut - 1 - at) + "\r\n";
    at = end + 2;
  }
  tree.Write(path, firstForm);
}

TEST(SectionUndo, AJournalOfTheFirstFormIsUndoneAsItWas) {
  {
    AfterRun run;
    WriteFirstFormJournal(run.tree);
    const RunResult undo = RunOn(run.tree, kGtPath, {"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.error;
    EXPECT_EQ(run.tree.Read(kMessageFile), Joined(OldSections()));
    EXPECT_EQ(run.tree.Read("c/MSGS/MESSAGE.CTL"), run.oldControl);
  }
  // Without the sections a changed file cannot be undone.
  AfterRun run;
  WriteFirstFormJournal(run.tree);
  const std::string changed = run.tree.Read(kMessageFile) + Dos("\x18SOM5\nNew netmail\n");
  run.tree.Write(kMessageFile, changed);
  const RunResult undo = RunOn(run.tree, kGtPath, {"--undo"});
  EXPECT_EQ(undo.exitCode, 1);
  EXPECT_EQ(undo.error,
            "Not undone: 00001.MES, message 5 (changed since)\n"
            "Not undone: 00001.MES, message 3 (changed since)\n"
            "Not undone: 00001.MES, message 1 (changed since)\n");
  EXPECT_EQ(run.tree.Read(kMessageFile), changed);
}

TEST(SectionUndo, APartialRunIsFinishedOnceTheSectionIsMended) {
  AfterRun run;
  std::vector<std::string> changed = run.rewritten;
  changed[2] += Dos("A line the sysop added\n");
  run.tree.Write(kMessageFile, Joined(changed));
  ASSERT_EQ(RunOn(run.tree, kGtPath, {"--undo"}).exitCode, 1);
  const std::vector<std::string> partial = KeptRuns(run.tree);
  ASSERT_EQ(partial.size(), 1u);

  // Retried while the section is still changed: nothing more, and the
  // folder stays.
  const RunResult retried = RunOn(run.tree, kGtPath, {"--undo"});
  EXPECT_EQ(retried.exitCode, 1);
  EXPECT_EQ(retried.error, "Nothing more to undo in " + partial[0] + "\nNothing to undo\n");
  EXPECT_EQ(KeptRuns(run.tree), partial);

  // The sysop takes the added line out: the retry gives the report back and
  // the folder goes.
  std::vector<std::string> mended = SectionsOf(run.tree.Read(kMessageFile));
  mended[2] = run.rewritten[2];
  run.tree.Write(kMessageFile, Joined(mended));
  const RunResult finished = RunOn(run.tree, kGtPath, {"--undo", "-v"});
  EXPECT_EQ(finished.exitCode, 0) << finished.error;
  EXPECT_EQ(finished.error, "");
  EXPECT_EQ(finished.output, "Undid 00001.MES, message 3\n1 report undone, 0 not undone\n");
  EXPECT_EQ(run.tree.Read(kMessageFile), Joined(OldSections()));
  EXPECT_EQ(run.tree.Read("c/MSGS/MESSAGE.CTL"), run.oldControl);
  EXPECT_TRUE(KeptRuns(run.tree).empty());
}

// A report's text as a dry run shows it: its title, then its lines with LF
// ends, the marker's Ctrl-X as \x18.
std::string Shown(const std::string& title, std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  for (std::size_t at; (at = text.find('\x18')) != std::string::npos;) text.replace(at, 1, "\\x18");
  return "==> " + title + " <==\n" + text;
}

TEST(DryUndo, SaysWhatAnUndoWouldDoAndWritesNothing) {
  struct Case {
    const char* change;
    std::vector<std::string> arguments;
    bool changeOwnSection;
    std::string output;
    std::string error;
  };
  const std::vector<std::string> old = OldSections();
  const Case cases[] = {
      {"unchanged",
       {"--undo", "-n"},
       false,
       "Would undo 00001.MES, message 5\nWould undo 00001.MES, message 3\n"
       "Would undo 00001.MES, message 1\n",
       ""},
      {"unchanged, verbose",
       {"-v", "--undo", "--dry-run"},
       false,
       Shown("00001.MES, message 5", old[4]) + "Would undo 00001.MES, message 5\n" +
           Shown("00001.MES, message 3", old[2]) + "Would undo 00001.MES, message 3\n" +
           Shown("00001.MES, message 1", old[0]) + "Would undo 00001.MES, message 1\n" +
           "3 reports would be undone, 0 not\n",
       ""},
      {"a message appended, message 3's section changed",
       {"--undo", "-n", "-v"},
       true,
       Shown("00001.MES, message 5", old[4]) + "Would put back message 5's section in 00001.MES\n" +
           Shown("00001.MES, message 1", old[0]) +
           "Would put back message 1's section in 00001.MES\n" +
           "2 reports would be undone, 1 not\n",
       "Would not undo 00001.MES, message 3 (changed since)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    AfterRun run;
    if (c.changeOwnSection) {
      std::vector<std::string> changed = run.rewritten;
      changed[2] += Dos("A line the sysop added\n");
      changed.push_back(Dos("\x18SOM5\nNew netmail\n"));
      run.tree.Write(kMessageFile, Joined(changed));
    }
    const Snapshot before = Take(run.tree);
    // Beside a dry run, under the shared lock (on Windows the lock is a
    // file of its own, which the snapshot below must not meet).
    const RunResult dry = [&] {
      HeldLock other(run.tree.Path("c/MSGS/MESSAGE.CTL"), RunLockMode::kShared);
      return RunOn(run.tree, kGtPath, c.arguments);
    }();
    EXPECT_EQ(dry.output, c.output);
    EXPECT_EQ(dry.error, c.error);
    EXPECT_EQ(dry.exitCode, c.error.empty() ? 0 : 1);
    EXPECT_EQ(Take(run.tree), before);
  }
}

}  // namespace
}  // namespace vantrel::hostile
