// The area of a shaped element: the polygon through the element ends, found
// by ear clipping, plus the segments of outward arcs and minus those of
// inward ones.
#include <Q6Aft/frame/frame.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "area.h"
#include "merge.h"
#include "plane.h"

namespace q6::geo {
namespace {

using Elems = std::vector<berechnungbildgrenzen>;
constexpr int kOverflow = 6;

// Start and end points of the elements in a grid, for the question whether
// any of them lies in an arc's segment. Only the disc of the arc can hold
// such a point, so only the cells under the disc's box are asked.
class EndpointGrid {
 public:
  // The box is taken from the finite points once and stays fixed; points that splitting adds later
  // are clamped into the border cells.
  EndpointGrid(const Elems& el, int32_t n) : el_(el) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int32_t j = 1; j <= n; ++j)
      for (int w = 0; w < 2; ++w) {
        float x, y;
        point(j, w, x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        x0 = std::min(x0, double(x)), x1 = std::max(x1, double(x)), y0 = std::min(y0, double(y)),
        y1 = std::max(y1, double(y));
      }
    if (!(x0 <= x1)) x0 = x1 = y0 = y1 = 0;
    int64_t cells = std::max<int64_t>(1, n);
    double w = x1 - x0, h = y1 - y0;
    gx_ = gy_ = static_cast<int32_t>(std::max(1.0, std::floor(std::sqrt(double(cells)))));
    if (w > 0 && h > 0) {
      // Aims at about one cell per element, shaped like the box: 100 elements on 400 by 100 give
      // 20 columns and 5 rows. A box without height or width becomes a single row or column.
      gx_ = static_cast<int32_t>(std::clamp(std::sqrt(cells * w / h), 1.0, double(cells)));
      gy_ = static_cast<int32_t>(std::clamp(double(cells) / gx_, 1.0, double(cells)));
    } else if (w > 0) {
      gx_ = static_cast<int32_t>(cells), gy_ = 1;
    } else if (h > 0) {
      gx_ = 1, gy_ = static_cast<int32_t>(cells);
    }
    ox_ = x0, oy_ = y0;
    cw_ = w > 0 ? w / gx_ : 1, ch_ = h > 0 ? h / gy_ : 1;
    cells_.resize(size_t(gx_) * size_t(gy_));
    for (int32_t j = 1; j <= n; ++j) file(j);
  }

  // Files element j's two points anew (after its end moved or it was added).
  void file(int32_t j) {
    size_t need = 2 * size_t(j) + 2;
    if (cellOf_.size() < need) cellOf_.resize(need, -1), pos_.resize(need, 0);
    for (int w = 0; w < 2; ++w) {
      int32_t id = 2 * j + w;
      // Taking the old entry out first allows repeated filing; a moved point would otherwise stay
      // listed in a cell it has left.
      unfile(id);
      float x, y;
      point(j, w, x, y);
      if (!std::isfinite(x) || !std::isfinite(y)) continue;  // such a point is never in a segment
      int32_t c = cy(y) * gx_ + cx(x);
      cellOf_[id] = c;
      pos_[id] = static_cast<int32_t>(cells_[c].size());
      cells_[c].push_back(id);
      ++filed_;
    }
  }

  // Whether a point of an element other than k lies in the segment of arc k,
  // or -1 when the disc covers too much of the grid for the grid to help.
  int hit(int32_t k) const {
    const berechnungbildgrenzen& arc = el_[k];
    float r = arc.radius;
    if (!(r > 0)) return 0;  // no distance is below such a radius
    // Slightly wider than the radius, so that rounding in the single-precision distance test
    // cannot accept a point whose cell was not asked.
    double reach = double(r) * (1 + 1e-5) + 1e-30;
    double bx0 = arc.xm - reach, bx1 = arc.xm + reach, by0 = arc.ym - reach, by1 = arc.ym + reach;
    if (!std::isfinite(bx0) || !std::isfinite(bx1) || !std::isfinite(by0) || !std::isfinite(by1)) return -1;
    int32_t ix0 = cx(bx0), ix1 = cx(bx1), iy0 = cy(by0), iy1 = cy(by1);
    if (double(ix1 - ix0 + 1) * double(iy1 - iy0 + 1) > 4.0 * double(filed_ + 1)) return -1;
    for (int32_t iy = iy0; iy <= iy1; ++iy)
      for (int32_t ix = ix0; ix <= ix1; ++ix)
        for (int32_t id : cells_[size_t(iy) * gx_ + ix]) {
          if (id / 2 == k) continue;
          float x, y;
          point(id / 2, id % 2, x, y);
          if (pointInArcSegment(arc, x, y)) return 1;
        }
    return 0;
  }

 private:
  void point(int32_t j, int w, float& x, float& y) const {
    const auto& e = el_[size_t(j)];
    x = w ? e.x2.get() : e.x1.get();
    y = w ? e.y2.get() : e.y1.get();
  }
  // Fills the gap with the cell's last entry, so removal needs no search or shifting. The order
  // within a cell carries no meaning.
  void unfile(int32_t id) {
    int32_t c = cellOf_[id];
    if (c < 0) return;
    auto& v = cells_[c];
    int32_t last = v.back();
    v[pos_[id]] = last;
    pos_[last] = pos_[id];
    v.pop_back();
    cellOf_[id] = -1;
    --filed_;
  }
  // Points and disc boxes are clamped by the same rule, so a point beyond the grid is still found
  // by a disc that reaches it.
  int32_t cx(double x) const { return static_cast<int32_t>(std::clamp(std::floor((x - ox_) / cw_), 0.0, gx_ - 1.0)); }
  int32_t cy(double y) const { return static_cast<int32_t>(std::clamp(std::floor((y - oy_) / ch_), 0.0, gy_ - 1.0)); }

  // Refers to the vector itself, not its storage, and so stays valid when a split resizes the
  // table.
  const Elems& el_;
  int32_t gx_ = 1, gy_ = 1;
  double ox_ = 0, oy_ = 0, cw_ = 1, ch_ = 1;
  std::vector<std::vector<int32_t>> cells_;
  std::vector<int32_t> cellOf_, pos_;
  int64_t filed_ = 0;
};

// Asks every other element in turn. It answers when there is no grid or the grid declines with -1.
bool pointInArcSegmentPlain(const Elems& el, int32_t n, int32_t k) {
  const berechnungbildgrenzen arc = el[size_t(k)];
  for (int32_t j = 1; j <= n; ++j) {
    if (j == k) continue;
    const auto& e = el[size_t(j)];
    if (pointInArcSegment(arc, e.x1, e.y1) || pointInArcSegment(arc, e.x2, e.y2)) return true;
  }
  return false;
}

// Closes the gaps in place and keeps the order: with 2 of 4 marked, elements 1, 3 and 4 move to
// slots 1 to 3. Only n shrinks; slot 4 keeps its old content.
void compact(Elems& el, int64_t& n, const std::vector<char>& mark) {
  int64_t w = 0;
  for (int64_t i = 1; i <= n; ++i)
    if (!mark[size_t(i)] && ++w != i) el[size_t(w)] = el[size_t(i)];
  n = w;
}

}  // namespace

Ring prepareRing(Elems& el, int64_t& n, int64_t maxCount, bool fast, std::vector<int32_t>* succOut, bool* splitOut) {
  Ring ring;
  if (n <= 0) {
    n = std::max<int64_t>(n, 0);
    return ring;
  }
  std::vector<char> mark(size_t(n) + 1, 0);
  for (int64_t i = 1; i <= n; ++i) {
    auto& e = el[size_t(i)];
    if (isArt(e, u'k')) e.art = u"i";
    // Elements whose ends coincide within the tolerance in both directions are marked for removal
    // before merging sees them.
    mark[size_t(i)] = near(e.x1 - e.x2, 0.1) && near(e.y1 - e.y2, 0.1) ? -1 : 0;
  }
  compact(el, n, mark);
  mergeElements(el, static_cast<int32_t>(n), mark, fast);
  compact(el, n, mark);
  if (n == 0) return ring;

  // Successors are kept apart from the table because split halves are appended at its end, where
  // position no longer gives the order of the outline.
  std::vector<int32_t> succ(size_t(n) + 1);
  for (int64_t i = 1; i <= n; ++i) succ[size_t(i)] = static_cast<int32_t>(i == n ? 1 : i + 1);
  auto split = [&](int32_t i) {
    // Checked before anything is changed, so the element about to be split is still whole when the
    // error is raised.
    if (n + 1 > maxCount) {
      q6::Frame frame(q6::code::P_quam_bogenteilung);
      B_raise(kOverflow);
    }
    ++n;
    // The resize must come before the references passed to splitArc, since it may move the
    // storage. After a compaction it can also shorten the table, dropping the leftovers behind n.
    el.resize(size_t(n) + 1);
    if (splitOut) *splitOut = true;
    splitArc(el[size_t(i)], el[size_t(n)]);
    // Links the new half in behind i: in the ring 1, 2, 3, splitting 2 appends 4 and the order
    // becomes 1, 2, 4, 3.
    succ.push_back(succ[size_t(i)]);
    succ[size_t(i)] = static_cast<int32_t>(n);
  };
  // The bound is the count before splitting. The appended halves are "i" arcs again, and following
  // the growing n would go on splitting them.
  for (int64_t i = 1, n0 = n; i <= n0; ++i)
    if (isArt(el[size_t(i)], u'i')) split(static_cast<int32_t>(i));

  bool arcs = false;
  for (int64_t i = 1; i <= n && !arcs; ++i) arcs = isArt(el[size_t(i)], u'i');
  std::unique_ptr<EndpointGrid> grid;
  if (fast && arcs) grid = std::make_unique<EndpointGrid>(el, static_cast<int32_t>(n));
  auto found = [&](int32_t k) {
    int h = grid ? grid->hit(k) : -1;
    return h < 0 ? pointInArcSegmentPlain(el, static_cast<int32_t>(n), k) : h == 1;
  };
  // Here the bound follows n, so appended halves also take their turn as i, and the arc examined
  // is the successor of i.
  for (int64_t i = 1; i <= n; ++i) {
    int32_t k = succ[size_t(i)];
    if (!isArt(el[size_t(k)], u'i')) continue;
    // At most two cuts per visit. k keeps the first half each time, so the second test is about a
    // shorter arc.
    for (int t = 0; t < 2 && found(k); ++t) {
      split(k);
      // k's end has moved and element n is new; without refiling both, later searches would miss
      // or misplace their points.
      if (grid) grid->file(k), grid->file(static_cast<int32_t>(n));
    }
  }

  ring.x.assign(size_t(n) + 1, 0);
  ring.y.assign(size_t(n) + 1, 0);
  ring.next.assign(size_t(n) + 1, 0);
  // Renumbers the corners in outline order, taking just each element's start point, as its end is
  // left to the next corner.
  for (int64_t i = 1, e = 1; i <= n; ++i, e = succ[size_t(e)]) {
    ring.x[size_t(i)] = el[size_t(e)].x1;
    ring.y[size_t(i)] = el[size_t(e)].y1;
    ring.next[size_t(i)] = static_cast<int32_t>(i == n ? 1 : i + 1);
  }
  if (succOut) *succOut = std::move(succ);
  return ring;
}

bool computeArea(Elems& el, int64_t& n, float& area, int64_t maxCount, bool fast, const AreaObserver* observer) {
  std::vector<int32_t> succ;
  bool split = false;
  Ring ring = prepareRing(el, n, maxCount, fast, &succ, &split);
  area = 0;
  // An empty outline yields a ring without even the unused slot 0, so it must not reach the ear
  // clipping.
  if (n == 0) return split;
  clipEars(ring, area, fast, 2, observer);
  // Calling an empty callback would throw, so both the observer and its element function are
  // tested.
  const bool watch = observer && observer->element;
  // Walks the elements through succ and not through the ring, which the clipping has worked on.
  // Triangles of 5000 with an "i" segment of 300 and an "a" segment of 100 give 5200.
  for (int64_t i = 1, e = 1; i <= n; ++i, e = succ[size_t(e)]) {
    const auto& el_e = el[size_t(e)];
    float seg = 0;
    if (isArt(el_e, u'i')) area += seg = segmentArea(el_e);
    else if (isArt(el_e, u'a')) area -= seg = segmentArea(el_e);
    if (watch) observer->element(el_e, seg);
  }
  return split;
}

}  // namespace q6::geo
