// The picture replays the ear clipping with the module's own building blocks
// (side test, corner-in-triangle test, triangle area), since the area
// operation keeps its triangles to itself.
#include "area_picture.h"

#include <Q6Aft/exports/geometry.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace q6cli {
namespace {

bool near(float ax, float ay, float bx, float by) { return std::fabs(ax - bx) < 0.01f && std::fabs(ay - by) < 0.01f; }

// Elements in ring order: each one starts where the previous one ended.
std::vector<long> ringOrder(B_Array<berechnungbildgrenzen, B_ArrayChecked>& el, short n) {
  std::vector<long> order;
  std::vector<bool> used(static_cast<size_t>(n) + 1, false);
  long cur = 1;
  for (short k = 0; k < n; ++k) {
    order.push_back(cur);
    used[static_cast<size_t>(cur)] = true;
    const auto& c = el.gA(1, cur);
    long next = 0;
    for (long j = 1; j <= n && !next; ++j) {
      const auto& o = el.gA(1, j);
      if (!used[static_cast<size_t>(j)] && near(c.x2, c.y2, o.x1, o.y1)) next = j;
    }
    if (!next) break;
    cur = next;
  }
  if (order.size() != static_cast<size_t>(n)) {  // not a closed chain: table order
    order.clear();
    for (long j = 1; j <= n; ++j) order.push_back(j);
  }
  return order;
}

PictureEdge edgeOf(berechnungbildgrenzen& e) {
  PictureEdge p;
  p.a = {e.x1, e.y1};
  p.b = {e.x2, e.y2};
  std::u16string art = e.art.str().str();
  p.arc = art == u"i" || art == u"a";
  if (p.arc) {
    p.centre = {e.xm, e.ym};
    p.radius = e.radius;
    float seg = 0;
    P_quam_kreissegment(e, seg);
    p.major = seg > p.radius * p.radius * 3.14159265f / 2;
  }
  return p;
}

}  // namespace

AreaPicture explainArea(B_Array<berechnungbildgrenzen, B_ArrayChecked>& el, short n) {
  AreaPicture pic;
  if (n <= 0) return pic;
  std::vector<long> order = ringOrder(el, n);

  B_Array<eckpunkt, B_ArrayChecked> corners;
  corners.redim(1, 1, n);
  for (short i = 1; i <= n; ++i) {
    auto& e = el.gA(1, order[static_cast<size_t>(i - 1)]);
    pic.outline.push_back(edgeOf(e));
    auto& c = corners.gA(1, i);
    c.x = e.x1, c.y = e.y1;
    c.naechster = static_cast<int16_t>(i == n ? 1 : i + 1);
    std::u16string art = e.art.str().str();
    if (art == u"i" || art == u"a") {
      PictureSegment seg;
      seg.arc = pic.outline.back();
      seg.added = art == u"i";
      P_quam_kreissegment(e, seg.area);
      pic.segments.push_back(seg);
    }
  }

  // Cut ears until two corners are left or a whole lap finds none.
  B_String side("O");
  short vorgabe = 0;
  short a = 1, ring = n, sinceCut = 0;
  while (ring > 2 && sinceCut <= ring) {
    short b = corners.gA(1, a).naechster, c = corners.gA(1, b).naechster;
    auto &A = corners.gA(1, a), &B = corners.gA(1, b), &C = corners.gA(1, c);
    float ax = A.x, ay = A.y, bx = B.x, by = B.y, cx = C.x, cy = C.y;
    if (F_vonrechtsoderlinks(side, vorgabe, ax, ay, bx, by, cx, cy) == 1 && F_quam_punktimdreieck(a, b, c, corners) == 0) {
      float t = 0;
      P_quam_dreieckberechnung(A, B, C, t);
      pic.triangleArea += t;
      pic.triangles.push_back({Pt{ax, ay}, Pt{bx, by}, Pt{cx, cy}});
      A.naechster = c;
      --ring;
      sinceCut = 0;
    } else {
      a = A.naechster;
      ++sinceCut;
    }
  }
  return pic;
}

namespace {

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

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
  double mx = (e.a.x + e.b.x) / 2.0 - e.centre.x, my = (e.a.y + e.b.y) / 2.0 - e.centre.y;
  double len = std::hypot(mx, my);
  if (len < 1e-9) mx = -(e.b.y - e.a.y), my = e.b.x - e.a.x, len = std::hypot(mx, my);
  double dir = e.major ? -1 : 1;
  double px = e.centre.x + dir * e.radius * mx / len, py = e.centre.y + dir * e.radius * my / len;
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
  if (pic.outline.empty()) x0 = y0 = 0, x1 = y1 = 1;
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
  s << "<g id=\"triangles\" fill=\"#cfe3f7\" stroke=\"#4a7fb5\" stroke-width=\"" << num(stroke / 2) << "\">\n";
  for (const auto& t : pic.triangles)
    s << "<path d=\"M " << num(t[0].x) << " " << num(t[0].y) << " L " << num(t[1].x) << " " << num(t[1].y) << " L "
      << num(t[2].x) << " " << num(t[2].y) << " Z\"/>\n";
  s << "</g>\n<g id=\"segments\" stroke-width=\"" << num(stroke / 2) << "\">\n";
  for (const auto& g : pic.segments)
    s << "<path class=\"" << (g.added ? "added" : "taken") << "\" fill=\"" << (g.added ? "#9fd89f" : "#f2a2a2")
      << "\" fill-opacity=\"0.8\" stroke=\"" << (g.added ? "#2e7d32" : "#c62828") << "\" d=\"M " << num(g.arc.a.x)
      << " " << num(g.arc.a.y) << " " << arcTo(g.arc) << " Z\"/>\n";
  s << "</g>\n<path id=\"outline\" fill=\"none\" stroke=\"black\" stroke-width=\"" << num(stroke) << "\" d=\"";
  for (size_t i = 0; i < pic.outline.size(); ++i) {
    const auto& e = pic.outline[i];
    if (i == 0) s << "M " << num(e.a.x) << " " << num(e.a.y) << " ";
    s << (e.arc ? arcTo(e) : "L " + num(e.b.x) + " " + num(e.b.y)) << " ";
  }
  s << "Z\"/>\n</svg>\n";
  return s.str();
}

}  // namespace q6cli
