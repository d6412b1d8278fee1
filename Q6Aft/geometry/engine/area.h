// The area calculation's building blocks and its engine, shared by the entry
// points, the tests and the benchmark. Indices are 32-bit here so that the
// engine itself is not bound to the 16-bit counts of the entry points.
#pragma once

#include <Q6Aft/records/geometry.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace q6::geo {

inline bool isArt(const berechnungbildgrenzen& e, char16_t c) { return e.art.at(0) == c; }

// Splits arc `e` at the midpoint of its arc: `e` keeps the first half and
// `added` (a copy of it) becomes the second.
void splitArc(berechnungbildgrenzen& e, berechnungbildgrenzen& added);

float triangleArea(float ax, float ay, float bx, float by, float cx, float cy);
float segmentArea(const berechnungbildgrenzen& e);

// Whether a start or end point of any element but `index` lies in the
// segment of arc `index` (elements 1..n of el).
bool pointInArcSegment(const berechnungbildgrenzen& arc, float x, float y);

// Corners of the ring: coordinates and the next corner (1-based, slot 0 unused).
struct Ring {
  std::vector<float> x, y;
  std::vector<int32_t> next;
  int32_t size() const { return static_cast<int32_t>(x.size()) - 1; }
};

// The plain walk: whether a corner of the ring other than a, b, c counts as
// inside the triangle. Bounded by the ring's size, so a broken ring ends.
bool cornerInTriangle(const std::vector<float>& x, const std::vector<float>& y, const std::vector<int32_t>& next,
                      int32_t a, int32_t b, int32_t c);
bool cornerCountsInside(float ax, float ay, float bx, float by, float cx, float cy, float vx, float vy);

// Watches a calculation: every ear as it is cut (corners of the ring and the
// triangle's area as added), then every element of the rewritten outline in
// ring order with the area of its circular segment (added for "i", taken
// away for "a", 0 for a straight edge). Either callback may be empty.
struct EarCut {
  int32_t a, b, c;  // corners of the ring; b is the one cut off
  float x[3], y[3];
  float area;
};
struct AreaObserver {
  std::function<void(const EarCut&)> ear;
  std::function<void(const berechnungbildgrenzen&, float segment)> element;
};

// Ear clipping of the ring from corner 1, adding triangle areas to `area`.
// Stops when the ring is down to two corners, when a whole round passes
// without an ear, or when the clock passes the limit. `useIndex` false runs
// the plain walk for every containment test. Returns the number of ears cut.
struct ClipStats {
  int64_t ears = 0, attempts = 0;
  int64_t fan = 0;  // of the ears, those cut as a fan of a convex ring
  bool timedOut = false;
};
ClipStats clipEars(Ring& ring, float& area, bool useIndex, int limitSeconds = 2,
                   const AreaObserver* observer = nullptr);

// The whole calculation on elements el[1..n] (el[0] unused). Raises the
// runtime's overflow error when splitting would take n past maxCount.
// Returns whether an arc was split (the table then holds exactly 1..n).
bool computeArea(std::vector<berechnungbildgrenzen>& el, int64_t& n, float& area, int64_t maxCount,
                 bool fast = true, const AreaObserver* observer = nullptr);

// Steps up to the corner ring, for the tests: returns the ring and leaves el/n
// as the calculation leaves them; `succ` gets the successor table.
Ring prepareRing(std::vector<berechnungbildgrenzen>& el, int64_t& n, int64_t maxCount, bool fast,
                 std::vector<int32_t>* succ = nullptr, bool* split = nullptr);

}  // namespace q6::geo
