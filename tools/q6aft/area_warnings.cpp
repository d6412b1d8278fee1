// What the area calculation does not report itself: an outline it takes the
// wrong way round, one that is not closed, edges merged across the outline
// and a clipping that stopped short. The module's figure stays as it is; these
// say why it may not be the area the user meant.
#include "area_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace q6cli {
namespace {

std::string point(float x, float y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%g, %g)", static_cast<double>(x), static_cast<double>(y));
  return buf;
}

// Ends further apart than the module's own tolerance, grown with the size.
bool apart(float ax, float ay, float bx, float by, double tol) {
  return std::fabs(double(ax) - bx) >= tol || std::fabs(double(ay) - by) >= tol;
}

}  // namespace

std::vector<std::string> outlineWarnings(const std::vector<berechnungbildgrenzen>& given, const AreaPicture& pic) {
  std::vector<std::string> out;
  size_t n = given.size() - 1;
  if (n == 0) return out;
  double size = 0;
  for (size_t i = 1; i <= n; ++i)
    size = std::max({size, std::fabs(double(given[i].x1)), std::fabs(double(given[i].y1)),
                     std::fabs(double(given[i].x2)), std::fabs(double(given[i].y2))});
  const double tol = std::max(0.1, 1e-5 * size);

  for (size_t i = 1; i <= n; ++i) {
    const auto &e = given[i], &f = given[i == n ? 1 : i + 1];
    if (apart(e.x2, e.y2, f.x1, f.y1, tol)) {
      out.push_back("the outline is not closed: element " + std::to_string(i) + " ends at " + point(e.x2, e.y2) +
                    " but element " + std::to_string(i == n ? 1 : i + 1) + " starts at " + point(f.x1, f.y1));
      return out;  // what follows would only repeat the gap
    }
  }

  const auto& ring = pic.outline;
  for (size_t i = 0; i < ring.size(); ++i) {
    const auto &e = ring[i], &f = ring[(i + 1) % ring.size()];
    if (apart(e.b.x, e.b.y, f.a.x, f.a.y, tol)) {
      bool blank = true;
      for (size_t k = 1; k <= n; ++k) blank = blank && given[k].kantencode.str() == u" ";
      out.push_back(std::string(blank ? "the edges have no \"kantencode\", so they all share one: " : "") +
                    "straight edges of one edge code that lie parallel or on one line were merged across the "
                    "outline (" + std::to_string(n) + " elements became " + std::to_string(ring.size()) +
                    "), so the area is not that of the outline given; give each side its own \"kantencode\"");
      return out;
    }
  }

  // The corners the clipping walks, with y up: positive is counter-clockwise.
  double twice = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const auto &p = ring[i].a, &q = ring[(i + 1) % ring.size()].a;
    twice += double(p.x) * q.y - double(q.x) * p.y;
  }
  size_t full = ring.size() >= 3 ? ring.size() - 2 : 0;
  if (twice > 0) {
    out.push_back("the outline runs counter-clockwise (with y growing upwards); the calculation expects it clockwise "
                  "and found only " + std::to_string(pic.triangles.size()) + " of its " + std::to_string(full) +
                  " triangles: list the elements the other way round, each from its end to its start");
  } else if (pic.triangles.size() < full) {
    out.push_back("only " + std::to_string(pic.triangles.size()) + " of " + std::to_string(full) +
                  " triangles could be cut: the outline may cross itself, so the area is only that of the part cut");
  }
  return out;
}

}  // namespace q6cli
