// Merging of the elements that continue each other: straight edges with the
// same code on one line (or parallel), arcs around the same centre. Each
// element examines those behind it, round the ring, until one of another kind
// or code. The fast form finds the same merges in the same order without
// looking at every edge of a long run: edges are kept in buckets of their
// slope, and only those in the buckets next to the current slope are tested.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "area.h"
#include "merge.h"
#include "plane.h"

namespace q6::geo {
namespace {

using Elems = std::vector<berechnungbildgrenzen>;

// The end point of arc i after absorbing arc j (same centre).
void absorbArc(berechnungbildgrenzen& ei, const berechnungbildgrenzen& ej) {
  if (ei.radius.get() == ej.radius.get()) {
    ei.x2 = ej.x2.get(), ei.y2 = ej.y2.get();
    return;
  }
  float ex = ej.x2, ey = ej.y2, sx[2] = {0, 0}, sy[2] = {0, 0};
  intersectCircleLine(ex, ey, ej.xm, ej.ym, ei.xm, ei.ym, ei.radius, sx[0], sy[0], sx[1], sy[1], 1.0f);
  int pick = distance(sx[0], sy[0], ex, ey) < distance(sx[1], sy[1], ex, ey) ? 0 : 1;
  ei.x2 = sx[pick], ei.y2 = sy[pick];
}

bool sameCentre(const berechnungbildgrenzen& a, const berechnungbildgrenzen& b) {
  return a.xm.get() == b.xm.get() && a.ym.get() == b.ym.get();
}

// Whether arc i may absorb arc j: same centre, and the merged arc must not
// close on its own start. A closed arc has no chord, so its segment would
// count as the whole disc and a round element built of arcs would get its
// area twice.
bool absorbs(const berechnungbildgrenzen& ei, const berechnungbildgrenzen& ej) {
  if (!sameCentre(ei, ej)) return false;
  berechnungbildgrenzen merged = ei;
  absorbArc(merged, ej);
  return !(near(merged.x2 - merged.x1, 0.1) && near(merged.y2 - merged.y1, 0.1));
}

bool parallelEdges(const berechnungbildgrenzen& a, const berechnungbildgrenzen& b) {
  return parallel(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2);
}

// Slope classes: vertical edges, buckets of 0.001 in slope, and exact slopes
// where single precision cannot tell values 0.001 apart.
constexpr int64_t kVertical = INT64_MIN;
constexpr double kBucketed = 1073741824.0;  // 2^30

struct SlopeClass {
  bool usable;  // false: never parallel to anything (NaN or infinite slope)
  bool vertical;
  bool exact;
  int64_t key;
};

SlopeClass classify(const berechnungbildgrenzen& e) {
  float x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2;
  if (near(x1 - x2, 0.1)) return {true, true, false, kVertical};
  float m = (y1 - y2) / (x1 - x2);
  if (!std::isfinite(m)) return {false, false, false, 0};
  if (std::fabs(m) >= kBucketed) {
    uint32_t bits;
    std::memcpy(&bits, &m, 4);
    return {true, false, true, bits};
  }
  return {true, false, false, static_cast<int64_t>(std::floor(static_cast<double>(m) * 1000.0))};
}

class FastMerge {
 public:
  FastMerge(Elems& el, int32_t n, std::vector<char>& mark) : el_(el), n_(n), mark_(mark) {
    prev_.resize(static_cast<size_t>(n) + 1);
    next_.resize(static_cast<size_t>(n) + 1);
    cls_.resize(static_cast<size_t>(n) + 1);
    for (int32_t p = 1; p <= n; ++p) {
      prev_[p] = p == 1 ? n : p - 1;
      next_[p] = p == n ? 1 : p + 1;
    }
    for (int32_t p = 1; p <= n; ++p) {
      if (key(p) != key(prev_[p])) breaks_.insert(p);
      enter(p);
    }
  }

  void run() {
    for (int32_t i = 1; i <= n_; ++i) {
      if (mark_[i]) continue;
      if (isArt(el_[i], u'l')) edge(i);
      else arc(i);
    }
  }

 private:
  int64_t key(int32_t p) const {
    const auto& e = el_[static_cast<size_t>(p)];
    int64_t art = e.art.at(0);
    return art << 16 | (art == u'l' ? e.kantencode.at(0) : 0);
  }
  // Position of p counted round the ring from just behind i.
  int32_t rank(int32_t i, int32_t p) const { return p > i ? p - i - 1 : p + n_ - i - 1; }

  void enter(int32_t p) {
    if (!isArt(el_[p], u'l')) return;
    cls_[p] = classify(el_[p]);
    if (!cls_[p].usable) return;
    bucket(cls_[p]).insert(p);
  }
  void leave(int32_t p) {
    if (!isArt(el_[p], u'l') || !cls_[p].usable) return;
    auto& b = bucket(cls_[p]);
    b.erase(p);
  }
  std::set<int32_t>& bucket(const SlopeClass& c) { return (c.exact ? exact_ : buckets_)[c.key]; }

  void drop(int32_t j) {
    mark_[j] = -1;
    leave(j);
    breaks_.erase(j);
    int32_t p = prev_[j], q = next_[j];
    next_[p] = q, prev_[q] = p;
    if (q != j) {
      if (key(q) != key(p)) breaks_.insert(q);
      else breaks_.erase(q);
    }
  }

  void arc(int32_t i) {
    for (int32_t jj = next_[i]; jj != i;) {
      if (key(jj) >> 16 != key(i) >> 16 || !absorbs(el_[i], el_[jj])) return;
      int32_t after = next_[jj];
      absorbArc(el_[i], el_[jj]);
      drop(jj);
      jj = after;
    }
  }

  // First member of `s` after rank `from` and before rank `limit`, as a rank.
  int32_t firstIn(const std::set<int32_t>& s, int32_t i, int32_t from, int32_t limit) const {
    int32_t pos = i + 1 + from;  // position of rank `from`
    if (pos > n_) pos -= n_;
    auto it = s.lower_bound(pos);
    int32_t best = INT32_MAX;
    if (it != s.end()) best = rank(i, *it);
    if (best < from || best == INT32_MAX) {  // wrapped: look from the start
      best = INT32_MAX;
      if (!s.empty()) {
        auto w = s.begin();
        if (*w == i) ++w;
        if (w != s.end() && rank(i, *w) >= from) best = rank(i, *w);
      }
    }
    return best < limit ? best : INT32_MAX;
  }

  void edge(int32_t i) {
    int32_t limit = n_ - 1;  // ranks 0..n-2 are the other elements
    if (!breaks_.empty()) {
      auto it = breaks_.upper_bound(i);
      int32_t end = it != breaks_.end() ? *it : *breaks_.begin();
      limit = rank(i, end);
    }
    bool moved = false;
    int32_t from = 0;
    while (from < limit) {
      SlopeClass c = classify(el_[i]);
      if (!c.usable) break;
      int32_t best = INT32_MAX;
      auto look = [&](std::map<int64_t, std::set<int32_t>>& m, int64_t k) {
        auto f = m.find(k);
        if (f != m.end()) best = std::min(best, firstIn(f->second, i, from, limit));
      };
      if (c.vertical) {
        look(buckets_, kVertical);
      } else if (c.exact) {
        look(exact_, c.key);
      } else {
        float m = (el_[i].y1.get() - el_[i].y2.get()) / (el_[i].x1.get() - el_[i].x2.get());
        int64_t k0 = static_cast<int64_t>(std::floor((static_cast<double>(m) - 0.0011) * 1000.0));
        int64_t k1 = static_cast<int64_t>(std::floor((static_cast<double>(m) + 0.0011) * 1000.0));
        for (int64_t k = k0; k <= k1; ++k) look(buckets_, k);
      }
      if (best == INT32_MAX) break;
      int32_t jj = i + 1 + best;
      if (jj > n_) jj -= n_;
      if (parallelEdges(el_[i], el_[jj])) {
        el_[i].x2 = el_[jj].x2.get(), el_[i].y2 = el_[jj].y2.get();
        moved = true;
        drop(jj);
      }
      from = best + 1;
    }
    if (moved) {
      leave(i);
      enter(i);
    }
  }

  Elems& el_;
  int32_t n_;
  std::vector<char>& mark_;
  std::vector<int32_t> prev_, next_;
  std::vector<SlopeClass> cls_;
  std::set<int32_t> breaks_;
  std::map<int64_t, std::set<int32_t>> buckets_, exact_;
};

}  // namespace

// The longest stretch of neighbours of one kind and code: the plain walk
// examines about that many elements per element.
int32_t longestRun(const Elems& el, int32_t n) {
  auto same = [&](int32_t p, int32_t q) {
    const auto &a = el[size_t(p)], &b = el[size_t(q)];
    return a.art.at(0) == b.art.at(0) && (!isArt(a, u'l') || a.kantencode.at(0) == b.kantencode.at(0));
  };
  int32_t best = 0, run = 0;
  for (int32_t p = 1; p <= 2 * n && best < n; ++p) {
    int32_t i = (p - 1) % n + 1;
    run = same(i, i % n + 1) ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

void mergeElements(Elems& el, int32_t n, std::vector<char>& mark, bool fast) {
  mark.assign(static_cast<size_t>(n) + 1, 0);
  if (fast && longestRun(el, n) > 32) {
    FastMerge(el, n, mark).run();
    return;
  }
  for (int32_t i = 1; i <= n; ++i) {
    if (mark[i]) continue;
    auto& ei = el[static_cast<size_t>(i)];
    for (int32_t jj = i % n + 1; jj != i; jj = jj % n + 1) {
      if (mark[jj]) continue;
      const auto& ej = el[static_cast<size_t>(jj)];
      if (ej.art.at(0) != ei.art.at(0)) break;
      if (isArt(ei, u'l')) {
        if (ej.kantencode.at(0) != ei.kantencode.at(0)) break;
        if (parallelEdges(ei, ej)) {
          mark[jj] = -1;
          ei.x2 = ej.x2.get(), ei.y2 = ej.y2.get();
        }
      } else {
        if (!absorbs(ei, ej)) break;
        mark[jj] = -1;
        absorbArc(ei, ej);
      }
    }
  }
}

}  // namespace q6::geo
