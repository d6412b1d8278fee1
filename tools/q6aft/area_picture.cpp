// The picture comes from the area engine itself: it reports every ear it
// cuts and every element of the outline it ends with.
#include "area_picture.h"

#include <engine/area.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace q6cli {

// The outline is taken by value, so whatever the engine does to el during its run, the caller's
// copy stays as it was given. The picture is filled by the two callbacks while computeArea runs,
// not from its result.
AreaPicture explainArea(std::vector<berechnungbildgrenzen> el) {
  AreaPicture pic;
  // The cast comes before the subtraction: an empty vector gives -1 instead of wrapping to a huge
  // unsigned count. That, and a vector with only the unused slot 0, return an empty picture.
  int64_t n = static_cast<int64_t>(el.size()) - 1;
  if (n <= 0) return pic;
  q6::geo::AreaObserver watch;
  watch.ear = [&](const q6::geo::EarCut& e) {
    pic.triangles.push_back({Pt{e.x[0], e.y[0]}, Pt{e.x[1], e.y[1]}, Pt{e.x[2], e.y[2]}});
    pic.triangleArea += e.area;
  };
  watch.element = [&](const berechnungbildgrenzen& e, float segment) {
    PictureEdge p;
    p.a = {e.x1, e.y1};
    p.b = {e.x2, e.y2};
    p.arc = q6::geo::isArt(e, u'i') || q6::geo::isArt(e, u'a');
    if (p.arc) {
      p.centre = {e.xm, e.ym};
      p.radius = e.radius;
      // A segment larger than half the disc means the arc is the larger part of the circle. With
      // radius 2 half the disc is about 6.28, so a segment of 10 is major and one of 3 is minor.
      p.major = segment > p.radius * p.radius * 3.14159265f / 2;
      pic.segments.push_back({p, q6::geo::isArt(e, u'i'), segment});
    }
    pic.outline.push_back(p);
  };
  // The total is not used here; the call is made for what the observer collects.
  float area = 0;
  q6::geo::computeArea(el, n, area, kMaxAreaElements, true, &watch);
  return pic;
}

namespace {

// At most three decimals without trailing zeros: 2.500 becomes 2.5 and 3.000 becomes 3. The point
// stops the stripping, so 100.000 stays 100. A tiny negative such as -0.0001 rounds to "-0" and is
// written as 0.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Each input character is looked at once, so the ampersand of an entity just written is not
// escaped again. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// SVG arc command from e.a to e.b on e's circle, the minor or major part.
std::string arcTo(const PictureEdge& e) {
  // The vector from the centre to the middle of the chord points towards the minor arc.
  double mx = (e.a.x + e.b.x) / 2.0 - e.centre.x, my = (e.a.y + e.b.y) / 2.0 - e.centre.y;
  double len = std::hypot(mx, my);
  // A chord through the centre gives that vector no direction, so a perpendicular to the chord
  // takes its place.
  if (len < 1e-9) mx = -(e.b.y - e.a.y), my = e.b.x - e.a.x, len = std::hypot(mx, my);
  double dir = e.major ? -1 : 1;
  double px = e.centre.x + dir * e.radius * mx / len, py = e.centre.y + dir * e.radius * my / len;
  // The sweep flag is the turn from a over the arc's middle point to b. For centre (0, 0), radius
  // 1, a (1, 0) and b (0, 1) the middle is about (0.707, 0.707), cross is about 0.414, and the
  // result is "A 1 1 0 0 1 0 1".
  double cross = (px - e.a.x) * (e.b.y - py) - (py - e.a.y) * (e.b.x - px);
  return "A " + num(e.radius) + " " + num(e.radius) + " 0 " + (e.major ? "1" : "0") + " " + (cross > 0 ? "1" : "0") +
         " " + num(e.b.x) + " " + num(e.b.y);
}

}  // namespace

std::string pictureSvg(const AreaPicture& pic, const std::string& title, float area) {
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  auto grow = [&](double x, double y) { x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y); };
  for (const auto& e : pic.outline) {
    grow(e.a.x, e.a.y);
    grow(e.b.x, e.b.y);
    if (e.arc) {  // the arc's bulge is within the circle's box
      grow(std::max<double>(std::min(e.a.x, e.b.x), e.centre.x - e.radius), std::max<double>(std::min(e.a.y, e.b.y), e.centre.y - e.radius));
      grow(std::min<double>(std::max(e.a.x, e.b.x), e.centre.x + e.radius), std::min<double>(std::max(e.a.y, e.b.y), e.centre.y + e.radius));
    }
  }
  // Without an outline the limits would still be the inverted start values; a unit square keeps
  // the view box valid.
  if (pic.outline.empty()) x0 = y0 = 0, x1 = y1 = 1;
  // The floor of 1 keeps padding, stroke and text visible for a tiny outline. An outline 100 by 50
  // gets padding 8, stroke 0.4 and a view box 72 high, 14 of it above the shape.
  double size = std::max({x1 - x0, y1 - y0, 1.0}), pad = size * 0.08, stroke = size / 250;
  double top = y0 - pad - size * 0.06;  // room for the caption
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << num(x0 - pad) << " " << num(top) << " "
    << num(x1 - x0 + 2 * pad) << " " << num(y1 - top + pad) << "\" width=\"800\">\n"
    << "<title>" << escape(title) << "</title>\n";
  char caption[64];
  std::snprintf(caption, sizeof caption, "%.2f", static_cast<double>(area));
  s << "<text x=\"" << num(x0) << "\" y=\"" << num(top + size * 0.045) << "\" font-family=\"sans-serif\" font-size=\""
    << num(size * 0.04) << "\">" << escape(title) << ": " << caption << "</text>\n";
  // SVG paints in document order: triangles at the bottom, segments over them, the outline on top.
  s << "<g id=\"triangles\" fill=\"#cfe3f7\" stroke=\"#4a7fb5\" stroke-width=\"" << num(stroke / 2) << "\">\n";
  for (const auto& t : pic.triangles)
    s << "<path d=\"M " << num(t[0].x) << " " << num(t[0].y) << " L " << num(t[1].x) << " " << num(t[1].y) << " L "
      << num(t[2].x) << " " << num(t[2].y) << " Z\"/>\n";
  s << "</g>\n<g id=\"segments\" stroke-width=\"" << num(stroke / 2) << "\">\n";
  // The Z closes the arc with its chord, which makes the path the circular segment.
  for (const auto& g : pic.segments)
    s << "<path class=\"" << (g.added ? "added" : "taken") << "\" fill=\"" << (g.added ? "#9fd89f" : "#f2a2a2")
      << "\" fill-opacity=\"0.8\" stroke=\"" << (g.added ? "#2e7d32" : "#c62828") << "\" d=\"M " << num(g.arc.a.x)
      << " " << num(g.arc.a.y) << " " << arcTo(g.arc) << " Z\"/>\n";
  s << "</g>\n<path id=\"outline\" fill=\"none\" stroke=\"black\" stroke-width=\"" << num(stroke) << "\" d=\"";
  // Only the first element writes its start; each later one continues from where the last ended.
  for (size_t i = 0; i < pic.outline.size(); ++i) {
    const auto& e = pic.outline[i];
    if (i == 0) s << "M " << num(e.a.x) << " " << num(e.a.y) << " ";
    s << (e.arc ? arcTo(e) : "L " + num(e.b.x) + " " + num(e.b.y)) << " ";
  }
  s << "Z\"/>\n</svg>\n";
  return s.str();
}

}  // namespace q6cli
