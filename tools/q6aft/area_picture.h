// How an area was found, for the picture: the module's rewritten outline,
// the triangles the polygon was cut into and the circular segments.
#pragma once

#include <Q6Aft/records/geometry.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace q6cli {

struct Pt {
  float x = 0, y = 0;
};

struct PictureEdge {
  Pt a, b;
  bool arc = false;
  Pt centre;
  float radius = 0;
  bool major = false;  // the arc's larger part is drawn
};

struct PictureSegment {
  PictureEdge arc;
  bool added = true;
  float area = 0;
};

struct AreaPicture {
  std::vector<PictureEdge> outline;
  std::vector<std::array<Pt, 3>> triangles;
  float triangleArea = 0;
  std::vector<PictureSegment> segments;
};

// The largest count the area operation works with.
constexpr int64_t kMaxAreaElements = 32767;

// How the area of the outline el[1..n] (el[0] unused), as given to the area
// operation, is found: the steps' own triangles, segments and outline.
AreaPicture explainArea(std::vector<berechnungbildgrenzen> el);
std::string pictureSvg(const AreaPicture& picture, const std::string& title, float area);
// Plain words for what the calculation silently takes otherwise than meant:
// an outline the wrong way round or not closed, edges merged across it, a
// clipping that stopped short. `given` is as for explainArea.
std::vector<std::string> outlineWarnings(const std::vector<berechnungbildgrenzen>& given, const AreaPicture& picture);

}  // namespace q6cli
