// The routing table: every echo line of the routing file's ROUTING
// INSTRUCTIONS sections with its source and its last-arrival stamp from the
// MAILIN file names.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/bounded_text.h"

namespace vantrel {

struct ReportJob;

struct RouteEntry {
  BoundedText<7> tag;     // second word, upper case
  BoundedText<7> source;  // fourth word, upper case, or "Sponsor"
  BoundedText<7> stamp;   // characters 2-5 of the first MAILIN match, or "0000"
};

struct RouteTable {
  std::vector<RouteEntry> entries;  // in routing-file order; no limit
  std::unordered_map<std::string, std::size_t> lastIndexByTag;

  void Add(RouteEntry entry);
  // The last entry whose tag equals `tag` exactly, or nullptr.
  const RouteEntry* FindLast(std::string_view tag) const;
};

// Counts the echo lines (as written, without changing case) into
// job.routedEchoCount.
void CountRoutedEchoes(ReportJob& job);
// Builds job.routeTable once per run (and loads the echo list first when
// echo names are shown); later calls return at once.
void BuildRouteTable(ReportJob& job);

}  // namespace vantrel
