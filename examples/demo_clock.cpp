// Demo aid: a library preloaded into one Vantrel run that sets the wall
// clock back by VANTREL_DEMO_CLOCK_SHIFT seconds.
//
// The host names its MAILIN files with a four-digit day stamp counted from
// 1 January 1987, which runs out on 18 May 2014 (stamp 9999). After that day
// no echo can look freshly arrived, so run-demo.sh runs the demo on the same
// calendar day a whole number of 28-year cycles earlier (same weekdays, same
// leap years) and preloads this library to get there. Only the wall clock
// moves; the monotonic clock that timers use keeps real time.
#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

#include <cstdlib>

namespace {

time_t Shift() {
  static const time_t shift = [] {
    const char* text = std::getenv("VANTREL_DEMO_CLOCK_SHIFT");
    return text ? static_cast<time_t>(std::strtoll(text, nullptr, 10)) : time_t{0};
  }();
  return shift;
}

using ClockGettime = int (*)(clockid_t, timespec*);

ClockGettime RealClockGettime() {
  static const ClockGettime real =
      reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real;
}

bool IsWallClock(clockid_t id) { return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE; }

}  // namespace

extern "C" int clock_gettime(clockid_t id, timespec* now) {
  const int result = RealClockGettime()(id, now);
  if (result == 0 && IsWallClock(id)) now->tv_sec -= Shift();
  return result;
}

extern "C" time_t time(time_t* result) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (result != nullptr) *result = now.tv_sec;
  return now.tv_sec;
}

extern "C" int gettimeofday(timeval* now, void*) {
  timespec wall{};
  const int result = clock_gettime(CLOCK_REALTIME, &wall);
  now->tv_sec = wall.tv_sec;
  now->tv_usec = static_cast<suseconds_t>(wall.tv_nsec / 1000);
  return result;
}
