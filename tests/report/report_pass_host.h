// The host tree and the report that the report pass tests share: a report
// of link 001/002 for 123/045, its routes, and the lines it is rebuilt with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_pass.h"
#include "tests/testing/fixtures.h"

namespace vantrel::testing {

inline std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A host tree of 123/045 on 15 March 1995 (stamp 2995): the message base in
// BASE, GTPATH in GT, the routing table given as it is. The tree's root is
// the current directory; at the end it holds nothing but those two, and
// GTMSGS nothing but the message files the test wrote.
struct Host {
  explicit Host(std::string_view version = "15") {
    settings.hostVersion = HostVersionNamed(version);
    settings.messageBase = tree.Path("BASE");
    settings.gtPath = tree.Path("GT");
    settings.echoListPath = tree.Path("GT/ECHOLIST.BBS");
    settings.net = "123";
    settings.node = "045";
    settings.dayLimit = "14";
    options.showEchoNames = false;
    tree.MakeDirectory("BASE/GTMSGS");
    tree.MakeDirectory("GT");
  }
  ~Host() {
    EXPECT_EQ(NamesIn(tree.root()), (std::vector<std::string>{"BASE", "GT"}));
    EXPECT_EQ(NamesIn(tree.Path("BASE")), std::vector<std::string>{"GTMSGS"});
    EXPECT_EQ(NamesIn(tree.Path("BASE/GTMSGS")), messageNames);
  }

  void WriteMessage(const std::string& name, std::string_view bytes) {
    tree.Write("BASE/GTMSGS/" + name, bytes);
    if (std::find(messageNames.begin(), messageNames.end(), name) == messageNames.end()) {
      messageNames.push_back(name);
      std::sort(messageNames.begin(), messageNames.end());
    }
  }
  std::string Message(const std::string& name) const { return tree.Read("BASE/GTMSGS/" + name); }
  void Route(std::string tag, std::string source, std::string stamp) {
    routes.Add(RouteEntry{tag, source, stamp});
  }

  // The pass over the report with this message number, its tables built.
  ReportResult Rewrite(std::uint16_t number) {
    ReportTables tables{
        echoList, routes, IndexBothTables(echoList ? &*echoList : nullptr, routes), {}};
    const RunSetup setup = CheckRunSetup(settings, options, RunMode::kNormal);
    ControlRecord record;
    record.bytes[1] = static_cast<std::uint8_t>(number & 0xFF);
    record.bytes[2] = static_cast<std::uint8_t>(number >> 8);
    return RewriteReport(setup, tables, progress, nullptr, nullptr, record, 0);
  }

  TempTree tree;
  FixedDate date{1995, 3, 15};
  Settings settings;
  RunOptions options;
  SilentProgress progress;
  RouteTable routes;
  std::optional<EchoList> echoList;
  std::vector<std::string> messageNames;
};

inline std::string Fill51(std::string line) {
  if (line.size() < 51) line.resize(51, ' ');
  return line;
}

// The texts below end their lines with "\n"; tests write them with Dos().

// A GT15 report from link 001/002: one echo from the link, two dead ones.
inline const std::string kMessageTop =
    "From: Netmail System\nTo: Sysop\n AREAFIX ECHOMAIL REPORT for 001/002.\n\n";
inline const std::string kFromYou = "   \xFB    EFIDONE        Fido news";
inline const std::string kDeadOne = "        EDEADEC        dead";
inline const std::string kDeadTwo = "        EDEADED        dead too";
inline const std::string kOldTable = "Conferences available to 001/002:\n   Status  Tag\n" +
                                     kFromYou + "\n" + kDeadOne + "\n" + kDeadTwo +
                                     "\nConferences end.\n";
// A table without any conference line.
inline const std::string kEmptyTable =
    "Conferences available to 001/002:\n   Status  Tag\nConferences end.\n";
inline const std::string kMessageTail = "--- signature\n";

inline void RouteTheReport(Host& host) {
  host.Route("EFIDONE", "001/002", "2992");
  host.Route("EDEADEC", "003/004", "2975");
  host.Route("EDEADED", "003/004", "2975");
}

// The rebuilt table's opening and heading lines.
inline const std::string kHeadings =
    "Conferences Available at 123/045:\n"
    "\n"
    "                                                                      Day\n"
    " Status Echo ID        Description                     Source   Last  Old\n"
    " ====== =======        ===========                     =======  ====  ===\n"
    "\n";
// The sections of the routed report, up to the old closing line.
inline const std::string kRebuiltSections =
    " Echos I am receiving from you:\n ==============================\n" + Fill51(kFromYou) +
    "             2992    3\n\n"
    " Echos that I have not seen for 14 days or more:\n"
    " ===============================================\n" +
    Fill51(kDeadOne) + "    003/004  2975   20\n" + Fill51(kDeadTwo) +
    "    003/004  2975   20\n\n\n";

// A GT16 message file: section 0, section 1 (message 12, the report) and
// section 2. Section 0 carries a marker of section 1 further right, and
// section 1 carries the start of a marker inside a line, neither of which
// counts.
inline const std::string kSectionZero = "\x18SOM0\nfirst message\n \x18SOM1 is no marker\n";
inline const std::string kEchoInSectionOne = "        EABCDEF  An echo with x\x18SOM inside";
inline const std::string kSectionOne =
    "From the link 123/001\nConferences available from 123/001:\n\n" + kEchoInSectionOne +
    "\nConferences total: 1 listed\n";
inline const std::string kSectionOneRebuilt =
    "From the link 123/001\n" + kHeadings +
    " Other conferences available:\n ============================\n" + Fill51(kEchoInSectionOne) +
    "\n\n\nConferences total: 1 listed\n";
inline const std::string kSectionTwo = "\x18SOM2\nthird message\n";

}  // namespace vantrel::testing
