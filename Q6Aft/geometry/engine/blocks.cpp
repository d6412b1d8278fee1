// Building blocks of the area calculation: splitting an arc, the area of a
// triangle and of a circular segment, and the two containment tests.
#include <cmath>

#include "area.h"
#include "plane.h"

namespace q6::geo {

void splitArc(berechnungbildgrenzen& e, berechnungbildgrenzen& added) {
  float x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2;
  float mx = (x1 + x2) / 2.0f, my = (y1 + y2) / 2.0f;
  // The perpendicular bisector of the chord.
  float lx2 = mx, ly2 = my + 100.0f;
  if (!near(y2 - y1, 0.1)) {
    float m = -(x2 - x1) / (y2 - y1);
    lx2 = mx + 100.0f;
    ly2 = m * (mx + 100.0f) + my - m * mx;
  }
  float sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  intersectCircleLine(mx, my, lx2, ly2, e.xm, e.ym, e.radius, sx1, sy1, sx2, sy2, 1.0f);
  short s = sideO(x1, y1, x2, y2, sx1, sy1);
  bool first = s == -1 || (s != 1 && distance(sx2, sy2, x1, y1) > distance(sx1, sy1, x1, y1));
  float px = first ? sx1 : sx2, py = first ? sy1 : sy2;
  added = e;
  added.x1 = px, added.y1 = py;
  e.x2 = px, e.y2 = py;
}

// The side lengths are single; from the squares on the formula cancels badly
// on long thin triangles, so the rest runs in double and only the area is
// rounded back to single.
float triangleArea(float ax, float ay, float bx, float by, float cx, float cy) {
  double a = distance(ax, ay, bx, by), b = distance(ax, ay, cx, cy), c = distance(bx, by, cx, cy);
  double p = a * a, q = b * b, s = c * c;
  double t = p + q - s;
  double radicand = 4.0 * p * q - t * t;
  if (radicand < 0) return 0;
  return static_cast<float>(std::sqrt(radicand) / 4.0);
}

float segmentArea(const berechnungbildgrenzen& e) {
  float x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2, xm = e.xm, ym = e.ym, r = e.radius;
  static const B_String blank(u" ");
  float phi = angle(blank, xm, ym, x1, y1, x2, y2, kPi) * kDegree;
  double phid = phi;
  float area = static_cast<float>(static_cast<double>(r * r / 2.0f) * (phid - std::sin(phid)));
  if ((isArt(e, u'i') && sideO(x1, y1, x2, y2, xm, ym) == -1) ||
      (isArt(e, u'a') && sideO(x2, y2, x1, y1, xm, ym) == -1))
    area = r * r * kPi - area;  // the major segment
  return area;
}

bool pointInArcSegment(const berechnungbildgrenzen& arc, float x, float y) {
  return sideO(arc.x1, arc.y1, arc.x2, arc.y2, x, y) == -1 && arc.radius > distance(x, y, arc.xm, arc.ym);
}

bool cornerCountsInside(float ax, float ay, float bx, float by, float cx, float cy, float vx, float vy) {
  return sideO(ax, ay, bx, by, vx, vy) >= 0 && sideO(bx, by, cx, cy, vx, vy) >= 0 &&
         sideO(cx, cy, ax, ay, vx, vy) >= 0;
}

bool cornerInTriangle(const std::vector<float>& x, const std::vector<float>& y, const std::vector<int32_t>& next,
                      int32_t a, int32_t b, int32_t c) {
  size_t steps = x.size();
  for (int32_t v = next[static_cast<size_t>(c)]; v != a && steps-- > 0; v = next[static_cast<size_t>(v)])
    if (cornerCountsInside(x[a], y[a], x[b], y[b], x[c], y[c], x[v], y[v])) return true;
  return false;
}

}  // namespace q6::geo
