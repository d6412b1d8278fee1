// The plane arithmetic the area calculation and the exported functions share:
// distance, extent of a segment, rounding through the number text, angle
// between two rays, and the intersections of lines and circles.
#include <cmath>

#include "plane.h"

namespace q6::geo {

float distance(float x1, float y1, float x2, float y2) {
  float s = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
  return static_cast<float>(std::sqrt(static_cast<double>(s)));
}

// Only one coordinate is compared: y when the ends' x values differ by less than 0.01, otherwise
// x. The ends count as inside and may come in either order; whether the point lies on the line
// itself is not tested.
bool inSegmentExtent(float x1, float y1, float x2, float y2, float xp, float yp) {
  if (near(x1 - x2, 0.01)) return (y1 <= yp && yp <= y2) || (y2 <= yp && yp <= y1);
  return (x1 <= xp && xp <= x2) || (x2 <= xp && xp <= x1);
}

// Rounds by way of the decimal text, as the figures are shown elsewhere.
float round(float x, short n) {
  double a = std::fabs(static_cast<double>(x));
  // Adds just over half a unit of the last kept place and shifts n decimals before the point, so
  // that cutting the fraction rounds: 2.345 with n = 2 becomes 235.001, then 235, then 2.35.
  double t = (a + std::pow(static_cast<double>(0.1f), n) * 0.501) * std::pow(static_cast<double>(10.0f), n);
  B_String s = B_Str(t).midB(2);
  // The zeros leave a digit in front of the last n: 0.05 with n = 2 gives 5.501, which is padded
  // and cut to 005 and ends as 0.05.
  s = B_String(u'0', n) + s;
  if (int dot = s.inStrB(u"."); dot > 0) s = s.leftB(dot - 1);
  s = s.leftB(s.len() - n) + u"." + s.rightB(n);
  return static_cast<float>(B_sgn(x) * s.val());
}

float angle(const B_String& mode, float x1, float y1, float x2, float y2, float x3, float y3, float pi) {
  const auto& m = mode.str();
  bool rounding = m.empty() || m.back() != u'*';
  float a2 = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
  float b2 = (x3 - x1) * (x3 - x1) + (y3 - y1) * (y3 - y1);
  float c2 = (x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2);
  float w = 0;
  if (b2 != 0 && a2 != 0) {
    // Law of cosines at P1, on squared lengths. For (0,0), (1,0), (0,1) they are 1, 1 and 2, so
    // the cosine is 0 and the angle 90.
    float cosw = (b2 + a2 - c2) / 2.0f / std::sqrt(b2) / std::sqrt(a2);
    // Rounding can carry the quotient past 1 or -1, which would put a negative number under the
    // root below.
    if (cosw > 1.0f) cosw = 1.0f;
    if (cosw < -1.0f) cosw = -1.0f;
    // Near 1 and -1 the arctangent form would divide by a root close to zero, so these angles are
    // set directly.
    if (near(cosw - 1.0f, 1e-7)) {
      w = 0;
    } else if (near(cosw + 1.0f, 1e-7)) {
      w = 180;
    } else {
      double c = cosw;
      w = static_cast<float>((static_cast<double>(1.570797f) - std::atan(c / std::sqrt(1 - c * c))) * 180 /
                             static_cast<double>(pi));
    }
  }
  bool complement = false;
  switch (m.empty() ? u'\0' : m.front()) {
    // X and Y use opposite side modes: for the right angle above X gives 90 and Y 270. With P3 on
    // the line the test gives 0 and neither takes the complement.
    case u'X': complement = sideO(x2, y2, x1, y1, x3, y3) == -1; break;
    case u'Y': complement = side(Side::P, 0, x2, y2, x1, y1, x3, y3) == -1; break;
    // P and O compare heights only, and equal heights go to O. The 0 left by a ray of no length
    // becomes 360 here too.
    case u'P': complement = y3 > y2; break;
    case u'O': complement = y2 >= y3; break;
    default: break;
  }
  if (complement) w = 360.0f - w;
  return rounding ? round(w, 2) : w;
}


// The lines are unbounded. Returns 1 with the point, 0 for parallel lines and -1 for the same
// line; the last two leave xs and ys untouched.
short intersectLines(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float& xs,
                     float& ys) {
  bool v1 = near(x1 - x2, 0.1), v2 = near(x3 - x4, 0.1);
  if (v1 && v2) return x1 == x3 ? -1 : 0;
  if (v1) {
    float m2 = (y3 - y4) / (x3 - x4);
    xs = x1;
    ys = (xs - x3) * m2 + y3;
    return 1;
  }
  if (v2) {
    float m1 = (y1 - y2) / (x1 - x2);
    xs = x3;
    ys = (xs - x1) * m1 + y1;
    return 1;
  }
  float m1 = (y1 - y2) / (x1 - x2), m2 = (y3 - y4) / (x3 - x4);
  // Compares the second line's height at x1 with y1. Returning here also keeps the divisor below
  // away from zero.
  if (near(m1 - m2, 0.001)) return near((x1 - x3) * m2 + y3 - y1, 0.1) ? -1 : 0;
  xs = (m1 * x1 - m2 * x3 + y3 - y1) / (m1 - m2);
  ys = (xs - x1) * m1 + y1;
  return 1;
}

// The curve (x - xm)^2 + ((y - ym)/k)^2 = r^2; a circle for k = 1.
short intersectCircleLine(float x1, float y1, float x2, float y2, float xm, float ym, float r, float& xs1, float& ys1,
                          float& xs2, float& ys2, float k) {
  if (near(x1 - x2, 0.1)) {
    xs1 = x1, xs2 = x1;  // written before the miss is known
    double d = static_cast<double>(r * r - (x1 - xm) * (x1 - xm));
    if (std::fabs(d) < 1.0) d = 0;
    if (d < 0) return 0;
    if (d == 0) {
      ys1 = ym, ys2 = ym;
      return 1;
    }
    // Only NaN still stops here; negative and zero values have already returned.
    if (!(d > 0)) return 0;
    double root = std::sqrt(d) * static_cast<double>(k);
    ys1 = static_cast<float>(static_cast<double>(ym) + root);
    ys2 = static_cast<float>(static_cast<double>(ym) - root);
    return 2;
  }
  float m = (y1 - y2) / (x1 - x2);
  double md = m, kk = static_cast<double>(k) * k, X1 = x1, Y1 = y1, XM = xm, YM = ym, R = r;
  // Putting the line into the curve gives a*x^2 + b*x + c = 0. With k = 1, r = 5 round the origin
  // and the line y = 3, c is -16, d is 16 and x is 4 and -4.
  double a = md * md / kk + 1;
  double b = -2 * XM + 2 * md * (Y1 - md * X1 - YM) / kk;
  double w = md * X1 - Y1 + YM;
  double c = XM * XM + w * w / kk - R * R;
  double p = b / a, q = c / a;
  double d = p * p / 4 - q;
  if (std::fabs(d) < 0.01) d = 0;
  if (!(d >= 0)) return 0;  // a miss, NaN included
  double root = std::sqrt(d);
  xs1 = static_cast<float>(-p / 2 + root);
  xs2 = static_cast<float>(-p / 2 - root);
  ys1 = (xs1 - x1) * m + y1;
  ys2 = (xs2 - x1) * m + y1;
  return d == 0 ? 1 : 2;
}

short intersectCircles(float fx1, float fy1, float fr1, float fx2, float fy2, float fr2, float& xs1, float& ys1,
                       float& xs2, float& ys2, float fk) {
  double x1 = fx1, y1 = fy1, r1 = fr1, x2 = fx2, y2 = fy2, r2 = fr2, k = fk;
  // The general solution divides by y2 - y1, so centres at about the same height are solved along
  // x.
  if (std::fabs(y1 - y2) < 0.1) {
    if (std::fabs(x1 - x2) < 0.1) return r1 == r2 ? -1 : 0;
    double s = r1 + r2 - std::fabs(x1 - x2);
    if (std::fabs(s) < 0.001) s = 0;
    if (s > 0) {
      double xs = (r1 * r1 - r2 * r2 + x2 * x2 - x1 * x1) / (2 * (x2 - x1));
      xs1 = static_cast<float>(xs), xs2 = static_cast<float>(xs);
      double d = r1 * r1 - (xs - x1) * (xs - x1);
      // A circle inside the other also has s > 0; its clearly negative d is what reports the miss.
      if ((d < 0 && std::fabs(d) < 1.0) || (d >= 0 && std::sqrt(d) < 0.001)) d = 0;
      if (!(d >= 0)) return 0;
      if (d == 0) {
        ys1 = fy1, ys2 = fy1;
        return 1;
      }
      ys1 = static_cast<float>(y1 + std::sqrt(d));
      ys2 = static_cast<float>(y1 - std::sqrt(d));
      return 2;
    }
    if (s == 0) {  // touching from outside
      xs1 = static_cast<float>(x2 > x1 ? x1 + r1 : x1 - r1);
      ys1 = fy1;
      xs2 = xs1, ys2 = ys1;
      return 1;
    }
    return 0;
  }
  double k2 = k * k;
  // Subtracting the two curve equations leaves the line y = m*x + c through both points, which is
  // then put into the first curve. Radius 5 at (0,0) and (0,6) with k = 1 gives y = 3 and x = 4
  // and -4.
  double c = -(y1 * y1 / k2 + x1 * x1 - y2 * y2 / k2 - x2 * x2 - r1 * r1 + r2 * r2) / (2 * y2 - 2 * y1) * k2;
  double m = (x1 - x2) * k2 / (y2 - y1);
  double den = m * m / k2 + 1;
  double b = (2 * m * c / k2 - 2 * y1 * m / k2 - 2 * x1) / den;
  double cc = ((c * c - 2 * y1 * c + y1 * y1) / k2 + x1 * x1 - r1 * r1) / den;
  double d = b * b / 4 - cc;
  // Counts as touching: a shortfall of less than 3, but an excess of only less than 0.01.
  if (std::fabs(d) < 0.01 || (d < 0 && std::fabs(d) < 3.0)) d = 0;
  if (!(d >= 0)) return 0;
  double root = std::sqrt(d);
  double xa = -b / 2 + root, xb = -b / 2 - root;
  xs1 = static_cast<float>(xa), xs2 = static_cast<float>(xb);
  ys1 = static_cast<float>(xa * m + c), ys2 = static_cast<float>(xb * m + c);
  return d == 0 ? 1 : 2;
}

}  // namespace q6::geo
