// The status screen of a normal run: the title box, the status line and the
// two progress bars, drawn on the virtual screen. StatusDisplay is how the
// run's progress reaches that screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/progress.h"

namespace vantrel {

// Light grey on black, growth delay 197, the title box (8,6)-(72,18) in
// style 3, red on black, and " Vantrel v" with the version in white from
// column 9, row 6.
void DrawTitleBox();
// The status box and the two bar boxes (growth delay 197).
void DrawStatusBoxes();
// The captions over the two bar boxes.
void DrawBarCaptions();
// Row 9, columns 11 to 68, white on black: the text centred to 58.
void ShowStatus(std::string_view text);
// A bar of `barChar` from (column, row), light grey: the integer part of
// 57 * current / total cells; nothing for a total of 0; cells past column 80
// are not drawn.
void ShowProgress(int column, int row, std::int32_t current, std::int32_t total, char barChar);

// The cells ShowProgress draws for a count: the integer part of
// 57 * current / total, 0 when there is nothing to count.
std::int64_t ProgressCells(std::int32_t current, std::int32_t total);

// The bar character, a light shade block.
inline constexpr char kBarChar = static_cast<char>(176);

// The run's progress on the status screen: the status line, the echomail
// dates bar on row 13 and the MESSAGE.CTL bar on row 16. A bar is drawn
// again only when it grows or shrinks: the MESSAGE.CTL bar is reported once
// a record, and on a terminal every drawing is a comparison of the screen.
class StatusDisplay : public Progress {
 public:
  // The total of the echomail dates bar: the routed echoes counted at
  // start-up.
  explicit StatusDisplay(std::int32_t routedEchoTotal) : routedEchoTotal_(routedEchoTotal) {}

  void Status(std::string_view text) override { ShowStatus(text); }
  void RoutingBar(std::int32_t read) override {
    DrawIfChanged(13, read, routedEchoTotal_, routingCells_);
  }
  void ControlBar(std::int32_t current, std::int32_t total) override {
    DrawIfChanged(16, current, total, controlCells_);
  }

 private:
  static void DrawIfChanged(int row, std::int32_t current, std::int32_t total,
                            std::int64_t& drawn) {
    const std::int64_t cells = ProgressCells(current, total);
    if (cells == drawn) return;
    ShowProgress(12, row, current, total, kBarChar);
    if (cells > 0) drawn = cells;
  }

  std::int32_t routedEchoTotal_;
  std::int64_t routingCells_ = 0;  // what each bar shows now
  std::int64_t controlCells_ = 0;
};

}  // namespace vantrel
