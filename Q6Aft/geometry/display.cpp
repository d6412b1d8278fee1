// Number display and drawing helpers for the host's screens and prints.
#include <Q6Aft/exports/geometry.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/frame/host_graphics.h>

#include <cmath>

#include "engine/plane.h"

namespace {

constexpr int kOverflow = 6;

// A 16-bit coordinate, as the runtime's integers overflow.
short coordinate(double v) {
  if (!(v >= -32768.5 && v < 32767.5)) B_raise(kOverflow);
  return static_cast<short>(v);
}

// step * slope + y, rounded with halves away from zero.
short slanted(int step, float slope, short y) {
  float v = static_cast<float>(step) * slope + static_cast<float>(y);
  return coordinate(std::round(static_cast<double>(v)));
}

}  // namespace

extern "C" {

B_String F_allg_zahlinanzeigestring(float& x, short& n) {
  q6::Frame frame(q6::code::F_allg_zahlinanzeigestring);
  return B_Str(q6::geo::round(x, n)).lTrim();
}

B_String F_umwandeln(B_String& text, short& zahl) {
  q6::Frame frame(q6::code::F_umwandeln);
  B_String digits = B_Str(zahl).lTrim();
  if (zahl < 10) digits = B_String(u"0") + digits;
  return text + digits;
}

// With 0 lines per page no page is ever full: the answer is then 0 lines (the
// per-page figure itself) instead of a division by zero.
short F_vollezeilenproseite(short& a, short& b, short& zeilen, short& proseite) {
  q6::Frame frame(q6::code::F_vollezeilenproseite);
  if (a < b || proseite == 0) return proseite;
  int rest = zeilen % proseite;
  return rest == 0 ? proseite : static_cast<short>(rest);
}

void P_linieziehen(short& stil, short& x1, short& y1, short& x2, short& y2, B_String& anfang, B_String& ende,
                   short& stift) {
  q6::Frame frame(q6::code::P_linieziehen);
  if (anfang.str() == u"P") {
    if (x1 == x2) {
      y1 = coordinate(y1 - 1);
    } else if (y1 == y2) {
      x1 = coordinate(x1 + 2);
    } else {
      float slope = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
      int step = x1 > x2 ? -2 : 2;
      x1 = coordinate(x1 + step);
      y1 = slanted(step, slope, y1);
    }
  }
  if (ende.str() == u"P") {
    if (x1 == x2) {
      y2 = coordinate(y2 + 1);
    } else if (y1 == y2) {
      x2 = coordinate(x2 - 2);
    } else {
      float slope = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
      int step = x1 > x2 ? 2 : -2;
      x2 = coordinate(x2 + step);
      y2 = slanted(step, slope, y2);
    }
  }
  short pattern = stil == 3 || stil == 4 ? static_cast<short>(-13108) : static_cast<short>(-1);
  P_graf_line(1, 0, -1, x1, y1, 0, x2, y2, stift, pattern);
}

}  // extern "C"
