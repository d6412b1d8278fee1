// The index of the ear clipping: a k-d tree of the corners still in the ring,
// asked for those that may lie in a widened triangle.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "area.h"

namespace q6::geo {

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
};

// The tree is complete and stored level by level (the children of node i are
// 2i + 1 and 2i + 2), so that a node is nothing but its children's boxes, in
// double and laid out so that both children are tested at once. The corners
// are stored in tree order, those still in the ring first within each leaf;
// every box is refitted to the live corners as corners are clipped, an empty
// box rejecting every query, so that the clipped part of the ring costs
// nothing.
class CornerTree {
 public:
  explicit CornerTree(const Ring& ring) : CornerTree(ring, allCorners(ring)) {}
  // A tree of only the corners `live` (the others have left the ring).
  CornerTree(const Ring& ring, const std::vector<int32_t>& live) {
    int32_t n = static_cast<int32_t>(live.size());
    depth_ = 0;
    while ((int64_t(n) + (int64_t(1) << depth_) - 1) >> depth_ > kLeaf) ++depth_;
    firstLeaf_ = (int32_t(1) << depth_) - 1;
    inner_.resize(static_cast<size_t>(firstLeaf_));
    leafLo_.resize(static_cast<size_t>(firstLeaf_) + 1);
    leafLive_.resize(static_cast<size_t>(firstLeaf_) + 1);
    leafOf_.assign(static_cast<size_t>(ring.size()) + 1, -1);
    pos_.assign(static_cast<size_t>(ring.size()) + 1, -1);
    std::vector<Pt> pts(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      int32_t v = live[static_cast<size_t>(k)];
      pts[static_cast<size_t>(k)] = {ring.x[v], ring.y[v], v};
    }
    rootBox_ = build(pts, 0, 0, n);
    rootLive_ = n;
    id_.resize(static_cast<size_t>(n));
    px_.resize(static_cast<size_t>(n) + 1);
    py_.resize(static_cast<size_t>(n) + 1);
    for (int32_t k = 0; k < n; ++k) {
      const Pt& p = pts[static_cast<size_t>(k)];
      id_[static_cast<size_t>(k)] = p.id, px_[static_cast<size_t>(k)] = p.x, py_[static_cast<size_t>(k)] = p.y;
      pos_[static_cast<size_t>(p.id)] = k;
    }
  }

  void remove(int32_t c) {
    int32_t leaf = leafOf_[static_cast<size_t>(c)];
    int32_t lo = leafLo_[static_cast<size_t>(leaf)], live = --leafLive_[static_cast<size_t>(leaf)];
    int32_t k = pos_[static_cast<size_t>(c)], last = lo + live;
    int32_t other = id_[static_cast<size_t>(last)];
    std::swap(id_[static_cast<size_t>(k)], id_[static_cast<size_t>(last)]);
    std::swap(px_[static_cast<size_t>(k)], px_[static_cast<size_t>(last)]);
    std::swap(py_[static_cast<size_t>(k)], py_[static_cast<size_t>(last)]);
    pos_[static_cast<size_t>(other)] = k, pos_[static_cast<size_t>(c)] = last;
    Box box = kEmpty;
    for (int32_t j = lo; j < lo + live; ++j) box.grow(px_[static_cast<size_t>(j)], py_[static_cast<size_t>(j)]);
    // Up the tree: each parent's slot for the child, then its own union;
    // where a slot keeps its box, so do all above it.
    for (int32_t at = leaf + firstLeaf_; at > 0;) {
      int32_t up = (at - 1) / 2, slot = (at - 1) % 2;
      Inner& nd = inner_[static_cast<size_t>(up)];
      if (nd.x0[slot] == box.x0 && nd.y0[slot] == box.y0 && nd.x1[slot] == box.x1 && nd.y1[slot] == box.y1) {
        --rootLive_;
        return;
      }
      nd.x0[slot] = box.x0, nd.y0[slot] = box.y0, nd.x1[slot] = box.x1, nd.y1[slot] = box.y1;
      box = {std::min(nd.x0[0], nd.x0[1]), std::min(nd.y0[0], nd.y0[1]), std::max(nd.x1[0], nd.x1[1]),
             std::max(nd.y1[0], nd.y1[1])};
      at = up;
    }
    rootBox_ = box, --rootLive_;
  }

  // Whether a live corner other than the triangle's own that meets the query
  // passes `accept`.
  template <class F>
  bool any(const Query& q, F&& accept) const {
    if (rootLive_ == 0 || !meets(q, rootBox_)) return false;
    // n . corner, the corner deepest in the half-plane, as the sum of both
    // corners' terms, one of which is 0 (empty boxes give NaN, and fail).
    D2 nxp[3], nxn[3], nyp[3], nyn[3], c[3];
    for (int i = 0; i < 3; ++i) {
      const HalfPlane& p = q.h[i];
      nxp[i] = D2{} + std::max(p.nx, 0.0), nxn[i] = D2{} + std::min(p.nx, 0.0);
      nyp[i] = D2{} + std::max(p.ny, 0.0), nyn[i] = D2{} + std::min(p.ny, 0.0);
      c[i] = D2{} + p.c;
    }
    const D2 qx0 = D2{} + q.x0, qy0 = D2{} + q.y0, qx1 = D2{} + q.x1, qy1 = D2{} + q.y1;
    int32_t stack[128];
    int sp = 0;
    stack[sp++] = 0;
    while (sp > 0) {
      int32_t at = stack[--sp];
      if (at >= firstLeaf_) {
        int32_t leaf = at - firstLeaf_;
        // Two corners at a time; past the end of the live ones the second is
        // a clipped corner or the next leaf's, and is not looked at.
        for (int32_t k = leafLo_[static_cast<size_t>(leaf)], end = k + leafLive_[static_cast<size_t>(leaf)]; k < end;
             k += 2) {
          const D2 x{px_[static_cast<size_t>(k)], px_[static_cast<size_t>(k) + 1]},
              y{py_[static_cast<size_t>(k)], py_[static_cast<size_t>(k) + 1]};
          L2 m = (q.h[0].nx * x + q.h[0].ny * y <= c[0]) & (q.h[1].nx * x + q.h[1].ny * y <= c[1]) &
                 (q.h[2].nx * x + q.h[2].ny * y <= c[2]);
          if (!(m[0] | m[1])) continue;
          for (int32_t j = k; j < std::min(k + 2, end); ++j) {
            if (!m[j - k]) continue;
            int32_t v = id_[static_cast<size_t>(j)];
            if (v == q.a || v == q.b || v == q.c) continue;
            if (accept(px_[static_cast<size_t>(j)], py_[static_cast<size_t>(j)])) return true;
          }
        }
        continue;
      }
      const Inner& nd = inner_[static_cast<size_t>(at)];
      L2 m = (nd.x1 >= qx0) & (nd.x0 <= qx1) & (nd.y1 >= qy0) & (nd.y0 <= qy1);
      for (int i = 0; i < 3; ++i) m &= ((nxp[i] * nd.x0 + nxn[i] * nd.x1) + (nyp[i] * nd.y0 + nyn[i] * nd.y1)) <= c[i];
      if (m[1]) stack[sp++] = 2 * at + 2;
      if (m[0]) stack[sp++] = 2 * at + 1;
    }
    return false;
  }

 private:
  static constexpr int32_t kLeaf = 16;
  typedef double D2 __attribute__((vector_size(16)));
  typedef int64_t L2 __attribute__((vector_size(16)));
  struct Box {
    double x0, y0, x1, y1;
    void grow(double x, double y) {
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  };
  static constexpr Box kEmpty{INFINITY, INFINITY, -INFINITY, -INFINITY};
  // The boxes of an inner node's two children.
  struct alignas(64) Inner {
    D2 x0, y0, x1, y1;
  };
  struct Pt {
    float x, y;
    int32_t id;
  };

  static std::vector<int32_t> allCorners(const Ring& ring) {
    std::vector<int32_t> v(static_cast<size_t>(std::max(ring.size(), 0)));
    for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<int32_t>(k) + 1;
    return v;
  }
  // Whether the box may hold a point the exact test accepts.
  static bool meets(const Query& q, const Box& b) {
    if (b.x1 < q.x0 || b.x0 > q.x1 || b.y1 < q.y0 || b.y0 > q.y1) return false;
    for (const HalfPlane& p : q.h)
      if (p.nx * (p.nx > 0 ? b.x0 : b.x1) + p.ny * (p.ny > 0 ? b.y0 : b.y1) > p.c) return false;
    return true;
  }
  // The same for a point: the box around the half-planes adds nothing here.
  static bool meets(const Query& q, double x, double y) {
    for (const HalfPlane& p : q.h)
      if (p.nx * x + p.ny * y > p.c) return false;
    return true;
  }

  // Builds the subtree of node `at` over positions lo..hi and returns its box.
  Box build(std::vector<Pt>& pts, int32_t at, int32_t lo, int32_t hi) {
    if (at >= firstLeaf_) {
      Box box = kEmpty;
      for (int32_t k = lo; k < hi; ++k) {
        const Pt& p = pts[static_cast<size_t>(k)];
        box.grow(p.x, p.y);
        leafOf_[static_cast<size_t>(p.id)] = at - firstLeaf_;
      }
      leafLo_[static_cast<size_t>(at - firstLeaf_)] = lo;
      leafLive_[static_cast<size_t>(at - firstLeaf_)] = hi - lo;
      return box;
    }
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int32_t k = lo; k < hi; ++k) {
      const Pt& p = pts[static_cast<size_t>(k)];
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    bool byX = x1 - x0 >= y1 - y0;
    int32_t mid = lo + (hi - lo) / 2;
    if (byX)
      std::nth_element(pts.begin() + lo, pts.begin() + mid, pts.begin() + hi,
                       [](const Pt& p, const Pt& q) { return p.x < q.x; });
    else
      std::nth_element(pts.begin() + lo, pts.begin() + mid, pts.begin() + hi,
                       [](const Pt& p, const Pt& q) { return p.y < q.y; });
    Box l = build(pts, 2 * at + 1, lo, mid), r = build(pts, 2 * at + 2, mid, hi);
    Inner& nd = inner_[static_cast<size_t>(at)];
    nd.x0 = D2{l.x0, r.x0}, nd.y0 = D2{l.y0, r.y0}, nd.x1 = D2{l.x1, r.x1}, nd.y1 = D2{l.y1, r.y1};
    return {std::min(l.x0, r.x0), std::min(l.y0, r.y0), std::max(l.x1, r.x1), std::max(l.y1, r.y1)};
  }

  int depth_ = 0;
  int32_t firstLeaf_ = 0;
  std::vector<Inner> inner_;
  std::vector<int32_t> leafLo_, leafLive_;
  std::vector<int32_t> id_, pos_, leafOf_;
  std::vector<float> px_, py_;
  int32_t rootLive_ = 0;
  Box rootBox_ = kEmpty;
};

}  // namespace q6::geo
