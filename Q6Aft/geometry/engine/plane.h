// The arithmetic the geometry functions share, without the frame, so that the
// functions can call each other in their inner loops. Coordinates are single
// precision; each helper does its arithmetic in the precision the functions
// are defined with, and the library is built without fused multiply-adds.
#pragma once

#include <Pevra/Pevra.h>

namespace q6::geo {

// The value nearest 3.141593 that the callers pass as pi.
constexpr float kPi = 3.141593f;
constexpr float kDegree = 0.017453294f;

// |v| as v * -1 when negative.
inline float absS(float v) { return v < 0 ? v * -1.0f : v; }
// A single-precision difference within a double-precision tolerance.
inline bool near(float diff, double tol) { return static_cast<double>(absS(diff)) < tol; }

// Side modes of the side test: "P" and "O" give opposite signs.
enum class Side { P, O, Other };
inline Side sideOf(const B_String& mode) {
  if (mode.str() == u"P") return Side::P;
  if (mode.str() == u"O") return Side::O;
  return Side::Other;
}

// On which side of the line from P1 to P2 the point P lies; `dflt` where no
// side can be told.
inline short side(Side mode, short dflt, float x1, float y1, float x2, float y2, float xp, float yp) {
  short result = dflt;
  if (near(x1 - x2, 0.001)) {
    if (near(xp - x1, 0.001)) return dflt;
    if (xp > x1) result = 1;
    else if (x1 > xp) result = -1;
    if ((y2 > y1 && mode == Side::P) || (y1 > y2 && mode == Side::O)) result = static_cast<short>(-result);
  } else {
    float m = (y1 - y2) / (x1 - x2);
    float yl = (xp - x1) * m + y1;
    if (near(yp - yl, 0.001)) return dflt;
    if ((yp > yl && mode == Side::P) || (yl > yp && mode == Side::O)) result = 1;
    else if ((yl > yp && mode == Side::P) || (yp > yl && mode == Side::O)) result = -1;
    if (x1 > x2) result = static_cast<short>(-result);
  }
  if (dflt == 32) {
    if (result == -1) result = 76;
    else if (result == 1) result = 82;
  }
  return result;
}

// The side test as the area calculation uses it: mode "O", default 0.
inline short sideO(float x1, float y1, float x2, float y2, float xp, float yp) {
  return side(Side::O, 0, x1, y1, x2, y2, xp, yp);
}

// Distance: the sum in single precision, the root in double.
float distance(float x1, float y1, float x2, float y2);
short intersectLines(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float& xs,
                     float& ys);
short intersectCircleLine(float x1, float y1, float x2, float y2, float xm, float ym, float r, float& xs1, float& ys1,
                          float& xs2, float& ys2, float k);
short intersectCircles(float x1, float y1, float r1, float x2, float y2, float r2, float& xs1, float& ys1, float& xs2,
                       float& ys2, float k);
bool inSegmentExtent(float x1, float y1, float x2, float y2, float xp, float yp);

float round(float x, short n);
float angle(const B_String& mode, float x1, float y1, float x2, float y2, float x3, float y3, float pi);

// Whether two straight edges count as parallel or as one line when merged.
inline bool parallel(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  bool v1 = near(x1 - x2, 0.1), v2 = near(x3 - x4, 0.1);
  if (v1 || v2) return v1 && v2;
  float m1 = (y1 - y2) / (x1 - x2), m2 = (y3 - y4) / (x3 - x4);
  return near(m1 - m2, 0.001);
}

}  // namespace q6::geo
