// The area of shaped elements and its building blocks.
#include <geometry_outlines.h>

#include "geometry_fixture.h"

namespace {

using namespace geo_outlines;
using Area = GeometryTest;
using Table = B_Array<berechnungbildgrenzen, B_ArrayChecked>;

Table table(const std::vector<berechnungbildgrenzen>& v) {
  Table t;
  t.redim(1, 1, static_cast<long>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) t.gA(1, static_cast<long>(i) + 1) = v[i];
  return t;
}

struct Result {
  short n;
  float area;
  Table el;
};
Result compute(const std::vector<berechnungbildgrenzen>& v) {
  Result r{static_cast<short>(v.size()), -1, table(v)};
  P_quam_berechnung(r.n, r.el, r.area);
  return r;
}

const std::vector<Pt> kRectangle = {{0, 5}, {10, 5}, {10, 0}, {0, 0}};

TEST_F(Area, RectangleBothWaysRound) {
  EXPECT_FLOAT_EQ(compute(polygon(kRectangle, u"ABCD")).area, 50.0f);
  std::vector<Pt> back(kRectangle.rbegin(), kRectangle.rend());
  Result r = compute(polygon(back, u"ABCD"));  // no convex corner: nothing to clip
  EXPECT_EQ(r.area, 0.0f);
  EXPECT_EQ(r.n, 4);
}

TEST_F(Area, MergesAndDrops) {
  // The top edge in two collinear pieces with one code: merged.
  Result r = compute(polygon({{0, 5}, {4, 5}, {10, 5}, {10, 0}, {0, 0}}, u"AABC"));
  EXPECT_EQ(r.n, 4);
  EXPECT_FLOAT_EQ(r.area, 50.0f);
  EXPECT_EQ(r.el.gA(1, 1).x2.get(), 10.0f);
  // A different code keeps the pieces apart.
  EXPECT_EQ(compute(polygon({{0, 5}, {4, 5}, {10, 5}, {10, 0}, {0, 0}}, u"ABCD")).n, 5);
  // An element shorter than 0.1 both ways goes first.
  auto v = polygon(kRectangle, u"ABCD");
  v.insert(v.begin() + 1, edge(u'l', u'X', 10, 5, 10.05f, 5.05f));
  r = compute(v);
  EXPECT_EQ(r.n, 4);
  EXPECT_FLOAT_EQ(r.area, 50.0f);

  // Left, top, right, bottom with one code: the left edge absorbs the right
  // one (parallel) and then the bottom one (by then on its line).
  r = compute(polygon({{0, 0}, {0, 500}, {1000, 500}, {1000, 0}}, u"A"));
  EXPECT_EQ(r.n, 2);
  EXPECT_EQ(r.area, 0.0f);
  EXPECT_EQ(r.el.gA(1, 1).x2.get(), 0.0f);
  EXPECT_EQ(r.el.gA(1, 1).y2.get(), 0.0f);
}

TEST_F(Area, HalfDiscAndArcs) {
  std::vector<berechnungbildgrenzen> v = {edge(u'l', u'A', -10, 0, 10, 0), edge(u'k', u'A', 10, 0, -10, 0, 0, 0, 10)};
  Result r = compute(v);
  EXPECT_NEAR(r.area, 157.08f, 0.01f);  // a triangle of 100 and two segments of 28.54
  EXPECT_EQ(r.n, 3);
  EXPECT_EQ(r.el.uBound(), 3);
  EXPECT_EQ(r.el.gA(1, 2).art.at(0), u'i');  // "k" comes back as "i"
  EXPECT_NEAR(r.el.gA(1, 2).x2.get(), 0.0f, 1e-4);
  EXPECT_NEAR(r.el.gA(1, 2).y2.get(), -10.0f, 1e-4);
  EXPECT_NEAR(r.el.gA(1, 3).x1.get(), 0.0f, 1e-4);

  // An inward arc across the top of a 20 x 10 rectangle takes its segment away.
  v = {edge(u'a', u'A', 0, 10, 20, 10, 10, 20, std::sqrt(200.0f)), edge(u'l', u'B', 20, 10, 20, 0),
       edge(u'l', u'C', 20, 0, 0, 0), edge(u'l', u'D', 0, 0, 0, 10)};
  EXPECT_NEAR(compute(v).area, 200.0f - 100.0f * (M_PI / 2 - 1), 0.01f);
}

TEST_F(Area, TriangleAndSegment) {
  auto corner = [](float x, float y) {
    eckpunkt e{};
    e.x = x, e.y = y;
    return e;
  };
  eckpunkt a = corner(0, 0), b = corner(3, 0), c = corner(0, 4), d = corner(6, 0);
  float f = -1;
  P_quam_dreieckberechnung(a, b, c, f);
  EXPECT_FLOAT_EQ(f, 6.0f);
  P_quam_dreieckberechnung(a, b, d, f);
  EXPECT_EQ(f, 0.0f);

  auto quarter = edge(u'i', u'A', 10, 0, 0, -10, 0, 0, 10);
  P_quam_kreissegment(quarter, f);
  EXPECT_NEAR(f, 28.54f, 0.01f);
  auto major = edge(u'i', u'A', 0, -10, 10, 0, 0, 0, 10);  // centre outside: the rest of the disc
  P_quam_kreissegment(major, f);
  EXPECT_NEAR(f, 100 * 3.141593f - 28.54f, 0.02f);
  auto inward = edge(u'a', u'A', 0, -10, 10, 0, 0, 0, 10);
  P_quam_kreissegment(inward, f);
  EXPECT_NEAR(f, 28.54f, 0.01f);
}

TEST_F(Area, CornerInTriangle) {
  B_Array<eckpunkt, B_ArrayChecked> ring;
  ring.redim(1, 1, 5);
  float pts[5][2] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {8, 7}};
  for (long i = 1; i <= 5; ++i) {
    ring.gA(1, i).x = pts[i - 1][0], ring.gA(1, i).y = pts[i - 1][1];
    ring.gA(1, i).naechster = static_cast<int16_t>(i == 5 ? 1 : i + 1);
  }
  short a = 1, b = 2, c = 3;
  EXPECT_EQ(F_quam_punktimdreieck(a, b, c, ring), -1);  // corner 5 inside
  ring.gA(1, 5).x = 2, ring.gA(1, 5).y = 1;
  EXPECT_EQ(F_quam_punktimdreieck(a, b, c, ring), 0);
  ring.gA(1, 5).x = 5, ring.gA(1, 5).y = 5;  // on the edge counts as inside
  EXPECT_EQ(F_quam_punktimdreieck(a, b, c, ring), -1);
  short bad = 9;
  EXPECT_EQ(codeLeftByError([&] { F_quam_punktimdreieck(a, b, bad, ring); }, 9), 6190050);
}

TEST_F(Area, EndPointInArcSegment) {
  Table t = table({edge(u'i', u'A', 10, 0, -10, 0, 0, 0, 10), edge(u'l', u'A', -10, 0, 0, -5),
                   edge(u'l', u'A', 0, -5, 10, 0)});
  short n = 3, k = 1;
  EXPECT_EQ(F_quam_punktinbogensekante(n, k, t), -1);  // (0, -5) lies between chord and arc
  t.gA(1, 1).x1 = -10, t.gA(1, 1).x2 = 10;            // the arc the other way: its segment is above
  EXPECT_EQ(F_quam_punktinbogensekante(n, k, t), 0);
}

TEST_F(Area, ArcSplitKeepsBothTables) {
  Table t = table({edge(u'l', u'A', -10, 0, 10, 0), edge(u'i', u'B', 10, 0, -10, 0, 0, 0, 10)});
  B_Array<short, B_ArrayChecked> next;
  next.redim(1, 1, 2);
  next.gA(1, 1) = 2, next.gA(1, 2) = 1;
  short i = 2, n = 2;
  P_quam_bogenteilung(i, n, t, next);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(t.gA(1, 1).x2.get(), 10.0f);  // kept
  EXPECT_NEAR(t.gA(1, 2).y2.get(), -10.0f, 1e-4);
  EXPECT_NEAR(t.gA(1, 3).y1.get(), -10.0f, 1e-4);
  EXPECT_EQ(t.gA(1, 3).x2.get(), -10.0f);
  EXPECT_EQ(t.gA(1, 3).kantencode.at(0), u'B');
  EXPECT_EQ(next.gA(1, 1), 2);
  EXPECT_EQ(next.gA(1, 2), 3);
  EXPECT_EQ(next.gA(1, 3), 1);
  short full = 32767;  // a 16-bit count cannot grow
  EXPECT_EQ(codeLeftByError([&] { P_quam_bogenteilung(i, full, t, next); }, 6), 6190020);
  EXPECT_EQ(full, 32767);
  EXPECT_EQ(t.uBound(), 3);
}

TEST_F(Area, EmptyOutline) {
  Table t;
  short n = 0;
  float f = -1;
  P_quam_berechnung(n, t, f);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(n, 0);
}

// Independent of the steps: random star-shaped polygons against the shoelace
// formula, and arc polygons against the analytic area.
// A round element given as arcs round one centre: the merge stops short of
// closing the circle, so the disc is counted once.
TEST_F(Area, RoundElementOfArcsIsOneDisc) {
  const float r = 10, pi = 3.14159265f;
  for (int parts : {2, 3, 4, 8, 40}) {  // 40: a run long enough for the fast merge
    std::vector<berechnungbildgrenzen> v;
    for (int k = 0; k < parts; ++k) {
      float a0 = 2 * pi * float(k) / float(parts), a1 = 2 * pi * float(k + 1) / float(parts);
      // Clockwise in these axes, so the inside lies on the side the area wants.
      v.push_back(edge(u'i', char16_t(u'A' + k), r * std::cos(-a0), r * std::sin(-a0), r * std::cos(-a1),
                       r * std::sin(-a1), 0, 0, r));
    }
    Result res = compute(v);
    EXPECT_NEAR(res.area, pi * r * r, 0.05f) << parts << " arcs";
    for (long i = 1; i <= res.n; ++i) {
      const auto& e = res.el.gA(1, i);
      EXPECT_FALSE(std::fabs(e.x2.get() - e.x1.get()) < 0.1f && std::fabs(e.y2.get() - e.y1.get()) < 0.1f)
          << parts << " arcs: element " << i << " closes on itself";
    }
  }
}

// Long thin triangles, as ear clipping cuts them from thin shapes and in fans
// across many-cornered ones, keep their area: the side lengths are single,
// the rest is not.
TEST_F(Area, ThinAndManyCorneredShapesKeepTheirArea) {
  struct {
    float w, h;
  } rects[] = {{1, 2000}, {2000, 1}, {20, 3000}, {0.5f, 10000}, {10, 5}};
  for (auto [w, h] : rects) {
    float got = compute(polygon({{0, h}, {w, h}, {w, 0}, {0, 0}}, u"ABCD")).area;
    EXPECT_FLOAT_EQ(got, w * h) << w << " x " << h;
  }
  for (int n : {100, 1000, 3000, 10000}) {
    auto c = regular(n, 2000);
    double want = shoelace(c);
    float got = compute(polygon(c, u"AB")).area;
    EXPECT_NEAR(got, want, 2e-6 * want) << n << " corners";  // the sum of the ears is single
  }
}

TEST_F(Area, AgreesWithShoelaceAndAnalyticAreas) {
  std::mt19937 rng(5);
  int beyond = 0;
  for (int t = 0; t < 200; ++t) {
    auto c = star(rng, 3 + t % 40, 20, 400);
    double want = shoelace(c);
    float got = compute(polygon(c, u"AB C")).area;
    // Side lengths in single precision cannot tell a nearly flat ear from a
    // flat one (its height below what their rounding resolves), and such an
    // ear counts 0; everything else agrees to 1e-5, where a wrong ear costs
    // far more.
    EXPECT_NEAR(got, want, 1e-4 * want) << "star " << t;
    beyond += std::fabs(got - want) > 1e-5 * want;
  }
  EXPECT_LE(beyond, 2);
  for (int n : {3, 4, 7, 12, 40}) {
    for (bool outward : {true, false}) {
      std::vector<berechnungbildgrenzen> v;
      double slack = 0;  // segment angles are taken to 0.01 degree
      double want = arcPolygon(regular(n, 500), outward ? 1.5 : 3.0, outward, v, &slack);
      EXPECT_NEAR(compute(v).area, want, 2e-5 * want + slack) << n << (outward ? " outward" : " inward");
    }
  }
}

}  // namespace
