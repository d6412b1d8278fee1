// Plane primitives: distance, minimum and maximum, direction, nearer point,
// point in segment, side of a line, perpendicular foot, circle centres.
#include <Q6Aft/exports/geometry.h>
#include <Q6Aft/frame/frame.h>

#include <cmath>

#include "engine/plane.h"

using namespace q6::geo;

extern "C" {

// Offers plane calculations to callers through C linkage, with each argument passed by reference.
// Each entry point opens a frame under its own code before it computes. Answers come back as the
// return value, through the trailing reference parameters, or both. Some functions only forward to
// the geometry engine, while others do their own case analysis and call it for distances and
// intersections.
float F_abstandanachb(float& x1, float& y1, float& x2, float& y2) {
  q6::Frame frame(q6::code::F_abstandanachb);
  return distance(x1, y1, x2, y2);
}

float F_minimum(float& a, float& b) {
  q6::Frame frame(q6::code::F_minimum);
  return a > b ? b : a;
}

float F_maximum(float& a, float& b) {
  q6::Frame frame(q6::code::F_maximum);
  return b > a ? b : a;
}

// Codes run clockwise with y pointing up: 0 up-left, 1 up, 2 up-right, through 7 left. From (0,0)
// to (5,0.05) dy counts as flat, giving 3.
short F_richtung(float& x1, float& y1, float& x2, float& y2) {
  q6::Frame frame(q6::code::F_richtung);
  float dx = x2 - x1, dy = y2 - y1;
  if (absS(dx) < 0.1f) {
    if (y2 > y1) return 1;
    if (y1 > y2) return 5;
    return -1;
  }
  bool flat = absS(dy) < 0.1f;
  if (x2 > x1) return flat ? 3 : y1 > y2 ? 4 : 2;
  if (x1 > x2) return flat ? 7 : y1 > y2 ? 6 : 0;
  return -1;
}

short F_kurzpunkt(float& xa, float& ya, float& xb, float& yb, float& xr, float& yr, float& xo, float& yo) {
  q6::Frame frame(q6::code::F_kurzpunkt);
  float da = (xa - xr) * (xa - xr) + (ya - yr) * (ya - yr);
  float db = (xb - xr) * (xb - xr) + (yb - yr) * (yb - yr);
  // The tolerance applies to the difference of squared distances; a tie returns 0 and takes the
  // first point.
  short code = near(da - db, 0.01) ? 0 : db > da ? 1 : 2;
  if (code == 2) {
    xo = xb, yo = yb;
  } else {
    xo = xa, yo = ya;
  }
  return code;
}

short F_punktinstrecke(float& x1, float& y1, float& x2, float& y2, float& xp, float& yp) {
  q6::Frame frame(q6::code::F_punktinstrecke);
  return inSegmentExtent(x1, y1, x2, y2, xp, yp) ? -1 : 0;
}

short F_vonrechtsoderlinks(B_String& seite, short& vorgabe, float& x1, float& y1, float& x2, float& y2, float& xp,
                           float& yp) {
  q6::Frame frame(q6::code::F_vonrechtsoderlinks);
  return side(sideOf(seite), vorgabe, x1, y1, x2, y2, xp, yp);
}

void P_lot(float& x1, float& y1, float& x2, float& y2, float& xp, float& yp, float& xf, float& yf) {
  q6::Frame frame(q6::code::P_lot);
  if (near(x1 - x2, 0.1)) {
    xf = x1, yf = yp;
  } else if (near(y1 - y2, 0.1)) {
    xf = xp, yf = y1;
  } else {
    // Negative reciprocal of the slope; the branches above keep the divisor from zero. For
    // (0,0)-(4,2) and point (0,5), m is -2 and the foot is (2,1).
    float m = -(x2 - x1) / (y2 - y1);
    intersectLines(x1, y1, x2, y2, xp, yp, xp + 100.0f, yp + 100.0f * m, xf, yf);
  }
}

void P_allg_mittelpunkt(float& x1, float& y1, float& x2, float& y2, float& xr, float& yr, float& r, float& xm,
                        float& ym) {
  q6::Frame frame(q6::code::P_allg_mittelpunkt);
  float cx[2] = {0, 0}, cy[2] = {0, 0};
  intersectCircles(x1, y1, r, x2, y2, r, cx[0], cy[0], cx[1], cy[1], 1.0f);
  float e1 = absS(distance(cx[0], cy[0], xr, yr) - r);
  float e2 = absS(distance(cx[1], cy[1], xr, yr) - r);
  // Of the two possible centres, the one whose distance to the reference point is closer to r
  // wins; a tie picks the second.
  int pick = e2 > e1 ? 0 : 1;
  xm = cx[pick], ym = cy[pick];
}

void P_kreisaus3punkten(float& x1, float& y1, float& x2, float& y2, float& x3, float& y3, float& xm, float& ym,
                        float& r) {
  q6::Frame frame(q6::code::P_kreisaus3punkten);
  // Equal distances to two points give a linear equation a*xm + b*ym + c = 0, one per pair.
  float a1 = 2.0f * (x2 - x1), b1 = 2.0f * (y2 - y1), c1 = x1 * x1 + y1 * y1 - x2 * x2 - y2 * y2;
  float a2 = 2.0f * (x2 - x3), b2 = 2.0f * (y2 - y3), c2 = x3 * x3 + y3 * y3 - x2 * x2 - y2 * y2;
  if (x1 == x2) {
    if (b1 == 0 || a2 == 0) {
      // A negative radius reports that no circle was found; xm and ym keep their old values.
      r = -100.0f;
      return;
    }
    ym = -c1 / b1;
    xm = (-c2 - ym * b2) / a2;
  } else {
    float det = b2 * a1 - b1 * a2;
    if (a1 == 0 || det == 0) {
      r = -100.0f;
      return;
    }
    ym = (c1 * a2 - c2 * a1) / det;
    xm = (-ym * b1 - c1) / a1;
  }
  r = distance(x1, y1, xm, ym);
}

}  // extern "C"
