// Arcs and angles: rounding, the angle between two rays, point on an arc,
// projection onto an arc, opposite directions and the angle bisector.
#include <Q6Aft/exports/geometry.h>
#include <Q6Aft/frame/frame.h>

#include <cmath>
#include <utility>

#include "engine/plane.h"

using namespace q6::geo;

namespace {

// Nearer of two points to P (the second on a tie).
void nearer(const float (&x)[2], const float (&y)[2], float xp, float yp, float& xo, float& yo) {
  int pick = distance(x[0], y[0], xp, yp) < distance(x[1], y[1], xp, yp) ? 0 : 1;
  xo = x[pick], yo = y[pick];
}

}  // namespace

extern "C" {

float F_allg_runden(float& x, short& n) {
  q6::Frame frame(q6::code::F_allg_runden);
  return round(x, n);
}

float F_allg_winkel(B_String& modus, float& x1, float& y1, float& x2, float& y2, float& x3, float& y3, float& pi) {
  q6::Frame frame(q6::code::F_allg_winkel);
  return angle(modus, x1, y1, x2, y2, x3, y3, pi);
}

// The arc's ends and P are turned into angles around the centre and only these are compared, so
// P's distance from the centre plays no part. The answer is -1 for inside and 0 otherwise, also
// when the mode maps to Side::Other.
short F_punktinbogen(B_String& bogenmodus, B_String& richtung, float& xm, float& ym, float& xa, float& ya, float& xe,
                     float& ye, float& xp, float& yp) {
  q6::Frame frame(q6::code::F_punktinbogen);
  float tol = 0;
  char16_t option = 0;
  if (bogenmodus.str() == u"P") {
    tol = 2;
  } else if (bogenmodus.leftB(2).str() == u"P0") {
    // The option letter has to be read before the mode is overwritten with plain P, which the
    // caller's string then holds too. tol stays 0 on this branch.
    option = bogenmodus.str().back();
    bogenmodus = B_String(u"P");
  }
  // One horizontal ray from the centre towards smaller x serves all three angles, which makes them
  // comparable.
  float xr = xm - 1000.0f;
  float start = angle(bogenmodus, xm, ym, xr, ym, xa, ya, kPi);
  float end = angle(bogenmodus, xm, ym, xr, ym, xe, ye, kPi);
  float p = angle(bogenmodus, xm, ym, xr, ym, xp, yp, kPi);
  if (richtung.str() == u"a") std::swap(start, end);
  if (option == u'Q') {
    if (start > end) std::swap(start, end);
    // Q picks the shorter way round whatever the order of the ends: 10 and 350 are 340 degrees
    // apart, so start becomes 350 and end 10.
    if (end - start > 180.0f) std::swap(start, end);
  }
  Side mode = sideOf(bogenmodus);
  if (mode == Side::Other) return 0;
  float lo = mode == Side::P ? start - tol : start, hi = mode == Side::P ? end + tol : end;
  // When end is not above start the arc runs through 0 and is tested in two pieces: from 350 to
  // 10, both 355 and 5 are inside.
  bool inside = end > start ? lo <= p && p <= hi : (lo <= p && p <= 360.0f) || (0.0f <= p && p <= hi);
  return inside ? -1 : 0;
}

void P_lotbogen(B_String& versatz, float& x1, float& y1, float& x2, float& y2, float& xm, float& ym, float& r,
                float& d, float& xp, float& yp, float& xf, float& yf) {
  q6::Frame frame(q6::code::P_lotbogen);
  float lx1, ly1, lx2, ly2;
  if (near(x1 - x2, 0.1)) {
    lx1 = x1, ly1 = yp, lx2 = x1 + 100.0f, ly2 = yp;
  } else if (near(y1 - y2, 0.1)) {
    lx1 = xp, ly1 = y1, lx2 = xp, ly2 = y1 + 100.0f;
  } else {
    // Slope of the perpendicular: a line from (0,0) to (100,50) gives -2. The two branches above
    // take the upright and level lines, the level one because it would divide by almost 0 here.
    float m = -(x2 - x1) / (y2 - y1);
    lx1 = xp, ly1 = yp, lx2 = xp + 100.0f, ly2 = yp + 100.0f * m;
  }
  float radius = versatz.str() == u"a" ? r - d : r + d;
  float sx[2] = {0, 0}, sy[2] = {0, 0};
  intersectCircleLine(lx1, ly1, lx2, ly2, xm, ym, radius, sx[0], sy[0], sx[1], sy[1], 1.0f);
  nearer(sx, sy, xp, yp, xf, yf);
}

short F_richtungumgekehrt(echtkoord& a, echtkoord& b) {
  q6::Frame frame(q6::code::F_richtungumgekehrt);
  float bx1 = b.x1, by1 = b.y1, bx2 = b.x2, by2 = b.y2, ax1 = a.x1, ay1 = a.y1;
  if (absS(bx1 - bx2) < 1.0f && absS(by1 - by2) < 1.0f) return -1;
  // Shifts b so that it starts where a starts, which lets one angle at that point compare the
  // directions. Exactly 90 degrees does not count as reversed.
  float ex = bx2 + ax1 - bx1, ey = by2 + ay1 - by1;
  return angle(B_String(), ax1, ay1, a.x2, a.y2, ex, ey, kPi) > 90.0f ? -1 : 0;
}

void P_allg_winkelhalbierende(echtkoord& halbierende, echtkoord& a, echtkoord& b) {
  q6::Frame frame(q6::code::P_allg_winkelhalbierende);
  float ax1 = a.x1, ay1 = a.y1, cx = a.x2, cy = a.y2, bx1 = b.x1, by1 = b.y1, bx2 = b.x2, by2 = b.y2;
  float la = distance(ax1, ay1, cx, cy), lb = distance(bx1, by1, bx2, by2);
  // The corner is a's end point. Half the shorter length keeps the circle around it within reach
  // of both segments.
  float r = (la > lb ? lb : la) / 2.0f;
  // The point on each segment at distance r from the corner.
  auto onSegment = [&](float x1, float y1, float x2, float y2, float& px, float& py) {
    float sx[2] = {0, 0}, sy[2] = {0, 0};
    intersectCircleLine(x1, y1, x2, y2, cx, cy, r, sx[0], sy[0], sx[1], sy[1], 1.0f);
    int pick = inSegmentExtent(x1, y1, x2, y2, sx[0], sy[0]) ? 0 : 1;
    px = sx[pick], py = sy[pick];
  };
  float pax, pay, pbx, pby;
  onSegment(ax1, ay1, cx, cy, pax, pay);
  onSegment(bx1, by1, bx2, by2, pbx, pby);
  // Both points are equally far from the corner, so circles of equal radius around them meet on
  // the bisector. The extra 100 makes the circles overlap: points 40 apart get radius 140.
  float big = distance(pax, pay, pbx, pby) + 100.0f;
  float hx1 = halbierende.x1, hy1 = halbierende.y1, hx2 = halbierende.x2, hy2 = halbierende.y2;
  intersectCircles(pax, pay, big, pbx, pby, big, hx1, hy1, hx2, hy2, 1.0f);
  halbierende.x1 = hx1, halbierende.y1 = hy1, halbierende.x2 = hx2, halbierende.y2 = hy2;
}

}  // extern "C"
