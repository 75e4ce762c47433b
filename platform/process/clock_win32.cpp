// The Windows side of the clock: the local time of a moment.
#include <time.h>

#include "platform/process/clock.h"

namespace vantrel {

bool LocalTimeOf(time_t time, struct tm& local) { return localtime_s(&local, &time) == 0; }

}  // namespace vantrel
