// Number display and line drawing, with the host's drawing recorder.
#include <Q6Host/drawing.h>

#include <sstream>

#include "geometry_fixture.h"

namespace {

using Display = GeometryTest;

// Rounding goes to n places, so 2.345 with two places gives "2.35". Closing zeros are dropped,
// which turns 0.004 into "0", and a fraction below one has no zero before its point.
TEST_F(Display, NumberTexts) {
  struct Case {
    float x;
    short n;
    const char16_t* text;
  } cases[] = {{2.345f, 2, u"2.35"}, {-2.345f, 2, u"-2.35"}, {7.0f, 0, u"7"}, {0.004f, 2, u"0"}, {0.5f, 2, u".5"}};
  for (auto c : cases) EXPECT_EQ(F_allg_zahlinanzeigestring(c.x, c.n).str(), c.text) << c.x;

  struct Append {
    const char16_t* text;
    short number;
    const char16_t* want;
  } appends[] = {{u"", 0, u"00"}, {u"", 10, u"10"}, {u"Pos", 7, u"Pos07"}, {u"Pos", 12, u"Pos12"}, {u"", -3, u"0-3"}};
  for (auto c : appends) {
    // The number is added with at least two characters, so 7 after "Pos" gives "Pos07". The
    // filling zero comes before a sign, as -3 gives "0-3". The argument t must stay unchanged.
    B_String t(c.text);
    EXPECT_EQ(F_umwandeln(t, c.number).str(), c.want);
    EXPECT_EQ(t.str(), c.text);
  }
}

TEST_F(Display, FullLinesPerPage) {
  struct Case {
    // With 60 per page, equal a and b give the remainder, 125 - 2 * 60 = 5, and unequal ones the
    // full 60. Zero per page must give 0 and not divide.
    short a, b, lines, perPage, want;
  } cases[] = {{2, 1, 120, 60, 60}, {2, 2, 125, 60, 5}, {1, 2, 125, 60, 60}, {2, 1, 125, 0, 0}, {1, 2, 5, 0, 0}};
  for (auto c : cases) EXPECT_EQ(F_vollezeilenproseite(c.a, c.b, c.lines, c.perPage), c.want);
}

// Keeps the lines and the error-line code seen while drawing.
class Port : public q6host::DrawingRecorder {
 public:
  void line(const q6host::DrawnLine& l) override {
    codes.push_back(Q_Global::GetActive()->GetFehlerZeileL());
    DrawingRecorder::line(l);
  }
  std::vector<int32_t> codes;
};

TEST_F(Display, LinesShortenedAndDrawn) {
  auto port = std::make_shared<Port>();
  auto previous = q6host::setDrawingPort(port);
  struct Case {
    short style, x1, y1, x2, y2;
    const char16_t *start, *end;
    // A "P" end of a slanted or level line moves inwards by 2 in x and by the slope's share in y:
    // (0, 0) towards (10, 5) becomes (2, 1). Ends of the vertical row move outwards by 1 in y.
    short dx1, dy1, dx2, dy2, pattern;
  } cases[] = {
      {0, 10, 10, 20, 10, u"P", u"P", 12, 10, 18, 10, -1},
      {3, 20, 10, 10, 10, u"P", u"P", 22, 10, 8, 10, -13108},
      {4, 0, 0, 10, 10, u"P", u"", 2, 2, 10, 10, -13108},
      {1, 0, 0, 10, 10, u"", u"P", 0, 0, 8, 8, -1},
      {0, 5, 0, 5, 10, u"P", u"P", 5, -1, 5, 11, -1},
      {2, 0, 0, 10, 5, u"P", u"", 2, 1, 10, 5, -1},  // 1.0 exactly
      {0, 0, 0, 10, 3, u"P", u"", 2, 1, 10, 3, -1},  // 0.6 rounds to 1
      {0, 0, 0, -10, 5, u"P", u"", -2, 1, -10, 5, -1},
  };
  short pen = 3;
  for (auto c : cases) {
    short x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2, style = c.style;
    B_String start(c.start), end(c.end);
    P_linieziehen(style, x1, y1, x2, y2, start, end, pen);
    q6host::DrawnLine want{1, 0, -1, c.dx1, c.dy1, 0, c.dx2, c.dy2, pen, c.pattern};
    ASSERT_FALSE(port->lines().empty());
    EXPECT_EQ(port->lines().back(), want) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(x1, c.dx1);  // written back
    EXPECT_EQ(y1, c.dy1);
    EXPECT_EQ(x2, c.dx2);
    EXPECT_EQ(y2, c.dy2);
  }
  // While drawing, the code differs from the caller's 4711, which the fixture expects back in
  // TearDown.
  for (int32_t code : port->codes) EXPECT_EQ(code, 6191040);

  std::ostringstream svg;
  port->writeSvg(svg);
  EXPECT_EQ(svg.str().rfind("<svg", 0), 0u);
  EXPECT_NE(svg.str().find("<line x1=\"22\" y1=\"10\" x2=\"8\" y2=\"10\""), std::string::npos);
  EXPECT_NE(svg.str().find("stroke-dasharray"), std::string::npos);
  // Puts the earlier port back, so that later drawing does not land in this test's recorder.
  q6host::setDrawingPort(previous);
}

}  // namespace
