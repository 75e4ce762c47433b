// How the work of a run tells the sysop how far it has got: the status
// line and the two bars of the status screen. app/status_display draws
// them; the layers below only report, and tests record what they report.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

class Progress {
 public:
  virtual ~Progress() = default;
  // The step in progress.
  virtual void Status(std::string_view text) = 0;
  // The echomail dates bar: `read` routed echoes read so far, of the total
  // counted at start-up.
  virtual void RoutingBar(std::int32_t read) = 0;
  // The MESSAGE.CTL bar: the record about to be examined, of `total`.
  virtual void ControlBar(std::int32_t current, std::int32_t total) = 0;
};

// Reports to nobody (runs without a screen, and tests that do not look).
class SilentProgress : public Progress {
 public:
  void Status(std::string_view) override {}
  void RoutingBar(std::int32_t) override {}
  void ControlBar(std::int32_t, std::int32_t) override {}
};

}  // namespace vantrel
