// Today's date and the seconds counter, in local time.
#include <Pevra/B_String.h>

#include <cstdio>
#include <ctime>

B_String B_dateS() {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char buf[40];
  // tm_mon counts from 0 and tm_year from 1900, hence the additions.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return B_String(buf);
}

float B_timer() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  // Seconds since local midnight by the clock: 01:02:03.5 gives 3600 + 120 + 3 + 0.5 = 3723.5.
  double s = t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec + ts.tv_nsec / 1e9;
  return static_cast<float>(s);
}
