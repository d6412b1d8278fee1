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

// What a search asks of the tree: the three widened half-planes and the box
// around them; `a`, `b`, `c` are the triangle's own corners.
struct Query {
  HalfPlane h[3];
  double x0, y0, x1, y1;
  int32_t a, b, c;

  // Whether the box (x0, y0)-(x1, y1) may hold a point the exact test accepts.
  bool meets(double bx0, double by0, double bx1, double by1) const {
    if (bx1 < x0 || bx0 > x1 || by1 < y0 || by0 > y1) return false;
    for (const HalfPlane& p : h)
      if (p.nx * (p.nx > 0 ? bx0 : bx1) + p.ny * (p.ny > 0 ? by0 : by1) > p.c) return false;
    return true;
  }
  bool meets(double x, double y) const {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    for (const HalfPlane& p : h)
      if (p.nx * x + p.ny * y > p.c) return false;
    return true;
  }
};

// A k-d tree of the corners. The corners are stored in tree order, those
// still in the ring first within each leaf; every box is refitted to the
// live corners as corners are clipped, so that the clipped part of the ring
// costs nothing. A node holds its children's boxes and live counts, so a
// search decides on both children with the one node it has loaded.
class CornerTree {
 public:
  explicit CornerTree(const Ring& ring) {
    int32_t n = ring.size();
    pts_.resize(static_cast<size_t>(n));
    for (int32_t v = 1; v <= n; ++v) pts_[static_cast<size_t>(v - 1)] = {ring.x[v], ring.y[v], v};
    leafOf_.assign(static_cast<size_t>(n) + 1, -1);
    pos_.assign(static_cast<size_t>(n) + 1, -1);
    nodes_.reserve(static_cast<size_t>(n / kLeaf * 2 + 2));
    root_ = build(0, n, -1, 0);
    id_.resize(static_cast<size_t>(n));
    px_.resize(static_cast<size_t>(n));
    py_.resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      const Pt& p = pts_[static_cast<size_t>(k)];
      id_[static_cast<size_t>(k)] = p.id, px_[static_cast<size_t>(k)] = p.x, py_[static_cast<size_t>(k)] = p.y;
      pos_[static_cast<size_t>(p.id)] = k;
    }
    pts_ = {};
  }

  void remove(int32_t c) {
    int32_t leaf = leafOf_[static_cast<size_t>(c)];
    Node& nd = nodes_[static_cast<size_t>(leaf)];
    int32_t k = pos_[static_cast<size_t>(c)], last = nd.lo + nd.leafLive() - 1;
    int32_t other = id_[static_cast<size_t>(last)];
    std::swap(id_[static_cast<size_t>(k)], id_[static_cast<size_t>(last)]);
    std::swap(px_[static_cast<size_t>(k)], px_[static_cast<size_t>(last)]);
    std::swap(py_[static_cast<size_t>(k)], py_[static_cast<size_t>(last)]);
    pos_[static_cast<size_t>(other)] = k, pos_[static_cast<size_t>(c)] = last;
    --nd.leafLive();
    Box box = INFINITE_EMPTY;
    for (int32_t j = nd.lo; j < nd.lo + nd.leafLive(); ++j) box.grow(px_[static_cast<size_t>(j)], py_[static_cast<size_t>(j)]);
    // Up the tree: each parent's slot for the child, then its own union.
    for (int32_t at = leaf;;) {
      Node& me = nodes_[static_cast<size_t>(at)];
      if (me.parent < 0) {
        rootBox_ = box, --rootLive_;
        break;
      }
      Node& up = nodes_[static_cast<size_t>(me.parent)];
      up.box[me.slot] = box;
      --up.live[me.slot];
      box = up.box[0];
      box.grow(up.box[1]);
      at = me.parent;
    }
  }

  // Whether a live corner other than the triangle's own that meets the query
  // passes `accept`.
  template <class F>
  bool any(const Query& q, F&& accept) const {
    if (rootLive_ == 0 || !q.meets(rootBox_.x0, rootBox_.y0, rootBox_.x1, rootBox_.y1)) return false;
    int32_t stack[128];
    int sp = 0;
    stack[sp++] = root_;
    while (sp > 0) {
      const Node& nd = nodes_[static_cast<size_t>(stack[--sp])];
      if (nd.child[0] < 0) {
        for (int32_t k = nd.lo, end = nd.lo + nd.leafLive(); k < end; ++k) {
          double vx = px_[static_cast<size_t>(k)], vy = py_[static_cast<size_t>(k)];
          if (!q.meets(vx, vy)) continue;
          int32_t v = id_[static_cast<size_t>(k)];
          if (v == q.a || v == q.b || v == q.c) continue;
          if (accept(px_[static_cast<size_t>(k)], py_[static_cast<size_t>(k)])) return true;
        }
        continue;
      }
      for (int s : {1, 0}) {
        const Box& b = nd.box[s];
        if (nd.live[s] > 0 && q.meets(b.x0, b.y0, b.x1, b.y1)) stack[sp++] = nd.child[s];
      }
    }
    return false;
  }

 private:
  static constexpr int32_t kLeaf = 16;
  struct Box {
    float x0, y0, x1, y1;
    void grow(float x, float y) {
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    void grow(const Box& o) {
      x0 = std::min(x0, o.x0), x1 = std::max(x1, o.x1), y0 = std::min(y0, o.y0), y1 = std::max(y1, o.y1);
    }
  };
  static constexpr Box INFINITE_EMPTY{INFINITY, INFINITY, -INFINITY, -INFINITY};
  // Inner node: the children's boxes, live counts and ids. Leaf: child[0] is
  // -1 and live[0] counts its live corners, which start at lo.
  struct alignas(64) Node {
    Box box[2];
    int32_t child[2], live[2];
    int32_t lo, parent, slot;
    int32_t& leafLive() { return live[0]; }
    int32_t leafLive() const { return live[0]; }
  };

  // Builds the subtree of positions lo..hi and returns its id; `box` gets its box.
  int32_t build(int32_t lo, int32_t hi, int32_t parent, int slot, Box* boxOut = nullptr) {
    int32_t id = static_cast<int32_t>(nodes_.size());
    nodes_.push_back(Node{{INFINITE_EMPTY, INFINITE_EMPTY}, {-1, -1}, {hi - lo, 0}, lo, parent, slot});
    Box box = INFINITE_EMPTY;
    for (int32_t k = lo; k < hi; ++k) box.grow(pts_[static_cast<size_t>(k)].x, pts_[static_cast<size_t>(k)].y);
    if (boxOut) *boxOut = box;
    if (parent < 0) rootBox_ = box, rootLive_ = hi - lo;
    if (hi - lo <= kLeaf) {
      for (int32_t k = lo; k < hi; ++k) leafOf_[static_cast<size_t>(pts_[static_cast<size_t>(k)].id)] = id;
      return id;
    }
    bool byX = box.x1 - box.x0 >= box.y1 - box.y0;
    int32_t mid = lo + (hi - lo) / 2;
    std::nth_element(pts_.begin() + lo, pts_.begin() + mid, pts_.begin() + hi,
                     [byX](const Pt& p, const Pt& q) { return byX ? p.x < q.x : p.y < q.y; });
    Box lb, rb;
    int32_t l = build(lo, mid, id, 0, &lb);
    int32_t r = build(mid, hi, id, 1, &rb);
    Node& nd = nodes_[static_cast<size_t>(id)];
    nd.child[0] = l, nd.child[1] = r;
    nd.live[0] = mid - lo, nd.live[1] = hi - mid;
    nd.box[0] = lb, nd.box[1] = rb;
    return id;
  }

  struct Pt {
    float x, y;
    int32_t id;
  };
  std::vector<Pt> pts_;  // while building
  std::vector<int32_t> id_, pos_, leafOf_;
  std::vector<float> px_, py_;
  std::vector<Node> nodes_;
  int32_t root_ = 0, rootLive_ = 0;
  Box rootBox_ = INFINITE_EMPTY;
};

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
  if (useIndex) tree = std::make_unique<CornerTree>(ring);

  auto contains = [&](int32_t a, int32_t b, int32_t c) {
    float ax = X[a], ay = Y[a], bx = X[b], by = Y[b], cx = X[c], cy = Y[c];
    if (tree) {
      Query q{{rejectingSide(ax, ay, bx, by, slack), rejectingSide(bx, by, cx, cy, slack),
               rejectingSide(cx, cy, ax, ay, slack)},
              0, 0, 0, 0, a, b, c};
      if (!acceptBox(q.h, scale, q.x0, q.y0, q.x1, q.y1)) q.x0 = q.y0 = -INFINITY, q.x1 = q.y1 = INFINITY;
      const EdgeTest e1(ax, ay, bx, by), e2(bx, by, cx, cy), e3(cx, cy, ax, ay);
      return tree->any(q, [&](float vx, float vy) {
        return e1.notRight(vx, vy) && e2.notRight(vx, vy) && e3.notRight(vx, vy);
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
