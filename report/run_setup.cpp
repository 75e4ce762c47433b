// The run's settings, checked at the first selected report (see
// run_setup.h).
#include "report/run_setup.h"

#include <string>
#include <string_view>

#include "host/settings.h"
#include "platform/process/clock.h"
#include "platform/process/program_end.h"
#include "support/day_numbers.h"
#include "support/decimal_digits.h"
#include "support/text.h"

namespace vantrel {

namespace {

// The day limit as OD may give it: blanks in front, a "+", then the digits
// of 0 to 32767 and nothing after them.
bool IsNumberOfDays(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (text[i] == '+') ++i;
  return DecimalValue<int>(text.substr(i), 32767).has_value();
}

}  // namespace

RunSetup CheckRunSetup(const Settings& settings, const RunOptions& options, RunMode mode) {
  if (!IsGt15(settings) && !IsGt16(settings)) {
    FatalError("Unknown host version in VANTREL.CNF, please run \"Vantrel setup\"");
  }
  // Read as a number it would silently be 0 days.
  if (!IsNumberOfDays(settings.dayLimit.str())) {
    FatalError("OD in VANTREL.CNF must be a number of days");
  }
  return RunSetup{
      .settings = settings,
      .options = options,
      .mode = mode,
      .dayLimit = ReadSignedNumber(settings.dayLimit.str()),
      .todayStamp = static_cast<std::uint16_t>(TodayDayNumber() - kStampEpochDayNumber),
  };
}

}  // namespace vantrel
