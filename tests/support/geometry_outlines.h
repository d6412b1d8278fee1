// Outlines for the area calculation: built from corner lists, with straight
// edges or arcs, in the order the calculation wants (inside on the right).
#pragma once

#include <Q6Aft/records/geometry.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace geo_outlines {

struct Pt {
  double x, y;
};

inline berechnungbildgrenzen edge(char16_t art, char16_t code, float x1, float y1, float x2, float y2, float xm = 0,
                                  float ym = 0, float r = 0) {
  berechnungbildgrenzen e{};
  e.art.set(0, art);
  e.kantencode.set(0, code);
  e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2, e.xm = xm, e.ym = ym, e.radius = r;
  return e;
}

// Straight edges through the corners, closing back to the first.
inline std::vector<berechnungbildgrenzen> polygon(const std::vector<Pt>& c, const std::u16string& codes = u"A") {
  std::vector<berechnungbildgrenzen> out;
  for (size_t i = 0; i < c.size(); ++i) {
    const Pt &a = c[i], &b = c[(i + 1) % c.size()];
    out.push_back(edge(u'l', codes[i % codes.size()], float(a.x), float(a.y), float(b.x), float(b.y)));
  }
  return out;
}

// Shoelace area, positive for the order the calculation wants (clockwise
// with y upward).
inline double shoelace(const std::vector<Pt>& c) {
  double s = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const Pt &a = c[i], &b = c[(i + 1) % c.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return -s / 2;
}

// A star-shaped polygon round the origin, clockwise: n corners at jittered
// angles (no gap of half a turn, so the outline is simple) and random radii
// in [rmin, rmax].
inline std::vector<Pt> star(std::mt19937& rng, int n, double rmin, double rmax) {
  std::uniform_real_distribution<double> jit(0, 0.45), rad(rmin, rmax);
  std::vector<Pt> c;
  for (int i = 0; i < n; ++i) {
    double v = -2 * M_PI * (i + jit(rng)) / n, r = rad(rng);
    c.push_back({r * std::cos(v), r * std::sin(v)});
  }
  return c;
}

// Regular n-gon, clockwise; radii alternating r and r*inner when inner > 0.
inline std::vector<Pt> regular(int n, double r, double inner = 0) {
  std::vector<Pt> c;
  for (int i = 0; i < n; ++i) {
    double v = -2 * M_PI * i / n, rr = inner > 0 && i % 2 ? r * inner : r;
    c.push_back({rr * std::cos(v), rr * std::sin(v)});
  }
  return c;
}

// Every edge of the polygon as an arc of radius `bulge` times half its chord
// (bulge > 1), outward ("i") or inward ("a"). Returns the analytic area;
// `slack` gets what angles rounded to 0.01 degree can move the segments by.
inline double arcPolygon(const std::vector<Pt>& c, double bulge, bool outward,
                         std::vector<berechnungbildgrenzen>& out, double* slack = nullptr) {
  double area = shoelace(c);
  for (size_t i = 0; i < c.size(); ++i) {
    const Pt &a = c[i], &b = c[(i + 1) % c.size()];
    double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy), r = bulge * chord / 2;
    double h = std::sqrt(r * r - chord * chord / 4);
    // Right of a->b (inside) is (dy, -dx); an outward arc has its centre inside.
    double s = outward ? 1 : -1;
    double mx = (a.x + b.x) / 2 + s * h * dy / chord, my = (a.y + b.y) / 2 - s * h * dx / chord;
    double phi = 2 * std::asin(chord / (2 * r));
    double seg = r * r / 2 * (phi - std::sin(phi));
    area += outward ? seg : -seg;
    if (slack) *slack += r * r / 2 * (1 - std::cos(phi)) * (0.005 * M_PI / 180) * 2;
    out.push_back(edge(outward ? u'i' : u'a', u'A', float(a.x), float(a.y), float(b.x), float(b.y), float(mx),
                       float(my), float(r)));
  }
  return area;
}

}  // namespace geo_outlines
