// The POSIX side of the clock: the local time of a moment.
#include <time.h>

#include "platform/process/clock.h"

namespace vantrel {

bool LocalTimeOf(time_t time, struct tm& local) { return localtime_r(&time, &local) != nullptr; }

}  // namespace vantrel
