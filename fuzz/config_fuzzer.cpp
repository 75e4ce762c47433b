// Fuzz target: the configuration readers, the echo list and the routing file
// on arbitrary bytes.
//
// The first input byte picks the file that gets the other bytes (VANTREL.CNF,
// SCHEDULE.BBS, GT.CNF, GTMDIR.BBS, ECHOLIST.BBS or the routing file); the
// others are the valid files of the host tree. Start-up, the routing count,
// the routing table and echo lookups run over them. An end of the run is
// fine; a crash, a field over its capacity or a wrong lookup is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "echodata/echo_list.h"
#include "echodata/route_table.h"
#include "fuzz/fuzz_host.h"
#include "host/configuration.h"
#include "host/progress.h"
#include "host/run_options.h"
#include "report/report_tables.h"
#include "support/text.h"

namespace vantrel::fuzz {
namespace {

constexpr const char* kFuzzedFiles[] = {"VANTREL.CNF", "SCHEDULE.BBS", "GT.CNF",
                                        "GTMDIR.BBS",  "ECHOLIST.BBS", "ROUTING.BBS"};
// Lookups checked against a plain search, a bounded number per input.
constexpr std::size_t kLookups = 32;

template <std::size_t N>
void RequireFits(const BoundedText<N>& field, std::string_view name) {
  Require(field.size() <= N, "field over its capacity", name);
}

void CheckSettings(const Settings& s) {
  RequireFits(s.routingFileName, "routingFileName");
  RequireFits(s.dayLimit, "dayLimit");
  RequireFits(s.mailDrive, "mailDrive");
  RequireFits(s.net, "net");
  RequireFits(s.node, "node");
  RequireFits(s.messageBase, "messageBase");
  RequireFits(s.hostBaseDir, "hostBaseDir");
  RequireFits(s.gtPath, "gtPath");
}

// What a completed start-up always gives, whatever the files held.
void CheckLoaded(const Settings& s) {
  Require(s.net.size() == 3 && s.node.size() == 3, "net or node not 3 characters");
}

void CheckEchoList(const EchoList& list, std::string_view extraTag) {
  for (const EchoEntry& entry : list.entries()) {
    RequireFits(entry.tag, "tag");
    RequireFits(entry.mark, "mark");
    RequireFits(entry.description, "description");
    RequireFits(entry.column39Text, "column39Text");
    RequireFits(entry.column57Text, "column57Text");
  }
  std::vector<std::string> tags = {std::string(extraTag), ""};
  for (std::size_t i = 0; i < list.entries().size() && tags.size() < kLookups; ++i) {
    tags.push_back(list.entries()[i].tag.str());
  }
  for (const std::string& tag : tags) {
    const EchoEntry* expected = nullptr;
    for (const EchoEntry& entry : list.entries()) {
      if (entry.tag == tag) {
        expected = &entry;
        break;
      }
    }
    Require(list.Find(tag) == expected, "Find is not the first entry", tag);
    const EchoDescription* description = list.FindDescription(tag);
    Require(expected == nullptr
                ? description == nullptr
                : description != nullptr && description->view() == expected->description.str(),
            "FindDescription is not the first entry's description", tag);
  }
}

void CheckRouteTable(const RouteTable& table) {
  for (const RouteEntry& entry : table.entries) {
    RequireFits(entry.tag, "route tag");
    RequireFits(entry.source, "route source");
    RequireFits(entry.stamp, "route stamp");
    Require(!entry.tag.empty() && entry.tag.str()[0] == 'E', "routed tag without its E");
    Require(!entry.source.empty(), "routed echo without source");
  }
  for (std::size_t i = 0; i < table.entries.size() && i < kLookups; ++i) {
    const std::string& tag = table.entries[i].tag.str();
    const RouteEntry* expected = nullptr;
    for (const RouteEntry& entry : table.entries) {
      if (entry.tag == tag) expected = &entry;
    }
    Require(table.FindLast(tag) == expected, "FindLast is not the last entry", tag);
    const RouteFacts* facts = table.FindLastFacts(tag);
    Require(facts != nullptr && facts->source.view() == expected->source.str() &&
                facts->stamp.view() == expected->stamp.str() &&
                facts->stampNumber == ReadSignedNumber(expected->stamp.str()) &&
                facts->sponsored == (expected->source == "Sponsor") &&
                facts->neverArrived == (expected->stamp == "0000"),
            "FindLastFacts is not the last entry's facts", tag);
  }
}

}  // namespace
}  // namespace vantrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  using namespace vantrel::fuzz;
  if (size == 0) return 0;
  const std::string fileName = kFuzzedFiles[data[0] % std::size(kFuzzedFiles)];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A routing file name that climbs out of the host tree can name a device
  // (/dev/zero, a terminal) that no host holds.
  if (fileName == "VANTREL.CNF" && bytes.find("..") != std::string::npos) return 0;

  FuzzHost& host = FuzzHost::Instance();
  host.WriteHostFiles();
  host.Write(fileName, bytes);

  Settings settings;
  const auto startEnd = testing::EndOf([&] {
    LoadSettings(settings);
    SetEchoListPath(settings);
  });
  CheckSettings(settings);
  if (startEnd) return 0;
  CheckLoaded(settings);

  RunOptions options;
  SilentProgress progress;
  ReportTables tables;
  testing::EndOf([&] {
    CountRoutedEchoes(settings);
    tables = BuildTables(settings, options, progress);
    Require(tables.echoList.has_value(), "echo list not loaded with the routing table");
    CheckEchoList(*tables.echoList, bytes.substr(0, 7));
  });
  CheckRouteTable(tables.routeTable);
  return 0;
}
