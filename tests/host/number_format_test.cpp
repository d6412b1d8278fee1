#include <Q6Aft/frame/host_settings.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The record as the order capture fills it.
formatfuerzahl captureFormat(short decimals, short width) {
  formatfuerzahl f;
  std::memset(&f, 0, sizeof f);
  f.formattext = B_String(".01");
  f.wert1 = -1;
  f.nachkommastellen = decimals;
  f.breite = width;
  f.fuellzeichen = -32;
  f.dezimalzeichen = 46;
  f.nullzeichen = 48;
  f.ausrichtung = B_String("R");
  f.wert4 = 1144;
  return f;
}

std::string format(double v, short decimals, short width) {
  B_String work, out;
  P_formzahl(work, v, captureFormat(decimals, width), B_String(""), B_String(""), out, 0.0, 0);
  return out.utf8();
}

TEST(NumberFormat, RoundsHalvesAwayFromZeroAndAlignsRight) {
  struct Case {
    double v;
    short decimals, width;
    const char* expected;
  } cases[] = {
      {1234.5, 2, 15, "        1234.50"},
      {2.675, 2, 7, "   2.68"},  // the double is just below 2.675; the text the user typed counts
      {0.125, 2, 7, "   0.13"},
      {-0.125, 2, 7, "  -0.13"},
      {-2.5, 0, 7, "     -3"},
      {2.5, 0, 7, "      3"},
      {0.5, 2, 7, "   0.50"},
      {-0.004, 2, 7, "   0.00"},  // no "-0.00"
      {9.995, 2, 7, "  10.00"},  // carry into the integer part
      {999.995, 2, 6, "******"},  // rounds to 1000.00: seven characters
      {1234567.0, 2, 7, "*******"},
      {-123.45, 2, 7, "-123.45"},
      {12.0, 3, 0, "12.000"},  // no width: as wide as needed
      {1e15, 0, 15, "***************"},  // sixteen digits in fifteen places
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.v, c.decimals, c.width), c.expected) << c.v;
  EXPECT_EQ(format(std::numeric_limits<double>::quiet_NaN(), 2, 5), "*****");
}

TEST(NumberFormat, ReadsDecimalCharacterFillAndAlignment) {
  formatfuerzahl f = captureFormat(2, 8);
  f.dezimalzeichen = u',';
  f.fuellzeichen = u'#';
  B_String work, out;
  P_formzahl(work, 3.14159, f, B_String(""), B_String(""), out, 0.0, 0);
  EXPECT_EQ(out.utf8(), "####3,14");
  f.ausrichtung = B_String("L");
  f.nullzeichen = 0;
  P_formzahl(work, 0.25, f, B_String(""), B_String(""), out, 0.0, 0);
  EXPECT_EQ(out.utf8(), ",25#####");
}

}  // namespace
