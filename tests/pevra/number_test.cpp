/*
 * Pins down how numbers turn into text and back, how they pack into characters, and the forms of
 * date, timer and sign. Tables pair an input with the expected text or value, so a change of
 * rounding or notation shows up at the case it breaks. Str writes a blank in place of a plus sign
 * and Val skips blanks, which lets one read what the other writes.
 */
#include <Pevra/B_Error.h>
#include <Pevra/B_String.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

int errorOf(auto&& f) {
  try {
    f();
  } catch (const B_RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace

TEST(Str, Integers) {
  EXPECT_EQ(B_Str(short{0}), B_String(" 0"));
  EXPECT_EQ(B_Str(short{-32768}), B_String("-32768"));
  EXPECT_EQ(B_Str(32767), B_String(" 32767"));
  EXPECT_EQ(B_Str(-7), B_String("-7"));
  EXPECT_EQ(B_Str(2147483647L * 4), B_String(" 8589934588"));
}

// Seven significant digits are kept. Whole numbers of up to seven digits and fractions that fit in
// seven decimals are written plainly: 1e-7 gives .0000001, but 1.5e-7 would need eight decimals
// and becomes 1.5E-07. From 1E+07 on the exponent form is used.
TEST(Str, Single) {
  struct Case {
    float v;
    const char* want;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {0.1f, " .1"},  // the float is 0.100000001490116...
      {0.01f, " .01"},
      {-0.5f, "-.5"},
      {1.0f / 3, " .3333333"},
      {2.0f / 3, " .6666667"},
      {100.0f, " 100"},
      {1.5f, " 1.5"},
      {-123.456f, "-123.456"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {1e7f, " 1E+07"},
      {9999999.5f, " 1E+07"},  // the float rounds to 10000000
      {12345678.0f, " 1.234568E+07"},
      {-12345678.0f, "-1.234568E+07"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {1e-8f, " 1E-08"},
      {3.4e38f, " 3.4E+38"},
      {0.125f, " .125"},
      {2.5f, " 2.5"},
      {0.99999996f, " .9999999"},  // the float is 0.99999994...
      {1.0000001f, " 1"},
      {1048576.5f, " 1048577"},  // an exact tie rounds up, not to even
  };
  for (const auto& c : cases) EXPECT_EQ(B_Str(c.v).utf8(), c.want) << c.want;
}

// The same scheme with fifteen digits. -99999999999999.99 has sixteen, rounds to -100000000000000
// and stays plain because that has fifteen; the exponent has at least two digits and grows to
// three when needed.
TEST(Str, Double) {
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {0.1, " .1"},
      {1.0 / 3, " .333333333333333"},
      {2.0 / 3, " .666666666666667"},
      {-2.5, "-2.5"},
      {100.0, " 100"},
      {123456789012345.0, " 123456789012345"},
      {999999999999999.0, " 999999999999999"},
      {1e15, " 1E+15"},
      {1e16, " 1E+16"},
      {123456789012345678.0, " 1.23456789012346E+17"},
      {1e-15, " .000000000000001"},
      {1e-16, " 1E-16"},
      {1.25e-300, " 1.25E-300"},
      {1e300, " 1E+300"},
      {0.5, " .5"},
      {1234.5678, " 1234.5678"},
      {0.3000000000000000444, " .3"},
      {562949953421312.5, " 562949953421313"},  // exact tie
      {0.9999999999999999, " 1"},               // carry into a new digit
      {-99999999999999.99, "-100000000000000"},
      {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(B_Str(c.v).utf8(), c.want) << c.want;
}

TEST(Str, NotANumberAndInfinityHaveTexts) {
  EXPECT_EQ(B_Str(std::numeric_limits<double>::quiet_NaN()).utf8(), " NaN");
  EXPECT_EQ(B_Str(std::numeric_limits<float>::infinity()).utf8(), " Inf");
  EXPECT_EQ(B_Str(-std::numeric_limits<double>::infinity()).utf8(), "-Inf");
}

// Val reads the longest prefix that makes a number and ignores the rest; an exponent without
// digits is dropped, so 1e+ is 1. Hex values wrap by width: FFFF is a negative 16-bit number,
// 10000 no longer fits there and is 65536, and FFFFFFFF is a negative 32-bit one.
TEST(Val, ClassicRules) {
  struct Case {
    const char16_t* in;
    double want;
  } cases[] = {
      {u"", 0},
      {u"abc", 0},
      {u"12", 12},
      {u"  12  ", 12},
      {u"1 2 3", 123},
      {u" \t-\r\n 1 2.5", -12.5},
      {u"+7", 7},
      {u"--5", 0},
      {u"-", 0},
      {u".5", 0.5},
      {u"1.2.3", 1.2},
      {u"1,5", 1},
      {u"12abc", 12},
      {u"1e3", 1000},
      {u"1E+3", 1000},
      {u"2.5e-2", 0.025},
      {u"1D2", 100},
      {u"1d 2", 100},
      {u"1e", 1},
      {u"1e+", 1},
      {u"1ex", 1},
      {u"&H1F", 31},
      {u"&hff", 255},
      {u"&HFFFF", -1},
      {u"&H10000", 65536},
      {u"&HFFFFFFFF", -1},
      {u"&O17", 15},
      {u"&17", 15},
      {u"&H", 0},
      {u"&HZ", 0},
      {u"1e-999", 0},
      {u"0000000000000000000000000000000001", 1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(B_Val(c.in), c.want) << B_String(c.in).utf8();
    EXPECT_DOUBLE_EQ(B_String(c.in).val(), c.want);
  }
  // Overflow is an error, while 1e-999 above underflows quietly to 0.
  EXPECT_EQ(errorOf([] { B_Val(u"1e999"); }), 6);
}

TEST(Val, ReadsWhatStrWrites) {
  // Fifteen digits leave a relative error of up to 5e-15, so the tolerance scales with the value.
  for (double v : {0.1, -2.5, 1.0 / 3, 123456789012345678.0, 1e-16, 1e300})
    EXPECT_NEAR(B_Val(B_Str(v).str()), v, std::fabs(v) * 1e-14) << v;
}

TEST(Packing, TwoCharactersLowByteFirst) {
  // Two blanks are 0x20 and 0x20, and 0x2020 is 8224.
  EXPECT_EQ(B_cvi(B_String("  ")), 8224);
  EXPECT_EQ(B_mkiS(0x1234).str(), std::u16string(u"\x34\x12"));
  for (short v : {short{0}, short{1}, short{-1}, short{255}, short{256}, short{8224}, short{32767}, short{-32768}}) {
    B_String s = B_mkiS(v);
    EXPECT_EQ(s.len(), 2);
    EXPECT_EQ(B_cvi(s), v);
  }
  // Longer texts use their first two characters; codes above 255 give their low byte.
  EXPECT_EQ(B_cvi(B_String(u"\x0101\x0002xyz")), 0x0201);
  EXPECT_EQ(errorOf([] { B_cvi(B_String("x")); }), 5);
  EXPECT_EQ(errorOf([] { B_cvi(B_String()); }), 5);
}

TEST(Packing, FloatFromFourBytes) {
  // Low byte first these are 0x3F800000. The length is passed because the leading zero characters
  // would otherwise end the text at once.
  EXPECT_EQ(B_cvs(B_String(std::u16string(u"\x00\x00\x80\x3f", 4))), 1.0f);
  EXPECT_EQ(B_cvs(B_String(std::u16string(u"\x00\x00\x20\xc1", 4))), -10.0f);
  EXPECT_EQ(errorOf([] { B_cvs(B_String("abc")); }), 5);
}

TEST(DateTime, FormsAndRanges) {
  B_String d = B_dateS();
  ASSERT_EQ(d.len(), 10);
  EXPECT_EQ(d.midB(3, 1), B_String("-"));
  EXPECT_EQ(d.midB(6, 1), B_String("-"));
  int month = static_cast<int>(d.leftB(2).val());
  int day = static_cast<int>(d.midB(4, 2).val());
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
  EXPECT_GE(day, 1);
  EXPECT_LE(day, 31);
  EXPECT_GE(d.midB(7, 4).val(), 2024);
  float t = B_timer();
  EXPECT_GE(t, 0.0f);
  // A float near 86400 has steps of 1/128, so the last instant of a day can round up to 86400.
  EXPECT_LT(t, 86401.0f);
}

TEST(Sgn, Signs) {
  EXPECT_EQ(B_sgn(-0.001), -1);
  EXPECT_EQ(B_sgn(0.0), 0);
  EXPECT_EQ(B_sgn(-0.0), 0);
  EXPECT_EQ(B_sgn(42), 1);
  // NaN is neither above nor below zero, so it counts as 0.
  EXPECT_EQ(B_sgn(std::nan("")), 0);
}
