// The fast area calculation against the plain one on thousands of random
// outlines: the same merges, splits and corner ring, the same ears in the
// same order, the same area to the last bit. The oracle clips with the
// exported building blocks, walking the ring for every containment test.
#include <geometry/engine/area.h>
#include <geometry_outlines.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "geometry_fixture.h"

namespace {

using namespace geo_outlines;
using q6::geo::Ring;
using Differential = GeometryTest;

struct Clipped {
  float area = 0;
  int64_t ears = 0;
  std::vector<int32_t> next;
};

Clipped oracleClip(const Ring& ring) {
  Clipped out;
  int32_t n = ring.size();
  B_Array<eckpunkt, B_ArrayChecked> t;
  t.redim(1, 1, n);
  for (int32_t i = 1; i <= n; ++i) {
    t.gA(1, i).x = ring.x[i], t.gA(1, i).y = ring.y[i];
    t.gA(1, i).naechster = static_cast<int16_t>(ring.next[i]);
  }
  B_String O(u"O");
  short zero = 0, a = 1;
  int32_t left = n, fails = 0;
  for (;;) {
    short b = t.gA(1, a).naechster, c = t.gA(1, b).naechster;
    float ax = t.gA(1, a).x, ay = t.gA(1, a).y, bx = t.gA(1, b).x, by = t.gA(1, b).y, cx = t.gA(1, c).x,
          cy = t.gA(1, c).y;
    if (F_vonrechtsoderlinks(O, zero, ax, ay, bx, by, cx, cy) == 1 && F_quam_punktimdreieck(a, b, c, t) == 0) {
      float f;
      P_quam_dreieckberechnung(t.gA(1, a), t.gA(1, b), t.gA(1, c), f);
      out.area += f;
      t.gA(1, a).naechster = c;
      --left, fails = 0, ++out.ears;
    } else {
      a = t.gA(1, a).naechster;
      ++fails;
    }
    if (t.gA(1, t.gA(1, a).naechster).naechster == a || fails >= left) break;
  }
  out.next.assign(1, 0);
  for (int32_t i = 1; i <= n; ++i) out.next.push_back(t.gA(1, i).naechster);
  return out;
}

// A random outline of one of the families the calculation meets.
std::vector<berechnungbildgrenzen> randomOutline(std::mt19937& rng, int family, int n) {
  std::uniform_real_distribution<double> u(0, 1);
  double scale = family == 6 ? 1e5 : family == 7 ? 0.5 : 500;
  std::vector<Pt> c;
  switch (family % 4) {
    case 0: {  // convex, rotated, jittered angles
      double rot = u(rng) * 6.3;
      for (int i = 0; i < n; ++i) {
        double v = rot - 2 * M_PI * (i + 0.4 * u(rng)) / n;
        c.push_back({scale * std::cos(v), scale * std::sin(v)});
      }
      break;
    }
    default:
      c = star(rng, n, scale * 0.2, scale);
      break;
  }
  if (family == 4) {  // on a grid: collinear runs, parallels, shared corners
    for (auto& p : c) p = {std::round(p.x / 50) * 50, std::round(p.y / 50) * 50};
    for (int k = 0; k < n / 4; ++k) {
      size_t i = rng() % c.size();
      Pt a = c[i], b = c[(i + 1) % c.size()];
      c.insert(c.begin() + static_cast<long>(i) + 1, {(a.x + b.x) / 2, (a.y + b.y) / 2});
    }
    if (c.size() > 6) c[rng() % c.size()] = c[rng() % c.size()];
  }
  if (family == 3) std::reverse(c.begin(), c.end());  // the wrong way round
  std::u16string codes = u"A";
  if (u(rng) < 0.6) codes = u"AB";
  auto v = polygon(c, codes);
  if (family == 2 || family == 5) {  // arcs of both kinds, some written "k"
    for (auto& e : v) {
      double r = u(rng);
      if (r > 0.6) continue;
      std::vector<berechnungbildgrenzen> one;
      bool out = r < 0.4;
      arcPolygon({{e.x1.get(), e.y1.get()}, {e.x2.get(), e.y2.get()}}, out ? 1.2 + 3 * u(rng) : 2 + 4 * u(rng), out,
                 one);
      float xm = one[0].xm, ym = one[0].ym, rad = one[0].radius;
      // The two-corner polygon's first edge is this edge; its centre serves.
      e.art.set(0, out ? (r < 0.1 ? u'k' : u'i') : u'a');
      e.xm = xm, e.ym = ym, e.radius = rad;
    }
  }
  return v;
}

std::vector<berechnungbildgrenzen> oneBased(const std::vector<berechnungbildgrenzen>& v) {
  std::vector<berechnungbildgrenzen> el(1);
  el.insert(el.end(), v.begin(), v.end());
  return el;
}

TEST_F(Differential, FastEqualsPlainOnRandomOutlines) {
  std::mt19937 rng(20240601);
  int outlines = 0, cut = 0;
  for (int t = 0; t < 3000; ++t) {
    int family = t % 8, n = 3 + static_cast<int>(rng() % (t % 100 == 0 ? 300 : 40));
    auto v = randomOutline(rng, family, n);
    SCOPED_TRACE(testing::Message() << "outline " << t << " family " << family << " n " << n);

    auto slowEl = oneBased(v), fastEl = slowEl;
    int64_t slowN = static_cast<int64_t>(v.size()), fastN = slowN;
    std::vector<int32_t> slowSucc, fastSucc;
    Ring slow = q6::geo::prepareRing(slowEl, slowN, 32767, false, &slowSucc);
    Ring fast = q6::geo::prepareRing(fastEl, fastN, 32767, true, &fastSucc);
    ASSERT_EQ(fastN, slowN);
    ASSERT_EQ(fastSucc, slowSucc);
    ASSERT_EQ(std::memcmp(fastEl.data(), slowEl.data(), sizeof(berechnungbildgrenzen) * size_t(slowN + 1)), 0);
    ASSERT_EQ(fast.x, slow.x);
    ASSERT_EQ(fast.y, slow.y);

    Clipped want = oracleClip(slow);
    float area = 0;
    auto st = q6::geo::clipEars(fast, area, true);
    ASSERT_FALSE(st.timedOut);
    ASSERT_EQ(st.ears, want.ears);
    ASSERT_EQ(bitsOf(area), bitsOf(want.area)) << area << " vs " << want.area;
    ASSERT_EQ(fast.next, want.next);

    // And the entry point as a whole: oracle triangles plus the segments.
    for (int64_t i = 1, e = 1; i <= slowN; ++i, e = slowSucc[size_t(e)]) {
      float f;
      P_quam_kreissegment(slowEl[size_t(e)], f);
      if (slowEl[size_t(e)].art.at(0) == u'i') want.area += f;
      if (slowEl[size_t(e)].art.at(0) == u'a') want.area -= f;
    }
    B_Array<berechnungbildgrenzen, B_ArrayChecked> table;
    table.redim(1, 1, static_cast<long>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) table.gA(1, long(i) + 1) = v[i];
    short count = static_cast<short>(v.size());
    float total = -1;
    P_quam_berechnung(count, table, total);
    ASSERT_EQ(count, slowN);
    ASSERT_EQ(bitsOf(total), bitsOf(want.area));
    ++outlines, cut += want.ears > 0;
  }
  EXPECT_EQ(outlines, 3000);
  EXPECT_GT(cut, 2000);  // most of them do get clipped
}

// Convex rings are cut as a fan while that provably gives the ears the
// clipping would cut; thin and finely divided ones leave the fan part way
// (corners within the tolerance of an ear's edge) and the tree takes over.
TEST_F(Differential, ConvexOutlinesCutAsAFanGiveThePlainClippingsEars) {
  struct Case {
    const char* name;
    std::vector<Pt> corners;
    bool wholeFan;  // every ear cut as a fan
  };
  auto ellipse = [](int n, double a, double b) {
    std::vector<Pt> c;
    for (int i = 0; i < n; ++i) c.push_back({a * std::cos(-2 * M_PI * i / n), b * std::sin(-2 * M_PI * i / n)});
    return c;
  };
  // 300 degrees of a circle in 50 corners, the rest in corners 0.2 apart:
  // there corners lie within the tolerance of an ear's edges.
  auto coarseThenFine = [] {
    std::vector<Pt> c;
    for (int i = 0; i < 50; ++i) c.push_back({100 * std::cos(-M_PI * i / 30), 100 * std::sin(-M_PI * i / 30)});
    for (int i = 0; i < 520; ++i) {
      double v = -M_PI * (5.0 / 3 + i / 520.0 / 3);
      c.push_back({100 * std::cos(v), 100 * std::sin(v)});
    }
    return c;
  };
  auto reversed = [](std::vector<Pt> c) {
    std::reverse(c.begin(), c.end());
    return c;
  };
  const std::vector<Case> cases = {
      {"triangle", regular(3, 10), true},
      {"square", regular(4, 10), true},
      {"regular 1,000", regular(1000, 1000), true},
      {"regular 3,000", regular(3000, 3000), true},
      {"thin ellipse", ellipse(400, 1000, 0.5), true},
      {"coarse, then finely divided", coarseThenFine(), false},
      {"large coordinates", ellipse(500, 1e6, 4e5), true},
      {"the wrong way round", reversed(regular(100, 50)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto el = oneBased(polygon(c.corners, u"AB"));
    int64_t n = static_cast<int64_t>(c.corners.size());
    Ring ring = q6::geo::prepareRing(el, n, 32767, true);
    Clipped want = oracleClip(ring);
    float area = 0;
    auto st = q6::geo::clipEars(ring, area, true);
    EXPECT_EQ(st.ears, want.ears);
    EXPECT_EQ(bitsOf(area), bitsOf(want.area)) << area << " vs " << want.area;
    EXPECT_EQ(ring.next, want.next);
    if (c.wholeFan) {
      EXPECT_EQ(st.fan, st.ears);
    } else {
      EXPECT_LT(st.fan, std::max<int64_t>(st.ears, 1));
    }
    if (std::string(c.name) != "the wrong way round") {
      EXPECT_GT(st.fan, 0);
    }
  }
}

// What an observer is told adds up, in its order, to the area to the last
// bit: the ears as cut, then the segments round the ring; watching changes
// nothing.
TEST_F(Differential, ObserverSeesEveryEarAndSegment) {
  std::mt19937 rng(5);
  for (int t = 0; t < 400; ++t) {
    auto v = randomOutline(rng, t % 8, 3 + static_cast<int>(rng() % 60));
    SCOPED_TRACE(testing::Message() << "outline " << t);
    auto plainEl = oneBased(v), watchedEl = plainEl;
    int64_t plainN = static_cast<int64_t>(v.size()), watchedN = plainN;
    float plain = 0, watched = 0, replay = 0;
    q6::geo::computeArea(plainEl, plainN, plain, 32767);
    int64_t ears = 0, elements = 0;
    std::vector<char> cut(size_t(plainN) + 1, 0);
    q6::geo::AreaObserver o;
    o.ear = [&](const q6::geo::EarCut& e) {
      ASSERT_FALSE(cut[size_t(e.b)]) << "corner cut twice";
      cut[size_t(e.b)] = 1;
      EXPECT_EQ(bitsOf(e.area), bitsOf(q6::geo::triangleArea(e.x[0], e.y[0], e.x[1], e.y[1], e.x[2], e.y[2])));
      replay += e.area, ++ears;
    };
    o.element = [&](const berechnungbildgrenzen& e, float seg) {
      ++elements;
      if (e.art.at(0) == u'i') replay += seg;
      else if (e.art.at(0) == u'a') replay -= seg;
      else EXPECT_EQ(seg, 0.0f);
    };
    q6::geo::computeArea(watchedEl, watchedN, watched, 32767, true, &o);
    ASSERT_EQ(watchedN, plainN);
    ASSERT_EQ(std::memcmp(watchedEl.data(), plainEl.data(), sizeof(berechnungbildgrenzen) * size_t(plainN + 1)), 0);
    EXPECT_EQ(bitsOf(watched), bitsOf(plain));
    EXPECT_EQ(bitsOf(replay), bitsOf(plain));
    EXPECT_EQ(elements, plainN);
    EXPECT_LE(ears, std::max<int64_t>(plainN - 2, 0));
  }
}

// Long runs of one code with few parallels, the case the slope buckets are for.
TEST_F(Differential, MergeOfLongRunsOfOneCode) {
  std::mt19937 rng(7);
  for (int t = 0; t < 6; ++t) {
    auto c = star(rng, 1000, 100, 1000);
    for (auto& p : c) p = {std::round(p.x), std::round(p.y)};
    auto v = polygon(c, u"A");
    auto slowEl = oneBased(v), fastEl = slowEl;
    int64_t slowN = int64_t(v.size()), fastN = slowN;
    Ring slow = q6::geo::prepareRing(slowEl, slowN, 1 << 30, false);
    Ring fast = q6::geo::prepareRing(fastEl, fastN, 1 << 30, true);
    ASSERT_EQ(fastN, slowN);
    ASSERT_EQ(std::memcmp(fastEl.data(), slowEl.data(), sizeof(berechnungbildgrenzen) * size_t(slowN + 1)), 0);
    EXPECT_LT(slowN, int64_t(v.size()));  // some did merge
  }
}

// One digest over the figures of many outlines and primitives: the builds of
// both compilers (and any optimisation level) must arrive at the same bits.
TEST_F(Differential, SameFiguresWithEveryCompiler) {
  std::mt19937 rng(99);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](float f) { h = (h ^ bitsOf(f)) * 1099511628211ull; };
  for (int t = 0; t < 400; ++t) {
    auto v = randomOutline(rng, t % 8, 3 + t % 37);
    B_Array<berechnungbildgrenzen, B_ArrayChecked> table;
    table.redim(1, 1, static_cast<long>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) table.gA(1, long(i) + 1) = v[i];
    short n = static_cast<short>(v.size());
    float area = 0;
    P_quam_berechnung(n, table, area);
    mix(area);
    for (long i = 1; i <= n; ++i) mix(table.gA(1, i).x2), mix(table.gA(1, i).y2);
    float x1 = v[0].x1, y1 = v[0].y1, x2 = v[0].x2, y2 = v[0].y2, xm = v[1].x2, ym = v[1].y2, r = 300, k = 1;
    float s[4] = {0, 0, 0, 0};
    F_schnittkreislinie(x1, y1, x2, y2, xm, ym, r, s[0], s[1], s[2], s[3], k);
    F_schnittkreiskreis(x1, y1, r, x2, y2, r, s[0], s[1], s[2], s[3], k);
    for (float f : s) mix(f);
    B_String mode(u"*");
    float pi = 3.141593f;
    mix(F_allg_winkel(mode, x1, y1, x2, y2, xm, ym, pi));
  }
  EXPECT_EQ(h, 10890054374391663694ull);
}

}  // namespace
