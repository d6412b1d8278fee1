// Ear clipping of the corner ring. The containment test asks a k-d tree of
// the corners still in the ring for those in a box that provably holds every
// corner the exact test could accept, and runs the exact test on those only;
// the answer, and so every ear cut and the area to the last bit, is the one
// the plain walk round the ring gives.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>

#include "area.h"
#include "plane.h"

namespace q6::geo {
namespace {

int64_t nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// The half-plane outside which the side test of one edge rejects every point:
// n . (p - start) <= slack, with n the unit normal towards the rejected side.
struct HalfPlane {
  double nx, ny, c;
};

// Whether the whole box lies beyond one of the half-planes.
bool outside(const HalfPlane (&h)[3], double x0, double y0, double x1, double y1) {
  for (const HalfPlane& p : h)
    if (p.nx * (p.nx > 0 ? x0 : x1) + p.ny * (p.ny > 0 ? y0 : y1) > p.c) return true;
  return false;
}

class CornerTree {
 public:
  CornerTree(const Ring& ring) : x_(ring.x), y_(ring.y) {
    int32_t n = ring.size();
    order_.resize(static_cast<size_t>(n));
    std::iota(order_.begin(), order_.end(), 1);
    leafOf_.assign(static_cast<size_t>(n) + 1, -1);
    alive_.assign(static_cast<size_t>(n) + 1, 1);
    nodes_.reserve(static_cast<size_t>(n / kLeaf * 2 + 2));
    build(0, n, -1);
  }

  void remove(int32_t c) {
    alive_[static_cast<size_t>(c)] = 0;
    for (int32_t k = leafOf_[static_cast<size_t>(c)]; k >= 0; k = nodes_[static_cast<size_t>(k)].parent)
      --nodes_[static_cast<size_t>(k)].live;
  }

  // Whether a live corner other than a, b, c inside the box and the three
  // half-planes passes `accept`. Subtrees outside either are not entered.
  template <class F>
  bool any(const HalfPlane (&h)[3], double x0, double y0, double x1, double y1, int32_t a, int32_t b, int32_t c,
           F&& accept) {
    stack_.clear();
    stack_.push_back(0);
    while (!stack_.empty()) {
      const Node& nd = nodes_[static_cast<size_t>(stack_.back())];
      stack_.pop_back();
      if (nd.live == 0 || nd.x1 < x0 || nd.x0 > x1 || nd.y1 < y0 || nd.y0 > y1) continue;
      if (outside(h, nd.x0, nd.y0, nd.x1, nd.y1)) continue;
      if (nd.left < 0) {
        for (int32_t k = nd.lo; k < nd.hi; ++k) {
          int32_t v = order_[static_cast<size_t>(k)];
          if (!alive_[static_cast<size_t>(v)] || v == a || v == b || v == c) continue;
          double vx = x_[static_cast<size_t>(v)], vy = y_[static_cast<size_t>(v)];
          if (vx < x0 || vx > x1 || vy < y0 || vy > y1 || outside(h, vx, vy, vx, vy)) continue;
          if (accept(v)) return true;
        }
      } else {
        stack_.push_back(nd.right);
        stack_.push_back(nd.left);
      }
    }
    return false;
  }

 private:
  static constexpr int32_t kLeaf = 8;
  struct Node {
    float x0, y0, x1, y1;
    int32_t lo, hi, left, right, parent, live;
  };

  int32_t build(int32_t lo, int32_t hi, int32_t parent) {
    int32_t id = static_cast<int32_t>(nodes_.size());
    Node nd{0, 0, 0, 0, lo, hi, -1, -1, parent, hi - lo};
    nd.x0 = nd.y0 = INFINITY;
    nd.x1 = nd.y1 = -INFINITY;
    for (int32_t k = lo; k < hi; ++k) {
      size_t v = static_cast<size_t>(order_[static_cast<size_t>(k)]);
      nd.x0 = std::min(nd.x0, x_[v]), nd.x1 = std::max(nd.x1, x_[v]);
      nd.y0 = std::min(nd.y0, y_[v]), nd.y1 = std::max(nd.y1, y_[v]);
    }
    nodes_.push_back(nd);
    if (hi - lo <= kLeaf) {
      for (int32_t k = lo; k < hi; ++k) leafOf_[static_cast<size_t>(order_[static_cast<size_t>(k)])] = id;
      return id;
    }
    const std::vector<float>& key = nd.x1 - nd.x0 >= nd.y1 - nd.y0 ? x_ : y_;
    int32_t mid = lo + (hi - lo) / 2;
    std::nth_element(order_.begin() + lo, order_.begin() + mid, order_.begin() + hi,
                     [&](int32_t p, int32_t q) { return key[static_cast<size_t>(p)] < key[static_cast<size_t>(q)]; });
    int32_t l = build(lo, mid, id);
    int32_t r = build(mid, hi, id);
    nodes_[static_cast<size_t>(id)].left = l;
    nodes_[static_cast<size_t>(id)].right = r;
    return id;
  }

  const std::vector<float>& x_;
  const std::vector<float>& y_;
  std::vector<int32_t> order_, leafOf_;
  std::vector<char> alive_;
  std::vector<Node> nodes_;
  std::vector<int32_t> stack_;
};


HalfPlane rejectingSide(float x1, float y1, float x2, float y2, double slack) {
  HalfPlane h;
  if (near(x1 - x2, 0.001)) {  // tested as the vertical line through the start
    h.nx = y1 > y2 ? 1.0 : -1.0;
    h.ny = 0;
  } else {
    double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1, len = std::hypot(dx, dy);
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
  const double slack = 0.002 + 64.0 * std::ldexp(1.0, -24) * scale;
  std::unique_ptr<CornerTree> tree;
  if (useIndex) tree = std::make_unique<CornerTree>(ring);

  auto contains = [&](int32_t a, int32_t b, int32_t c) {
    float ax = X[a], ay = Y[a], bx = X[b], by = Y[b], cx = X[c], cy = Y[c];
    if (tree) {
      HalfPlane h[3] = {rejectingSide(ax, ay, bx, by, slack), rejectingSide(bx, by, cx, cy, slack),
                        rejectingSide(cx, cy, ax, ay, slack)};
      double x0, y0, x1, y1;
      if (!acceptBox(h, scale, x0, y0, x1, y1)) x0 = y0 = -INFINITY, x1 = y1 = INFINITY;
      return tree->any(h, x0, y0, x1, y1, a, b, c, [&](int32_t v) {
        return cornerCountsInside(ax, ay, bx, by, cx, cy, X[static_cast<size_t>(v)], Y[static_cast<size_t>(v)]);
      });
    }
    return cornerInTriangle(X, Y, next, a, b, c);
  };

  int64_t start = nowSeconds();
  int32_t a = 1, left = n, fails = 0;
  for (;;) {
    int32_t b = next[a], c = next[b];
    ++st.attempts;
    if (sideO(X[a], Y[a], X[b], Y[b], X[c], Y[c]) == 1 && !contains(a, b, c)) {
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
    if (nowSeconds() - start > limitSeconds) {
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
