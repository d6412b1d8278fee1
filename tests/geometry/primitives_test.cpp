// Plane primitives: the figures and edge cases the functions are defined by.
#include "geometry_fixture.h"

namespace {

using Primitives = GeometryTest;
// Put into output parameters before a call. Finding it there afterwards shows that the function
// did not write that value.
constexpr float kUntouched = 777.0f;

TEST_F(Primitives, DistanceMinimumMaximum) {
  float x1 = 1, y1 = 2, x2 = 4, y2 = 6;
  EXPECT_EQ(F_abstandanachb(x1, y1, x2, y2), 5.0f);
  // Ties return the first argument: visible with the two zeros.
  float pz = 0.0f, nz = -0.0f, a = 3, b = 2;
  // The two zeros compare equal, so only the sign bit tells which argument came back.
  EXPECT_FALSE(std::signbit(F_minimum(pz, nz)));
  EXPECT_TRUE(std::signbit(F_maximum(nz, pz)));
  EXPECT_EQ(F_minimum(a, b), 2.0f);
  EXPECT_EQ(F_maximum(b, a), 3.0f);
}

TEST_F(Primitives, DirectionCodes) {
  struct Case {
    float x2, y2;
    // The codes run clockwise with y upwards: 0 is up-left, 1 up, 3 right, 5 down, 7 left. An x
    // difference of 0.05 counts as vertical, so (0.05, 0.05) is 1 and not 2. With no usable y
    // difference either, or with NaN, the result is -1.
    short code;
  } cases[] = {{0.05f, 0, -1}, {0.05f, 0.05f, 1}, {5, 0.05f, 3}, {0, 5, 1},  {0, -5, 5}, {5, 5, 2},
               {5, -5, 4}, {-5, 0.05f, 7},    {-5, -5, 6},   {-5, 5, 0}, {NAN, 1, -1}};
  for (auto c : cases) {
    float x1 = 0, y1 = 0;
    EXPECT_EQ(F_richtung(x1, y1, c.x2, c.y2), c.code) << c.x2 << "," << c.y2;
  }
  // The single-precision 0.1: 0.1f itself is not within the tolerance.
  float x1 = 0, y1 = 0, x2 = 0.1f, y2 = 1;
  EXPECT_EQ(F_richtung(x1, y1, x2, y2), 2);
}

TEST_F(Primitives, NearerPointAndPointInSegment) {
  float xa = 0, ya = 0, xb = 10, yb = 0, xr = 2, yr = 0, xo = kUntouched, yo = kUntouched;
  // Returns 1 or 2 for the nearer of the two points and copies that point to the outputs.
  EXPECT_EQ(F_kurzpunkt(xa, ya, xb, yb, xr, yr, xo, yo), 1);
  EXPECT_EQ(xo, 0.0f);
  xr = 9;
  EXPECT_EQ(F_kurzpunkt(xa, ya, xb, yb, xr, yr, xo, yo), 2);
  EXPECT_EQ(xo, 10.0f);
  // The squares are about 25.001 and 24.999, a difference of 0.002. That counts as equally far:
  // the code is 0, and the first point is still written out.
  xr = 5.0001f;  // squared distances within 0.01 of each other
  EXPECT_EQ(F_kurzpunkt(xa, ya, xb, yb, xr, yr, xo, yo), 0);
  EXPECT_EQ(xo, 0.0f);

  struct Case {
    float x1, y1, x2, y2, xp, yp;
    // -1 means inside and 0 outside. Unless the segment is vertical only x is compared, so (10,
    // -50) lies in the segment from (0, 10) to (10, 0). The order of the ends does not matter.
    short in;
  } cases[] = {
      {0, 0, 0.005f, 10, 99, 10, -1},  // vertical: only y counts, ends included
      {0, 0, 0.005f, 10, 0, 10.01f, 0}, {0, 10, 10, 0, 10, -50, -1}, {0, 0, 10, 0, 10.5f, 0, 0},
      {10, 0, 0, 0, 0, 0, -1},
  };
  for (auto c : cases) EXPECT_EQ(F_punktinstrecke(c.x1, c.y1, c.x2, c.y2, c.xp, c.yp), c.in);
}

TEST_F(Primitives, LineLineIntersection) {
  struct Case {
    float x1, y1, x2, y2, x3, y3, x4, y4;
    short code;
    float xs, ys;
  } cases[] = {
      {0, 0, 0, 10, 0.05f, 0, 0.05f, 10, 0, kUntouched, kUntouched},  // vertical, 0.05 apart
      {0, 0, 0, 10, 0, 5, 0, 20, -1, kUntouched, kUntouched},          // the same vertical line
      {0, 0, 10, 10, 0, 0.05f, 10, 10.05f, -1, kUntouched, kUntouched},
      {0, 0, 10, 10, 0, 0.2f, 10, 10.2f, 0, kUntouched, kUntouched},
      {0, 0, 10, 10, 0, 10, 10, 0, 1, 5, 5},
      {3, -5, 3, 5, 0, 0, 10, 20, 1, 3, 6},  // first vertical
      {0, 0, 10, 20, 3, -5, 3, 5, 1, 3, 6},  // second vertical
  };
  for (auto c : cases) {
    // Set anew for each row, so that a point left from an earlier crossing cannot pass as a
    // result.
    float xs = kUntouched, ys = kUntouched;
    EXPECT_EQ(F_schnittlinielinie(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, xs, ys), c.code);
    EXPECT_FLOAT_EQ(xs, c.xs);
    EXPECT_FLOAT_EQ(ys, c.ys);
  }
}

TEST_F(Primitives, CircleLineIntersection) {
  // With k at 1 the expected points are those of a plain circle of radius 10 around the origin.
  float k = 1, xm = 0, ym = 0, r = 10;
  float s[4];
  // Resets the four outputs, then cuts the circle with the line through the two given points. The
  // first point comes back in s[0] and s[1], the second in s[2] and s[3].
  auto cut = [&](float x1, float y1, float x2, float y2) {
    for (float& v : s) v = kUntouched;
    return F_schnittkreislinie(x1, y1, x2, y2, xm, ym, r, s[0], s[1], s[2], s[3], k);
  };
  EXPECT_EQ(cut(9.96f, -5, 9.96f, 5), 1);  // r^2 - d^2 about 0.8 counts as touching
  EXPECT_EQ(s[0], 9.96f);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_EQ(s[3], 0.0f);
  EXPECT_EQ(cut(12, -5, 12, 5), 0);  // a vertical miss writes the x values first
  EXPECT_EQ(s[0], 12.0f);
  EXPECT_EQ(s[2], 12.0f);
  EXPECT_EQ(s[1], kUntouched);
  // At x = 6 the half chord is sqrt(100 - 36) = 8. The upper point comes first on a vertical line,
  // and below the one with the larger x on a level line.
  EXPECT_EQ(cut(6, -5, 6, 5), 2);
  EXPECT_FLOAT_EQ(s[1], 8.0f);
  EXPECT_FLOAT_EQ(s[3], -8.0f);
  EXPECT_EQ(cut(-20, 0, 20, 0), 2);
  EXPECT_FLOAT_EQ(s[0], 10.0f);
  EXPECT_FLOAT_EQ(s[2], -10.0f);
  EXPECT_EQ(cut(-20, 10, 20, 10), 1);  // tangent
  EXPECT_NEAR(s[0], 0.0f, 1e-3);
  EXPECT_FLOAT_EQ(s[1], 10.0f);
  // Unlike the vertical miss above, a miss by a non-vertical line leaves the outputs checked here
  // alone.
  EXPECT_EQ(cut(-20, 11, 20, 11), 0);
  EXPECT_EQ(s[0], kUntouched);
  EXPECT_EQ(s[1], kUntouched);
}

TEST_F(Primitives, CircleCircleIntersection) {
  struct Case {
    float x1, y1, r1, x2, y2, r2;
    // The code is the number of points, or -1 for two identical circles. Touching circles get
    // their one point written twice. Centres 6 apart with radii 5 cross at x = 3 and y = +-sqrt(25
    // - 9) = +-4. Centres only 0.05 apart with radii 5 and 6 give 0.
    short code;
    float xs1, ys1, xs2, ys2;
  } cases[] = {
      {0, 0, 5, 10, 0, 5, 1, 5, 0, 5, 0},  // touching from outside, either order
      {10, 0, 5, 0, 0, 5, 1, 5, 0, 5, 0},
      {0, 0, 5, 0, 0, 5, -1, kUntouched, kUntouched, kUntouched, kUntouched},
      {0, 0, 5, 0.05f, 0, 6, 0, kUntouched, kUntouched, kUntouched, kUntouched},
      {0, 0, 5, 6, 0, 5, 2, 3, 4, 3, -4},
      {0, 0, 5, 0, 6, 5, 2, 4, 3, -4, 3},  // the general branch
      {0, 0, 5, 30, 0, 10, 0, kUntouched, kUntouched, kUntouched, kUntouched},
  };
  for (auto c : cases) {
    float k = 1, s[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(F_schnittkreiskreis(c.x1, c.y1, c.r1, c.x2, c.y2, c.r2, s[0], s[1], s[2], s[3], k), c.code);
    float want[4] = {c.xs1, c.ys1, c.xs2, c.ys2};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s[i], want[i], 1e-4) << "value " << i;
  }
}

TEST_F(Primitives, FootOfPerpendicular) {
  struct Case {
    // A line whose x or y changes by only 0.05 is taken as exactly vertical or level. The second
    // row therefore expects (2, 3); the exact foot would be about (2.015, 3.025), well outside the
    // 1e-4 allowed.
    float x1, y1, x2, y2, xp, yp, xf, yf;
  } cases[] = {{0, 0, 10, 10, 10, 0, 5, 5}, {2, 0, 2.05f, 10, 7, 3, 2, 3}, {0, 4, 10, 4.05f, 7, -3, 7, 4}};
  for (auto c : cases) {
    float xf = kUntouched, yf = kUntouched;
    P_lot(c.x1, c.y1, c.x2, c.y2, c.xp, c.yp, xf, yf);
    EXPECT_NEAR(xf, c.xf, 1e-4);
    EXPECT_NEAR(yf, c.yf, 1e-4);
  }
}

TEST_F(Primitives, SideOfLine) {
  struct Case {
    const char16_t* mode;
    short dflt;
    float x1, y1, x2, y2, xp, yp;
    // Mode "P" turns the sign of "O", and so does swapping the line's ends. On the line the
    // default comes back. With a default of 32 the two sides are reported as 82 and 76 in place of
    // 1 and -1.
    short side;
  } cases[] = {
      {u"O", 0, 0, 0, 10, 0, 5, -1, 1},  // towards +x the inside is at smaller y
      {u"P", 0, 0, 0, 10, 0, 5, -1, -1},   {u"O", 0, 10, 0, 0, 0, 5, -1, -1},
      {u"O", 0, 0, 0, 10, 0, 5, 0.0005f, 0},  // within 0.001 of the line
      {u"O", 32, 0, 0, 10, 0, 5, -1, 82},  {u"O", 32, 0, 0, 10, 0, 5, 1, 76}, {u"O", 32, 0, 0, 10, 0, 5, 0, 32},
      {u"O", 0, 0, 0, 0, 10, 1, 5, 1},     {u"O", 0, 0, 10, 0, 0, 1, 5, -1},  // vertical, both ways
      {u"P", 0, 0, 0, 0, 10, 1, 5, -1},    {u"X", 0, 0, 0, 0, 10, 1, 5, 1},   // other mode: no turn
      {u"X", 7, 0, 0, 10, 0, 5, -1, 7},  // other mode, non-vertical: the default
  };
  for (auto c : cases) {
    B_String mode(c.mode);
    short d = c.dflt;
    EXPECT_EQ(F_vonrechtsoderlinks(mode, d, c.x1, c.y1, c.x2, c.y2, c.xp, c.yp), c.side)
        << mode.utf8() << " " << c.xp << "," << c.yp;
  }
}

TEST_F(Primitives, CircleCentres) {
  float x1 = 0, y1 = 0, x2 = 30, y2 = 0, xr = 15, yr = 5, r = 10, xm = kUntouched, ym = kUntouched;
  P_allg_mittelpunkt(x1, y1, x2, y2, xr, yr, r, xm, ym);  // the circles miss: (0, 0)
  EXPECT_EQ(xm, 0.0f);
  EXPECT_EQ(ym, 0.0f);
  // Half the distance is 5 and the radius sqrt(50), so the centres lie sqrt(50 - 25) = 5 above and
  // below the middle: (5, 5) and (5, -5). The reference point picks the nearer one, which is why
  // changing the sign of yr changes the result.
  x2 = 10, xr = 5, yr = 10, r = std::sqrt(50.0f);
  P_allg_mittelpunkt(x1, y1, x2, y2, xr, yr, r, xm, ym);
  EXPECT_NEAR(xm, 5, 1e-4);
  EXPECT_NEAR(ym, 5, 1e-4);
  yr = -10;
  P_allg_mittelpunkt(x1, y1, x2, y2, xr, yr, r, xm, ym);
  EXPECT_NEAR(ym, -5, 1e-4);

  struct Case {
    // The first two rows have a right angle at the third point, so the centre is the middle of the
    // other two. Points on one line, or two equal points, give radius -100 and leave the centre
    // unwritten.
    float x1, y1, x2, y2, x3, y3, xm, ym, r;
  } cases[] = {{0, 0, 10, 0, 5, 5, 5, 0, 5}, {0, 0, 0, 10, 5, 5, 0, 5, 5}, {0, 0, 5, 5, 10, 10, kUntouched,
                                                                            kUntouched, -100}, {1, 1, 1, 1, 4, 4, kUntouched, kUntouched, -100}};
  for (auto c : cases) {
    float cx = kUntouched, cy = kUntouched, cr = 0;
    P_kreisaus3punkten(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, cx, cy, cr);
    EXPECT_FLOAT_EQ(cx, c.xm);
    EXPECT_FLOAT_EQ(cy, c.ym);
    EXPECT_FLOAT_EQ(cr, c.r);
  }
}

TEST_F(Primitives, NonFiniteInputsPassThrough) {
  float n = NAN, inf = INFINITY, z = 0, one = 1, k0 = 0, s[4] = {};
  EXPECT_TRUE(std::isnan(F_abstandanachb(n, z, one, one)));
  // NaN or infinite input must end as "no intersection" and not as a runtime error.
  EXPECT_EQ(F_schnittkreislinie(n, z, one, one, z, z, one, s[0], s[1], s[2], s[3], one), 0);
  EXPECT_EQ(F_schnittkreiskreis(z, z, inf, one, one, inf, s[0], s[1], s[2], s[3], one), 0);
  // A stretch factor of 0 divides by zero without stopping anything.
  float x1 = -5, y1 = 1, x2 = 5, y2 = 2;
  // The results are not looked at: the calls only have to return, and the fixture then checks that
  // the caller's code was restored.
  F_schnittkreislinie(x1, y1, x2, y2, z, z, one, s[0], s[1], s[2], s[3], k0);
  F_schnittkreiskreis(z, z, one, one, one, one, s[0], s[1], s[2], s[3], k0);
}

}  // namespace
