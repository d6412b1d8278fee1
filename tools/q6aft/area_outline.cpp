// An outline of straight edges and circular arcs as JSON, checked and handed
// to the area operation, with the picture of how the area was found.
#include "area_outline.h"
#include "cli.h"

#include <Q6Aft/exports/geometry.h>

#include <cmath>

namespace q6cli {
namespace {

// Turns the JSON list of elements into the module's one-based record array, runs the area
// operation on it and gathers area, picture and warnings in one result. shapedArea drives this:
// readOutline converts the whole list, with coordinate and oneChar reading single fields, so a bad
// element throws a UserError before the operation starts. The limit is tested before the array is
// sized and keeps the count well inside the short that the operation takes.
constexpr size_t kMaxElements = 2000;

float coordinate(const nlohmann::json& e, const char* key, size_t i, bool required) {
  if (!e.contains(key)) {
    if (required) throw UserError("element " + std::to_string(i) + ": \"" + key + "\" is missing");
    return 0;
  }
  if (!e[key].is_number()) throw UserError("element " + std::to_string(i) + ": \"" + key + "\" must be a number");
  double v = e[key].get<double>();
  // The bound is tested on the double, before the narrowing below; a float holds whole numbers
  // exactly up to 16777216, so 10000000 passes unchanged.
  if (!std::isfinite(v) || std::fabs(v) > 1e7)
    throw UserError("element " + std::to_string(i) + ": \"" + key + "\" is out of range");
  return static_cast<float>(v);
}

std::string oneChar(const nlohmann::json& e, const char* key, size_t i, const std::string& fallback) {
  if (!e.contains(key)) return fallback;
  if (!e[key].is_string() || displayWidth(e[key].get<std::string>()) > 1)
    throw UserError("element " + std::to_string(i) + ": \"" + key + "\" must be one character");
  std::string v = e[key].get<std::string>();
  // An empty text becomes a blank: for kantencode that equals a missing key, while for art
  // readOutline refuses it.
  return v.empty() ? " " : v;
}

// The outline as the module takes it: elements 1..n, checked before the call.
B_Array<berechnungbildgrenzen, B_ArrayChecked> readOutline(const nlohmann::json& j, const std::string& file) {
  if (!j.is_object() || !j.contains("elements") || !j["elements"].is_array() || j["elements"].empty())
    throw UserError(file + ": an outline is an object with a non-empty list \"elements\"");
  const auto& list = j["elements"];
  if (list.size() > kMaxElements)
    throw UserError(file + ": at most " + std::to_string(kMaxElements) + " elements are allowed");
  B_Array<berechnungbildgrenzen, B_ArrayChecked> t;
  t.redim(1, 1, static_cast<long>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& e = list[i];
    size_t no = i + 1;
    if (!e.is_object()) throw UserError(file + ": element " + std::to_string(no) + " must be an object");
    std::string art = oneChar(e, "art", no, "");
    if (art != "l" && art != "i" && art != "a" && art != "k")
      throw UserError(file + ": element " + std::to_string(no) + ": \"art\" must be l, i, a or k");
    auto& r = t.gA(1, static_cast<long>(no));
    r.art = B_String::fromUtf8(art);
    r.kantencode = B_String::fromUtf8(oneChar(e, "kantencode", no, " "));
    r.x1 = coordinate(e, "x1", no, true), r.y1 = coordinate(e, "y1", no, true);
    r.x2 = coordinate(e, "x2", no, true), r.y2 = coordinate(e, "y2", no, true);
    bool arc = art != "l";
    // A line may leave out centre and radius, which then become 0, but a value that is given must
    // still be a number in range.
    r.xm = coordinate(e, "xm", no, arc), r.ym = coordinate(e, "ym", no, arc);
    r.radius = coordinate(e, "radius", no, arc);
    // Tested on the stored float, so a radius of 1e-60, which narrows to 0, is refused too.
    if (arc && !(r.radius > 0))
      throw UserError(file + ": element " + std::to_string(no) + ": an arc needs a radius above 0");
  }
  return t;
}

}  // namespace

ShapedArea shapedArea(const nlohmann::json& j, const std::string& file, const std::string& fallbackName) {
  auto elements = readOutline(j, file);
  ShapedArea out;
  out.name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : fallbackName;
  out.elements = static_cast<short>(elements.uBound());
  std::vector<berechnungbildgrenzen> given(1);
  // Copied before the operation, which gets elements and n as changeable variables: picture and
  // warnings need the outline as given. Slot 0 stays unused, so element 1 is given[1].
  for (long i = 1; i <= out.elements; ++i) given.push_back(elements.gA(1, i));
  short n = out.elements;
  runOperation([&] { P_quam_berechnung(n, elements, out.area); });
  out.picture = explainArea(given);
  out.warnings = outlineWarnings(given, out.picture);
  return out;
}

}  // namespace q6cli
