// The routing table: every echo line of the routing file's ROUTING
// INSTRUCTIONS sections with its source and its last-arrival stamp from the
// MAILIN file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/progress.h"
#include "host/settings.h"
#include "support/bounded_text.h"
#include "support/short_text.h"
#include "support/tag_index.h"

namespace vantrel {

struct RouteEntry {
  BoundedText<7> tag;     // second word, upper case
  BoundedText<7> source;  // fourth word, upper case, or "Sponsor"
  // Characters 2-5 of the MAILIN match with the greatest four-digit stamp
  // (else the first in name order), or "0000".
  BoundedText<7> stamp;
};

// What classifying a line needs of a route entry, in one small piece of
// memory: looked up for every conference line of every report.
struct RouteFacts {
  ShortText<7> source;
  ShortText<7> stamp;
  std::int16_t stampNumber = 0;  // the stamp read as a number
  bool sponsored = false;        // the source is "Sponsor"
  bool neverArrived = false;     // the stamp is "0000"
};

struct RouteTable {
  std::vector<RouteEntry> entries;  // in routing-file order; no limit
  std::vector<RouteFacts> facts;    // one for each entry
  TagIndex lastIndexByTag;

  void Add(RouteEntry entry);
  // The last entry whose tag equals `tag` exactly, or nullptr.
  const RouteEntry* FindLast(std::string_view tag) const;
  // The index slot a lookup of `tag` reads, to be fetched ahead.
  const void* SlotAddress(TagIndex::Packed tag) const { return lastIndexByTag.SlotAddress(tag); }
  // The facts of that entry, or nullptr.
  const RouteFacts* FindLastFacts(std::string_view tag) const {
    return FindLastFacts(TagIndex::Pack(tag));
  }
  const RouteFacts* FindLastFacts(TagIndex::Packed tag) const {
    const std::optional<std::size_t> at = lastIndexByTag.Find(tag);
    return at ? &facts[*at] : nullptr;
  }
};

// The number of echo lines of the routing file's sections, counted as the
// lines are written (only an upper-case E starts a tag): the total of the
// echomail dates bar. Ends the run when the routing file cannot be opened.
std::int32_t CountRoutedEchoes(const Settings& settings);
// The table of every echo line, in upper case, with the stamps from the
// names in MAILIN on the mail drive. Reports its status and the bar. A
// stamp more than one day after today's ends the run with FatalError
// ("MAILIN holds arrivals dated after today ...").
RouteTable ReadRouteTable(const Settings& settings, Progress& progress);

}  // namespace vantrel
