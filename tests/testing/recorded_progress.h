// A Progress that keeps every report it is given, in order, for tests that
// check what a run told the sysop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/progress.h"

namespace vantrel::testing {

class RecordedProgress : public Progress {
 public:
  void Status(std::string_view text) override { statuses.emplace_back(text); }
  void RoutingBar(std::int32_t read) override { routingBar.push_back(read); }
  void ControlBar(std::int32_t current, std::int32_t total) override {
    controlBar.emplace_back(current, total);
  }

  std::vector<std::string> statuses;
  std::vector<std::int32_t> routingBar;
  std::vector<std::pair<std::int32_t, std::int32_t>> controlBar;  // (current, total)
};

}  // namespace vantrel::testing
