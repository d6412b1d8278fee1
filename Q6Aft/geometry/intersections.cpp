// Intersections of two lines, of a line with a circle and of two circles.
// Outputs are written only on the paths that find them, so a caller's values
// survive a miss.
#include <Q6Aft/exports/geometry.h>
#include <Q6Aft/frame/frame.h>

#include <cmath>

#include "engine/plane.h"

using namespace q6::geo;

extern "C" {

short F_schnittlinielinie(float& x1, float& y1, float& x2, float& y2, float& x3, float& y3, float& x4, float& y4,
                          float& xs, float& ys) {
  q6::Frame frame(q6::code::F_schnittlinielinie);
  return intersectLines(x1, y1, x2, y2, x3, y3, x4, y4, xs, ys);
}

short F_schnittkreislinie(float& x1, float& y1, float& x2, float& y2, float& xm, float& ym, float& r, float& xs1,
                          float& ys1, float& xs2, float& ys2, float& k) {
  q6::Frame frame(q6::code::F_schnittkreislinie);
  return intersectCircleLine(x1, y1, x2, y2, xm, ym, r, xs1, ys1, xs2, ys2, k);
}

short F_schnittkreiskreis(float& x1, float& y1, float& r1, float& x2, float& y2, float& r2, float& xs1, float& ys1,
                          float& xs2, float& ys2, float& k) {
  q6::Frame frame(q6::code::F_schnittkreiskreis);
  return intersectCircles(x1, y1, r1, x2, y2, r2, xs1, ys1, xs2, ys2, k);
}

}  // extern "C"
