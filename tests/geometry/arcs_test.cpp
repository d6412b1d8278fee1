// Arcs and angles: rounding, angles, points on arcs, projections, bisectors.
#include <cmath>

#include "geometry_fixture.h"

namespace {

using Arcs = GeometryTest;
float pi = 3.141593f;

TEST_F(Arcs, RoundingByWayOfTheText) {
  struct Case {
    float x;
    short n;
    float want;
  } cases[] = {{2.345f, 2, 2.35f}, {2.3449f, 2, 2.34f}, {-2.345f, 2, -2.35f}, {0.005f, 2, 0.01f},
               {0.004f, 2, 0.0f},  {7.0f, 0, 7.0f},     {7.5f, 0, 8.0f},     {123.4567f, 3, 123.457f},
               {0.0f, 2, 0.0f},    {NAN, 2, 0.0f}};
  for (auto c : cases) EXPECT_EQ(F_allg_runden(c.x, c.n), c.want) << c.x << " to " << c.n;
}

TEST_F(Arcs, AngleBetweenRays) {
  struct Case {
    const char16_t* mode;
    float x2, y2, x3, y3, want;
  } cases[] = {
      {u"", 0, 0, 5, 5, 0},          // P2 = P1
      {u"", 5, 0, 10, 0, 0},         // same side
      {u"", 5, 0, -10, 0, 180},      // opposite sides
      {u"", 5, 0, 5, 5, 45},         {u"P", -1000, 0, 0, 10, 270}, {u"O", -1000, 0, 0, 10, 90},
      {u"O", -1000, 0, 0, -10, 270}, {u"X", 10, 0, 0, -10, 270},   {u"Y", 10, 0, 0, 10, 270},
      {u"X", 10, 0, 0, 10, 90},
  };
  for (auto c : cases) {
    B_String mode(c.mode);
    float x1 = 0, y1 = 0;
    EXPECT_EQ(F_allg_winkel(mode, x1, y1, c.x2, c.y2, c.x3, c.y3, pi), c.want) << mode.utf8();
  }
  // "*" leaves the angle unrounded: the constant 1.570797 shows.
  B_String star(u"P*");
  float x1 = 0, y1 = 0, x2 = -1000, y2 = 0, x3 = 0, y3 = 10;
  float w = F_allg_winkel(star, x1, y1, x2, y2, x3, y3, pi);
  EXPECT_NE(w, 270.0f);
  EXPECT_NEAR(w, 270.0f, 1e-3);
}

// A point at angle a (degrees, counted as arc mode "P" counts them) around
// the origin at distance 100.
void at(float a, float& x, float& y) {
  double r = a * 3.14159265358979 / 180;
  x = static_cast<float>(-100 * std::cos(r));
  y = static_cast<float>(-100 * std::sin(r));
}

short onArc(const char16_t* mode, const char16_t* dir, float a, float e, float p, B_String* modeOut = nullptr) {
  B_String m(mode), d(dir);
  float xm = 0, ym = 0, xa, ya, xe, ye, xp, yp;
  at(a, xa, ya), at(e, xe, ye), at(p, xp, yp);
  short r = F_punktinbogen(m, d, xm, ym, xa, ya, xe, ye, xp, yp);
  if (modeOut) *modeOut = m;
  return r;
}

TEST_F(Arcs, PointOnArc) {
  EXPECT_EQ(onArc(u"P", u"", 30, 60, 45), -1);
  EXPECT_EQ(onArc(u"P", u"", 30, 60, 61.5f), -1);  // within the 2 degrees of mode "P"
  EXPECT_EQ(onArc(u"P", u"", 30, 60, 63), 0);
  EXPECT_EQ(onArc(u"O", u"", 60, 30, 28.5f), 0);  // "O" has no tolerance: 331.5 beyond 330
  EXPECT_EQ(onArc(u"O", u"", 60, 30, 31), -1);
  EXPECT_EQ(onArc(u"P", u"a", 60, 30, 45), -1);  // direction "a" swaps the ends
  EXPECT_EQ(onArc(u"P", u"", 350, 10, 5), -1);   // through 0
  EXPECT_EQ(onArc(u"P", u"", 350, 10, 180), 0);
  EXPECT_EQ(onArc(u"Z", u"", 30, 60, 45), 0);

  // "P0" with option "Q": the shorter arc, no tolerance, and "P" written back.
  B_String mode;
  EXPECT_EQ(onArc(u"P0Q", u"", 10, 350, 5, &mode), -1);
  EXPECT_EQ(mode.str(), u"P");
  EXPECT_EQ(onArc(u"P0Q", u"", 10, 350, 180), 0);
  EXPECT_EQ(onArc(u"P0Q", u"", 10, 350, 11), 0);
  EXPECT_EQ(onArc(u"P0", u"", 10, 350, 180), -1);  // without "Q" the long way round
}

TEST_F(Arcs, ProjectionOntoArc) {
  struct Case {
    const char16_t* mode;
    float x1, y1, x2, y2, xp, yp, xf, yf;
  } cases[] = {
      {u"", -10, 0, 10, 0, 3, -1, 3, -11.61895f},  // r + d
      {u"a", -10, 0, 10, 0, 3, -1, 3, -7.41620f},  // r - d
      {u"", 0, -10, 0, 10, -1, 3, -11.61895f, 3},  // vertical P1P2: a horizontal perpendicular
      {u"", -10, 0, 10, 0, 20, 0, 20, 0},          // a miss leaves the x values written
      {u"", -10, 10, 10, -10, 1, 1, 8.48528f, 8.48528f},
  };
  for (auto c : cases) {
    B_String mode(c.mode);
    float xm = 0, ym = 0, r = 10, d = 2, xf = 777, yf = 777;
    P_lotbogen(mode, c.x1, c.y1, c.x2, c.y2, xm, ym, r, d, c.xp, c.yp, xf, yf);
    EXPECT_NEAR(xf, c.xf, 1e-4);
    EXPECT_NEAR(yf, c.yf, 1e-4);
  }
}

echtkoord seg(float x1, float y1, float x2, float y2) {
  echtkoord s;
  s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
  return s;
}

TEST_F(Arcs, OppositeDirections) {
  struct Case {
    echtkoord a, b;
    short want;
  } cases[] = {
      {seg(0, 0, 10, 0), seg(5, 5, 5.5f, 5.9f), -1},  // b too short, whatever a is
      {seg(0, 0, 10, 0), seg(50, 5, 40, 6), -1},      {seg(0, 0, 10, 0), seg(50, 5, 60, 9), 0},
      {seg(0, 0, 10, 0), seg(0, 0, 0, 10), 0},  // exactly 90 is not beyond
  };
  for (auto& c : cases) EXPECT_EQ(F_richtungumgekehrt(c.a, c.b), c.want);
}

TEST_F(Arcs, AngleBisector) {
  echtkoord a = seg(-10, 0, 0, 0), b = seg(0, 0, 0, 10), h = seg(777, 777, 777, 777);
  P_allg_winkelhalbierende(h, a, b);
  // Both points lie on y = -x, symmetric about the midpoint of (-5, 0) and (0, 5).
  EXPECT_NEAR(h.y1, -h.x1, 1e-3);
  EXPECT_NEAR(h.y2, -h.x2, 1e-3);
  EXPECT_NEAR((h.x1 + h.x2) / 2, -2.5f, 1e-3);
  EXPECT_NEAR((h.y1 + h.y2) / 2, 2.5f, 1e-3);
  EXPECT_GT(std::fabs(h.x1 - h.x2), 10.0f);
}

}  // namespace
