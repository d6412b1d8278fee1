// Ear clipping of the corner ring. The containment test asks a k-d tree of
// the corners still in the ring for those in a box that provably holds every
// corner the exact test could accept, and runs the exact test on those only;
// the answer, and so every ear cut and the area to the last bit, is the one
// the plain walk round the ring gives.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "area.h"
#include "corner_tree.h"
#include "plane.h"

namespace q6::geo {
namespace {

int64_t nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// The side test of one edge with its slope worked out once: the same
// operations on the same values as the side test itself, so the same answer
// for every point.
struct EdgeTest {
  float x1, y1, m;
  bool vertical, flip;
  EdgeTest(float ax, float ay, float bx, float by) : x1(ax), y1(ay), m(0), vertical(near(ax - bx, 0.001)) {
    if (vertical) {
      flip = ay > by;
    } else {
      m = (ay - by) / (ax - bx);
      flip = ax > bx;
    }
  }
  // Whether the side test gives 0 or 1 for the point.
  bool notRight(float xp, float yp) const {
    short r = 0;
    if (vertical) {
      if (near(xp - x1, 0.001)) return true;
      if (xp > x1) r = 1;
      else if (x1 > xp) r = -1;
    } else {
      float yl = (xp - x1) * m + y1;
      if (near(yp - yl, 0.001)) return true;
      if (yl > yp) r = 1;
      else if (yp > yl) r = -1;
    }
    return (flip ? -r : r) >= 0;
  }
};

HalfPlane rejectingSide(float x1, float y1, float x2, float y2, double slack) {
  HalfPlane h;
  if (near(x1 - x2, 0.001)) {  // tested as the vertical line through the start
    h.nx = y1 > y2 ? 1.0 : -1.0;
    h.ny = 0;
  } else {
    double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1, len = std::sqrt(dx * dx + dy * dy);
    h.nx = -dy / len;
    h.ny = dx / len;
  }
  h.c = h.nx * x1 + h.ny * y1 + slack;
  return h;
}

// A box holding every point that passes all three side tests of the triangle,
// or false when the region is not bounded (a degenerate triangle: then the
// half-planes alone narrow the search).
bool acceptBox(const HalfPlane (&h)[3], double scale, double& x0, double& y0, double& x1, double& y1) {
  double cr[3];
  double minDet = INFINITY;
  for (int i = 0; i < 3; ++i) {
    const HalfPlane &p = h[i], &q = h[(i + 1) % 3];
    cr[i] = p.nx * q.ny - p.ny * q.nx;
    minDet = std::min(minDet, std::fabs(cr[i]));
  }
  bool bounded = (cr[0] > 1e-9 && cr[1] > 1e-9 && cr[2] > 1e-9) || (cr[0] < -1e-9 && cr[1] < -1e-9 && cr[2] < -1e-9);
  if (!bounded) return false;
  x0 = y0 = INFINITY;
  x1 = y1 = -INFINITY;
  for (int i = 0; i < 3; ++i) {
    const HalfPlane &p = h[i], &q = h[(i + 1) % 3];
    double vx = (p.c * q.ny - q.c * p.ny) / cr[i];
    double vy = (p.nx * q.c - q.nx * p.c) / cr[i];
    x0 = std::min(x0, vx), x1 = std::max(x1, vx), y0 = std::min(y0, vy), y1 = std::max(y1, vy);
  }
  double pad = 1e-13 * (scale + std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)}) + 1) / minDet;
  x0 -= pad, y0 -= pad, x1 += pad, y1 += pad;
  return std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1);
}

// Whether the ring from corner 1 is convex in exact arithmetic on its
// coordinates: every turn the same way, with room for the rounding of the
// products, and the edges' direction turning round once (the sign of their
// x steps changes twice).
bool convexRing(const Ring& ring) {
  const int32_t n = ring.size();
  if (n < 3) return false;
  const auto &X = ring.x, &Y = ring.y;
  int turn = 0, changes = 0, firstDx = 0, lastDx = 0;
  int32_t a = 1;
  for (int32_t i = 0; i < n; ++i) {
    int32_t b = ring.next[a], c = ring.next[b];
    if (b < 1 || b > n || c < 1 || c > n || (i + 1 < n) == (b == 1)) return false;
    double ux = double(X[b]) - X[a], uy = double(Y[b]) - Y[a], vx = double(X[c]) - X[b], vy = double(Y[c]) - Y[b];
    double p = ux * vy, q = uy * vx, cross = p - q;
    if (!(std::fabs(cross) > 1e-12 * (std::fabs(p) + std::fabs(q)))) return false;
    int t = cross > 0 ? 1 : -1;
    if (turn && t != turn) return false;
    turn = t;
    int dx = ux > 0 ? 1 : ux < 0 ? -1 : 0;
    if (dx) {
      if (!firstDx) firstDx = dx;
      else if (dx != lastDx) ++changes;
      lastDx = dx;
    }
    a = b;
  }
  if (firstDx && firstDx != lastDx) ++changes;
  return changes == 2;
}

}  // namespace

ClipStats clipEars(Ring& ring, float& area, bool useIndex, int limitSeconds, const AreaObserver* observer) {
  ClipStats st;
  int32_t n = ring.size();
  if (n < 1) return st;
  auto& X = ring.x;
  auto& Y = ring.y;
  auto& next = ring.next;

  // The box bound rests on error bounds of single-precision arithmetic that
  // hold for finite coordinates of moderate size; anything else walks.
  double scale = 0;
  for (int32_t v = 1; v <= n && useIndex; ++v) {
    if (!std::isfinite(X[v]) || !std::isfinite(Y[v])) useIndex = false;
    scale = std::max({scale, std::fabs(static_cast<double>(X[v])), std::fabs(static_cast<double>(Y[v]))});
  }
  if (scale > 1e12) useIndex = false;
  const double slack = 0.002 + 16.0 * std::ldexp(1.0, -24) * scale;
  std::unique_ptr<CornerTree> tree;
  // On a convex ring the clipping cuts a fan from corner 1, ear (1, b, c)
  // after ear, while no other corner passes the containment test. Those
  // left run from d (after c) to the last corner; along a convex ring n . p
  // rises and falls once for any direction n, so when b lies below both ends
  // of the edge c -> 1, the corners of d .. last not beyond that edge's
  // widened half-plane are a few from d on and from the last back. They get
  // the exact test; the rest cannot pass. Once that does not settle an ear,
  // the tree is built of the corners still there and the clipping goes on.
  bool fan = useIndex && convexRing(ring);
  std::vector<int32_t> prev;
  int32_t last = 1;
  if (fan) {
    prev.assign(size_t(n) + 1, 0);
    for (int32_t v = 1; v <= n; ++v) prev[size_t(next[v])] = v;
    last = prev[1];
  }
  const double margin = 1e-9 * (scale + 1);
  auto fanEar = [&](int32_t a, int32_t b, int32_t c) {
    if (a != 1) return false;
    int32_t d = next[c];
    if (d == a) return true;
    HalfPlane h = rejectingSide(X[c], Y[c], X[a], Y[a], slack);
    auto at = [&](int32_t v) { return h.nx * X[v] + h.ny * Y[v]; };
    if (!(at(b) < std::min(at(a), at(c)) - margin)) return false;
    const EdgeTest e0(X[a], Y[a], X[b], Y[b]), e1(X[b], Y[b], X[c], Y[c]), e2(X[c], Y[c], X[a], Y[a]);
    int budget = 32;
    auto passes = [&](int32_t v) {
      return --budget < 0 || (e0.notRight(X[v], Y[v]) && e1.notRight(X[v], Y[v]) && e2.notRight(X[v], Y[v]));
    };
    int32_t v = d;
    for (; !(at(v) > h.c + margin); v = next[v]) {
      if (passes(v)) return false;
      if (v == last) return true;
    }
    for (int32_t w = last; w != v && !(at(w) > h.c + margin); w = prev[size_t(w)])
      if (passes(w)) return false;
    return true;
  };
  auto buildTree = [&](int32_t from) {
    std::vector<int32_t> live;
    int32_t v = from;
    do {
      live.push_back(v);
      v = next[v];
    } while (v != from && live.size() <= size_t(n));
    tree = std::make_unique<CornerTree>(ring, live);
  };
  if (useIndex && !fan) buildTree(1);

  auto contains = [&](int32_t a, int32_t b, int32_t c) {
    float ax = X[a], ay = Y[a], bx = X[b], by = Y[b], cx = X[c], cy = Y[c];
    if (tree) {
      Query q{{rejectingSide(ax, ay, bx, by, slack), rejectingSide(bx, by, cx, cy, slack),
               rejectingSide(cx, cy, ax, ay, slack)},
              0, 0, 0, 0, a, b, c};
      if (!acceptBox(q.h, scale, q.x0, q.y0, q.x1, q.y1)) q.x0 = q.y0 = -INFINITY, q.x1 = q.y1 = INFINITY;
      // The long edges of a thin triangle reject the most: test them first.
      double l[3] = {std::fabs(double(bx) - ax) + std::fabs(double(by) - ay),
                     std::fabs(double(cx) - bx) + std::fabs(double(cy) - by),
                     std::fabs(double(ax) - cx) + std::fabs(double(ay) - cy)};
      if (l[0] < l[1]) std::swap(q.h[0], q.h[1]), std::swap(l[0], l[1]);
      if (l[1] < l[2]) std::swap(q.h[1], q.h[2]), std::swap(l[1], l[2]);
      if (l[0] < l[1]) std::swap(q.h[0], q.h[1]);
      // Most searches find no corner at all: the edges' slopes only then.
      std::optional<EdgeTest> e[3];
      return tree->any(q, [&](float vx, float vy) {
        if (!e[0]) e[0].emplace(ax, ay, bx, by), e[1].emplace(bx, by, cx, cy), e[2].emplace(cx, cy, ax, ay);
        return e[0]->notRight(vx, vy) && e[1]->notRight(vx, vy) && e[2]->notRight(vx, vy);
      });
    }
    return cornerInTriangle(X, Y, next, a, b, c);
  };

  int64_t start = nowSeconds();
  int32_t a = 1, left = n, fails = 0;
  for (;;) {
    int32_t b = next[a], c = next[b];
    ++st.attempts;
    bool ear = sideO(X[a], Y[a], X[b], Y[b], X[c], Y[c]) == 1;
    if (fan && !(ear && fanEar(a, b, c))) {
      fan = false;
      buildTree(a);
    }
    if (ear && (fan || !contains(a, b, c))) {
      st.fan += fan;
      float t = triangleArea(X[a], Y[a], X[b], Y[b], X[c], Y[c]);
      area += t;
      if (observer && observer->ear) observer->ear({a, b, c, {X[a], X[b], X[c]}, {Y[a], Y[b], Y[c]}, t});
      next[a] = c;
      if (tree) tree->remove(b);
      --left, fails = 0, ++st.ears;
    } else {
      a = next[a];
      ++fails;
    }
    // The clock is read every so many attempts: each costs little.
    if ((st.attempts & 255) == 0 && nowSeconds() - start > limitSeconds) {
      st.timedOut = true;
      break;
    }
    if (next[next[a]] == a) break;
    // A whole round without an ear: every further attempt repeats one made.
    if (fails >= left) break;
  }
  return st;
}

}  // namespace q6::geo
