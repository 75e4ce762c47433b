// The working state of one run of the report rewriter. The driver owns one
// ReportJob for the whole run and hands it to every step; the steps pass
// everything else through the work files in the current directory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_options.h"
#include "app/settings.h"
#include "echodata/echo_list.h"
#include "echodata/route_table.h"
#include "platform/record_file.h"

namespace vantrel {

// One 128-byte record of MESSAGE.CTL.
struct ControlRecord {
  static constexpr std::size_t kFieldWidth = 31;
  static constexpr std::size_t kFirstNameOffset = 3;
  static constexpr std::size_t kSecondNameOffset = 34;
  static constexpr std::size_t kSubjectOffset = 65;
  static constexpr std::size_t kFlagsOffset = 119;

  RecordBytes bytes{};

  std::uint8_t firstByte() const { return bytes[0]; }
  // Unsigned 16-bit, low byte first.
  std::uint16_t messageNumber() const {
    return static_cast<std::uint16_t>(bytes[1] | (bytes[2] << 8));
  }
  std::uint8_t flags() const { return bytes[kFlagsOffset]; }
  // A 31-byte character field taken whole, NULs and all.
  std::string_view Field(std::size_t offset) const {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + offset, kFieldWidth);
  }
  std::span<char> MutableField(std::size_t offset) {
    return std::span<char>(reinterpret_cast<char*>(bytes.data()) + offset, kFieldWidth);
  }
};

enum class Category { kFromYou, kToYou, kAvailable, kSponsored, kDead, kNotArrived };
inline constexpr int kCategoryCount = 6;

// What becomes of the report in hand, decided while it is staged.
enum class ReportOutcome {
  kRebuild,         // the normal road
  kLeaveUnchanged,  // no conference table or no own section: message and record stay
  kAlreadyRebuilt,  // the table is already in the rebuilt layout: only the record is rewritten
};

struct ReportJob {
  ReportJob(const Settings& settings, const RunOptions& options)
      : settings(settings), options(options) {}

  const Settings& settings;
  const RunOptions& options;

  // Control scan.
  std::optional<RecordFile> controlFile;
  ControlRecord controlRecord;
  std::int32_t controlTotal = 0;
  std::int32_t controlIndex = 0;
  std::string reportSubject;

  // Echo reference data, built once per run.
  EchoList echoList;
  std::int32_t routedEchoCount = 0;
  RouteTable routeTable;
  bool routeTableBuilt = false;

  // Staging.
  std::int32_t fileNumber = 0;
  std::string fileNumberText;
  std::int32_t sectionNumber = 0;
  ReportOutcome outcome = ReportOutcome::kRebuild;

  // Classification.
  std::array<bool, kCategoryCount> categoryHasLines{};
  std::string linkAddress;
  std::string routeSource;
  std::string routeStamp;
  std::int16_t oldDays = 0;

  // Lines for standard error once the screen is given back.
  std::vector<std::string> closingLines;
};

}  // namespace vantrel
