// The echomail dates bar as a run shows it: the routing table read against
// the count made at start-up, drawn through the status screen.
#include <gtest/gtest.h>

#include <string>

#include "app/status_display.h"
#include "echodata/route_table.h"
#include "host/progress.h"
#include "host/settings.h"
#include "platform/screen/screen.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::ScopedEnv;
using testing::TempTree;

constexpr std::uint8_t kShade = 176;

std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(TheScreen().At(column, row).character);
  }
  return text;
}

// The columns of row 13 that hold a bar cell, as "first-last".
std::string BarColumns() {
  int first = 0;
  int last = 0;
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (TheScreen().At(column, 13).character != kShade) continue;
    if (first == 0) first = column;
    last = column;
  }
  return first == 0 ? "none" : std::to_string(first) + "-" + std::to_string(last);
}

struct BarCase {
  std::string echoLines;
  const char* columns;
};

TEST(RoutingBar, FillsAgainstTheStartUpCount) {
  std::string many;
  for (int i = 1; i <= 600; ++i) many += "x E" + std::to_string(100000 + i) + " y 1/1\n";
  const BarCase cases[] = {
      {"x EONE\nx ETWO\n", "12-68"},  // 57 cells when every echo is read
      {"x EONE\nx etwo\n", "12-80"},  // a lower-case line is not counted: past the length
      {"x eone\nx etwo\n", "none"},   // nothing counted: no bar at all
      {many, "12-68"},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.echoLines.substr(0, 40));
    TempTree tree;
    ScopedEnv driveC("VANTREL_DRIVE_C", tree.root());
    ScopedEnv driveM("VANTREL_DRIVE_M", tree.Path("mail"));
    Settings settings;
    settings.gtPath = "C:\\GT";
    settings.routingFileName = "ROUTING.BBS";
    settings.mailDrive = "M";
    tree.Write("GT/ROUTING.BBS", Dos("ROUTING INSTRUCTIONS\n" + c.echoLines));
    tree.MakeDirectory("mail/MAILIN");
    TheScreen().Reset();
    StatusDisplay display(CountRoutedEchoes(settings));
    ReadRouteTable(settings, display);
    EXPECT_EQ(BarColumns(), c.columns);
    EXPECT_NE(RowText(9).find("Reading echomail dates into memory"), std::string::npos);
  }
  TheScreen().Reset();
}

// Counts what reaches a terminal.
class CountingSink : public ScreenSink {
 public:
  void Present(const Screen&) override { ++presents; }
  void Pause(int) override {}
  int presents = 0;
};

// The MESSAGE.CTL bar is reported once a record; it is drawn (and shown on a
// terminal) only when its length changes, and ends as drawing it every time
// would leave it, the tail of a longer bar included.
TEST(ControlBar, IsDrawnOnlyWhenItsLengthChanges) {
  const std::int32_t total = 10000;
  const auto drawAll = [&](Progress& progress) {
    for (std::int32_t current = 1; current <= total; ++current) {
      progress.ControlBar(current, total);
    }
    progress.ControlBar(total / 2, total);
  };
  TheScreen().Reset();
  for (std::int32_t current = 1; current <= total; ++current) {
    ShowProgress(12, 16, current, total, static_cast<char>(kShade));
  }
  ShowProgress(12, 16, total / 2, total, static_cast<char>(kShade));
  const std::string everyTime = RowText(16);

  TheScreen().Reset();
  CountingSink sink;
  SetScreenSink(&sink);
  StatusDisplay display(0);
  drawAll(display);
  SetScreenSink(nullptr);
  EXPECT_EQ(RowText(16), everyTime);
  EXPECT_EQ(sink.presents, 58);  // 57 lengths, then the shorter one
  TheScreen().Reset();
}

}  // namespace
}  // namespace vantrel
