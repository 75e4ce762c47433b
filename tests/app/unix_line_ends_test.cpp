// The host's text files saved by a Unix editor (LF line ends) or an old Mac
// one (CR): a whole run reads them as it reads the DOS originals and leaves
// the same message base; the message files themselves keep being read with
// the DOS rules, so an LF inside a message line stays part of that line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/app/hostile_host.h"

namespace vantrel::hostile {
namespace {

// Every text file of the host that Vantrel reads apart from the messages.
constexpr const char* kHostTextFiles[] = {
    "c/GT/VANTREL.CNF",  "c/GT/SCHEDULE.BBS", "c/GT/GT.CNF",      "c/GT/GTMDIR.BBS",
    "c/GT/ECHOLIST.BBS", "c/GT/ROUTING.BBS",  "c/GT/VANTREL.TXT",
};

std::string WithLineEnds(std::string_view dosText, std::string_view lineEnd) {
  std::string out;
  for (std::size_t i = 0; i < dosText.size(); ++i) {
    if (dosText.substr(i, 2) == "\r\n") {
      out += lineEnd;
      ++i;
    } else {
      out += dosText[i];
    }
  }
  return out;
}

void WriteHostWithHeader(const TempTree& tree) {
  WriteHost(tree);
  tree.Write("c/GT/VANTREL.TXT", Dos("Sysop's header\n\x1A"));
}

TEST(UnixLineEnds, HostFilesWithLfOrCrAloneGiveTheSameRewrite) {
  TempTree dos;
  WriteHostWithHeader(dos);
  const RunResult dosRun = RunOn(dos, kGtPath);
  ASSERT_EQ(dosRun.exitCode, 0) << dosRun.error;
  const Snapshot expected = MessageBase(Take(dos));
  ASSERT_NE(expected.at("c/MSGS/GTMSGS/00001.MSG").bytes, Dos(kReport));

  for (const std::string_view lineEnd : {"\n", "\r"}) {
    SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR");
    TempTree tree;
    WriteHostWithHeader(tree);
    for (const char* name : kHostTextFiles)
      tree.Write(name, WithLineEnds(tree.Read(name), lineEnd));
    const RunResult run = RunOn(tree, kGtPath);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(MessageBase(Take(tree)), expected);
  }
}

TEST(UnixLineEnds, AnLfInsideAMessageLineStaysPartOfIt) {
  // The report's closing line with an LF in it: it no longer reads as the
  // closing line, so the report has none and is left as it was.
  std::string report = Dos(kReport);
  const std::string closing = "Conferences listed: 4\r\n";
  report.replace(report.find(closing), closing.size(), "Conferences\nlisted: 4\r\n");
  TempTree tree;
  WriteHost(tree);
  tree.Write("c/MSGS/GTMSGS/00001.MSG", report);
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.error.find("Left unchanged"), std::string::npos) << run.error;
  EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/00001.MSG"), report);
}

}  // namespace
}  // namespace vantrel::hostile
