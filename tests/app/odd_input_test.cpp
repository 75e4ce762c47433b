// Whole runs on host trees with odd content that must still be rewritten
// exactly: tags holding separators, a NUL byte and bytes above 127, a
// message file of 50 MB, message files with unusual permission bits, and
// the temporary file a killed run leaves beside a message file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

using namespace std::literals;

// A conference line as the host writes it, filled to 51 columns.
std::string Conference(std::string_view tag, std::string_view description) {
  // Eight blanks, the tag, eight blanks: a seven-character tag puts the description at column 24.
  // The resize also cuts, so a description of more than 28 characters would lose its end.
  std::string line = "        " + std::string(tag) + "        " + std::string(description);
  line.resize(51, ' ');
  return line;
}

constexpr const char* kHeadings =
    "Conferences Available at 123/045:\n"
    "\n"
    "                                                                      Day\n"
    " Status Echo ID        Description                     Source   Last  Old\n"
    " ====== =======        ===========                     =======  ====  ===\n"
    "\n";

TEST(BadInput, TagsWithSeparatorsNulAndHighBytesStayInsideMailinAndReachTheReport) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoWildCardNames);
  const std::string backslash = "E\\..\\..", slash = "E/../..", blank = "EAB CDE";
  // The length 7 is needed: without it the string would end at the NUL, as "EN". The next literal
  // is split because \x80 would otherwise take the letters ABC as further hex digits.
  const std::string nul("EN\0ULXY", 7),
      high =
          "E\xE9\xFC\x80"
          "ABC",
      dots = "E.....X";
  TempTree tree;
  WriteHost(tree);
  // The tag with the blank gets no routing line, so its line in the expected report ends without a
  // source.
  tree.Write("c/GT/ROUTING.BBS", Dos("ROUTING INSTRUCTIONS\n x " + backslash + " y 003/004\n x " +
                                     slash + " y 003/004\n x " + nul + " y 003/004\n x " + high +
                                     " y 003/004\n x " + dots + " y 003/004\nEND\n"));
  tree.Write("c/GT/ECHOLIST.BBS", Dos(blank + "  Listed blank tag\n" + nul + "  Listed NUL tag\n" +
                                      high + "  Listed high tag\n"));
  // A mail file is named F, day stamp, the tag's last three characters, a dot and its first three;
  // the fourth is left out. So this one belongs to the high tag and the next, F2993..X.E.., to
  // E.....X.
  tree.Write("m/MAILIN/F2990ABC.E\xE9\xFC", "");
  tree.Write("m/MAILIN/F2993..X.E..", "");
  // What a search that let "\" or "/" through would find instead.
  tree.Write(
      "m/MAILIN/F????"
      "/...E/F2001ABC.XYZ",
      "");
  // This name fits the dots tag too, but lies one level above MAILIN; the report must show 2993,
  // from the file inside.
  tree.Write("m/F2002..X.E..", "");
  tree.Write("c/MSGS/GTMSGS/00001.MSG",
             Dos("By: NETMAIL SYSTEM\n"
                 "AREAFIX ECHOMAIL REPORT for 001/002.\n"
                 "Conferences available at 123/045 for 001/002:\n"
                 " Status Echo ID        Description\n" +
                 Conference(backslash, "Backslash dots") + "\n" + Conference(slash, "Slash dots") +
                 "\n" + Conference(blank, "Blank inside") + "\n" + Conference(nul, "NUL inside") +
                 "\n" + Conference(high, "High bytes") + "\n" + Conference(dots, "Dots") +
                 "\n"
                 "Conferences listed: 6\n"));

  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(run.error, "");
  // A routed tag with a mail file counts as available, with its stamp and age (2995 - 2990 = 5
  // days); a routed tag without one is still awaited. Descriptions come from ECHOLIST.BBS where it
  // lists the tag, else from the message.
  EXPECT_EQ(
      tree.Read("c/MSGS/GTMSGS/00001.MSG"),
      Dos("By: NETMAIL SYSTEM\n"
          "AREAFIX ECHOMAIL REPORT for 001/002.\n" +
          std::string(kHeadings) +
          " Other conferences available:\n"
          " ============================\n" +
          Conference(blank, "Listed blank tag") + "\n" + Conference(high, "Listed high tag") +
          "    003/004  2990    5\n" + Conference(dots, "Dots") +
          "    003/004  2993    2\n"
          "\n"
          " Echos that have been requested, but have not yet arrived here:\n"
          " ==============================================================\n" +
          Conference(backslash, "Backslash dots") + "    003/004\n" +
          Conference(slash, "Slash dots") + "    003/004\n" + Conference(nul, "Listed NUL tag") +
          "    003/004\n"
          "\n"
          "\n"
          "Conferences listed: 6\n"));
}

TEST(BadInput, FiftyMegabyteMessageComesBackWholeInReasonableTime) {
  // The small report gives the rebuilt middle; the big one carries 20 MB of
  // header lines, one 5 MB line and 25 MB of lines after the table around it.
  const std::string smallHead = "By: NETMAIL SYSTEM\n";
  // This first line ends in a bare LF, unlike the CR LF lines after it, and must come back that
  // way.
  std::string bigHead = smallHead;
  const std::string line99 = std::string(97, 'h') + "\r\n";
  while (bigHead.size() < 20'000'000) bigHead += line99;
  // Ctrl-Z ends a configuration file, but in a message it is plain data: neither this line nor the
  // tail may be cut at it.
  bigHead += std::string(5'000'000, '\x1A') + "\r\n";
  // The first line is dropped here because bigHead already holds it; its size is taken after Dos,
  // which makes it 20 bytes instead of 19.
  const std::string report = Dos(kReport).substr(Dos(smallHead).size());
  std::string bigTail;
  while (bigTail.size() < 25'000'000) bigTail += "t\x1At" + line99;

  std::string rebuiltMiddle;
  {
    TempTree tree;
    WriteHost(tree);
    ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
    const std::string rebuilt = tree.Read("c/MSGS/GTMSGS/00001.MSG");
    ASSERT_TRUE(rebuilt.starts_with(smallHead.substr(0, smallHead.size() - 1) + "\r\n"));
    // One more than the size of smallHead, since the rebuilt first line ends in CR LF: the middle
    // starts at byte 20.
    rebuiltMiddle = rebuilt.substr(smallHead.size() + 1);
  }

  TempTree tree;
  WriteHost(tree);
  tree.Write("c/MSGS/GTMSGS/00001.MSG", bigHead + report + bigTail);
  const auto started = std::chrono::steady_clock::now();
  const RunResult run = RunOn(tree, kGtPath);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_LT(seconds.count(), 120);
  const std::string rebuilt = tree.Read("c/MSGS/GTMSGS/00001.MSG");
  EXPECT_EQ(rebuilt.size(), bigHead.size() + rebuiltMiddle.size() + bigTail.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 50 MB.
  EXPECT_TRUE(rebuilt == bigHead + rebuiltMiddle + bigTail);
}

TEST(BadInput, RewrittenMessageFileKeepsItsPermissionBits) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPermissionBits);
  // 0444 gives nobody write permission, yet the run must still replace the file. The trace shows
  // the modes in decimal: 416, 384 and 292.
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0600), fs::perms(0444)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Each mode needs a fresh host: a rewritten report is marked as done in MESSAGE.CTL, so a
    // second run would pass it over.
    TempTree tree;
    WriteHost(tree);
    const std::string original = tree.Read("c/MSGS/GTMSGS/00001.MSG");
    fs::permissions(tree.Path("c/MSGS/GTMSGS/00001.MSG"), mode);
    const RunResult run = RunOn(tree, kGtPath);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    // Without this check a run that left the file alone would pass the mode test below.
    EXPECT_NE(tree.Read("c/MSGS/GTMSGS/00001.MSG"), original);
    struct stat status;
    ASSERT_EQ(stat(tree.Path("c/MSGS/GTMSGS/00001.MSG").c_str(), &status), 0);
    // The mask drops the file type bits, so that 0100640 compares as 0640.
    EXPECT_EQ(status.st_mode & 07777, static_cast<unsigned>(mode));
  }
}

TEST(BadInput, TemporaryFileLeftByAKilledRunIsTakenOverByTheNextRewrite) {
  TempTree tree;
  WriteHost(tree);
  // What a run killed while writing the new 00001.MSG leaves behind.
  tree.Write("c/MSGS/GTMSGS/.vantrel-00001.MSG.new", "half of a new");
  const std::string original = tree.Read("c/MSGS/GTMSGS/00001.MSG");
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_NE(tree.Read("c/MSGS/GTMSGS/00001.MSG"), original);
  // The temporary name must be free again, whether or not the leftover's bytes are kept elsewhere.
  EXPECT_FALSE(tree.Exists("c/MSGS/GTMSGS/.vantrel-00001.MSG.new"));
}

}  // namespace
}  // namespace vantrel::hostile
