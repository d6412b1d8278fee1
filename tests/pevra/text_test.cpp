/*
 * Checks texts in two forms: FixedText and B_SetChars write a set number of two-byte characters
 * into raw memory, while B_String holds text of varying length with 1-based BASIC functions. In
 * the fixed form, input that is too long is cut and input that is too short is padded with blanks;
 * the B_String functions clamp positions and lengths instead of failing.
 */
#include <Pevra/FixedText.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(FixedText, AssignmentCutsOrPadsWithBlanks) {
  struct Case {
    B_String in;
    const char16_t* out;
  } cases[] = {{"", u"    "}, {"ab", u"ab  "}, {"abcd", u"abcd"}, {"abcdef", u"abcd"}, {u"\u00e4\u00f6", u"\u00e4\u00f6  "}};
  for (const auto& c : cases) {
    FixedText<4> f;
    f = c.in;
    EXPECT_EQ(f.str(), B_String(c.out)) << c.in.utf8();
  }
  FixedText<2> f;
  f = u"\u20ac";  // two bytes per character, low byte first
  EXPECT_EQ(f.bytes[0], 0xAC);
  EXPECT_EQ(f.bytes[1], 0x20);
  EXPECT_EQ(f.bytes[2], ' ');
  EXPECT_EQ(f.bytes[3], 0);
}

TEST(FixedText, SetCharsTouchesOnlyItsRange) {
  // The 0xEE fill shows stray writes: position 1 counts characters from 0, so three characters
  // occupy bytes 2 to 7, and bytes 0, 1 and 8 must survive.
  unsigned char image[12];
  std::memset(image, 0xEE, sizeof image);
  B_SetChars(image, 1, 3, "xyzw");  // cut
  EXPECT_EQ(B_GetChars(image, 1, 3), B_String("xyz"));
  EXPECT_EQ(image[0], 0xEE);
  EXPECT_EQ(image[1], 0xEE);
  EXPECT_EQ(image[8], 0xEE);
  B_SetChars(image, 1, 3, "q");  // pad
  EXPECT_EQ(B_GetChars(image, 1, 3), B_String("q  "));
}

TEST(BString, Construction) {
  EXPECT_EQ(B_String(u' ', 3), B_String("   "));
  EXPECT_EQ(B_String(u'x', 0).len(), 0);
  EXPECT_EQ(B_String(u'x', -5).len(), 0);
  B_String a("abc");
  B_String b(a);
  // Appending to the copy must leave a as it was.
  b += "d";
  EXPECT_EQ(a, B_String(u"abc"));
  EXPECT_EQ(b, B_String(u"abcd"));
}

TEST(BString, Utf8BothWays) {
  const char* utf8 = "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80";  // Größe € 😀
  B_String s(utf8);
  EXPECT_EQ(s.str(), std::u16string(u"Gr\u00f6\u00dfe \u20ac \xd83d\xde00"));
  EXPECT_EQ(s.len(), 10);  // the emoji is a surrogate pair
  EXPECT_EQ(s.utf8(), utf8);
  // Broken input never reads past its end and marks the bad unit.
  EXPECT_EQ(B_String::fromUtf8("a\xc3").str(), std::u16string(u"a\ufffd"));
}

TEST(BString, OneBasedFunctionsTakeWhatIsThere) {
  B_String s("Hello");
  // A start of 0 acts as 1, a length of -1 in midB means the rest of the text, and a negative
  // count for leftB or rightB gives nothing.
  struct Case {
    B_String got;
    const char* want;
  } cases[] = {
      {s.leftB(2), "He"},      {s.leftB(9), "Hello"},    {s.leftB(0), ""},      {s.leftB(-1), ""},
      {s.rightB(3), "llo"},    {s.rightB(9), "Hello"},   {s.rightB(-2), ""},    {s.midB(2, 3), "ell"},
      {s.midB(2), "ello"},     {s.midB(2, -1), "ello"},  {s.midB(4, 99), "lo"}, {s.midB(6, 1), ""},
      {s.midB(99), ""},        {s.midB(0, 2), "He"},     {s.midB(1, 0), ""},    {B_String("  a b  ").lTrim(), "a b  "},
      {B_String("  a b  ").rTrim(), "  a b"}, {B_String("a\u00e4z1").uCase(), "A\u00c4Z1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, B_String(c.want)) << c.want;

  EXPECT_EQ(s.inStrB("l"), 3);
  EXPECT_EQ(s.inStrB("l", 4), 4);
  EXPECT_EQ(s.inStrB("l", 5), 0);
  EXPECT_EQ(s.inStrB("x"), 0);
  // An empty search text is found at the start position itself, up to one past the end (6 for five
  // characters).
  EXPECT_EQ(s.inStrB("", 6), 6);
  EXPECT_EQ(s.inStrB("", 7), 0);
  EXPECT_EQ(s.asc(), 'H');
  EXPECT_EQ(B_String().asc(), 0);
  EXPECT_NE(s.IsEqualB("Hello"), 0);
  EXPECT_EQ(s.IsEqualB("hello"), 0);
  EXPECT_EQ(B_TString2String(3, u"abcdef"), B_String("abc"));
  EXPECT_EQ(B_TString2String(-1, u"abc"), B_String());
}
