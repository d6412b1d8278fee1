// area: the area of a shaped element and a picture of how it was found.
#include "area_picture.h"
#include "cli.h"

#include <Q6Aft/exports/geometry.h>

#include <cmath>
#include <fstream>
#include <iostream>

namespace q6cli {
namespace {

constexpr size_t kMaxElements = 2000;

float coordinate(const nlohmann::json& e, const char* key, size_t i, bool required) {
  if (!e.contains(key)) {
    if (required) throw UserError("element " + std::to_string(i) + ": \"" + key + "\" is missing");
    return 0;
  }
  if (!e[key].is_number()) throw UserError("element " + std::to_string(i) + ": \"" + key + "\" must be a number");
  double v = e[key].get<double>();
  if (!std::isfinite(v) || std::fabs(v) > 1e7)
    throw UserError("element " + std::to_string(i) + ": \"" + key + "\" is out of range");
  return static_cast<float>(v);
}

std::string oneChar(const nlohmann::json& e, const char* key, size_t i, const std::string& fallback) {
  if (!e.contains(key)) return fallback;
  if (!e[key].is_string() || displayWidth(e[key].get<std::string>()) > 1)
    throw UserError("element " + std::to_string(i) + ": \"" + key + "\" must be one character");
  std::string v = e[key].get<std::string>();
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
    r.xm = coordinate(e, "xm", no, arc), r.ym = coordinate(e, "ym", no, arc);
    r.radius = coordinate(e, "radius", no, arc);
    if (arc && !(r.radius > 0))
      throw UserError(file + ": element " + std::to_string(no) + ": an arc needs a radius above 0");
  }
  return t;
}

void runArea(Session& s, const std::string& file, const std::string& svg) {
  nlohmann::json j = readJsonFile(file);
  auto elements = readOutline(j, file);
  std::string name = j.value("name", file == "-" ? std::string("outline") : fs::path(file).stem().string());
  short n = static_cast<short>(elements.uBound());
  std::vector<berechnungbildgrenzen> given(1);
  for (long i = 1; i <= n; ++i) given.push_back(elements.gA(1, i));
  float area = 0;
  runOperation([&] { P_quam_berechnung(n, elements, area); });
  AreaPicture pic = explainArea(given);
  std::vector<std::string> warnings = outlineWarnings(given, pic);
  for (const auto& w : warnings) std::cerr << "q6aft: warning: " << w << "\n";
  if (!svg.empty()) {
    std::ofstream out(svg, std::ios::binary);
    if (!out) throw UserError("cannot write " + svg);
    out << pictureSvg(pic, name, area);
    if (!out.flush()) throw UserError("cannot write " + svg);
  }
  size_t added = 0, taken = 0;
  for (const auto& seg : pic.segments) (seg.added ? added : taken)++;
  if (s.opt.json) {
    nlohmann::ordered_json o;
    o["name"] = name;
    o["area"] = area;
    o["elements"] = n;
    o["triangles"] = pic.triangles.size();
    o["triangleArea"] = pic.triangleArea;
    o["segmentsAdded"] = added;
    o["segmentsTakenAway"] = taken;
    o["warnings"] = warnings;
    if (!svg.empty()) o["svg"] = svg;
    std::cout << o.dump(2) << "\n";
    return;
  }
  char value[64];
  std::snprintf(value, sizeof value, "%.2f", static_cast<double>(area));
  std::cout << shownText(name) << ": area " << value << " (" << pic.triangles.size() << " triangles, " << added
            << " segments added, " << taken << " taken away)\n";
  if (!svg.empty()) std::cout << "picture written to " << svg << "\n";
}

}  // namespace

void addAreaCommand(CLI::App& app, Session& s) {
  static std::string file, svg;
  auto* c = app.add_subcommand("area", "Area of a shaped element with straight edges and circular arcs");
  c->add_option("OUTLINE", file, "Outline as JSON: {\"elements\": [{\"art\": \"l\", \"x1\": ..}, ..]}; - for standard input")
      ->required();
  c->add_option("--svg", svg, "Write a picture: outline, triangles cut, circular segments")->type_name("OUT.svg");
  c->add_flag("--json", s.opt.json, "Output as JSON");
  c->footer(
      "art: l straight edge, i arc whose segment is added, a arc whose segment is taken away.\n"
      "kantencode: straight edges of one code that lie parallel or on one line are merged into one,\n"
      "so give each side of the outline its own code (the pieces of one side may share one).\n"
      "The inside lies on the side of smaller y for an edge running towards larger x: with y\n"
      "growing upwards the outline runs clockwise. A warning says when the outline looks otherwise.\n\n"
      "OUTLINE - reads the outline from standard input. A demo installation holds two in samples/.\n\n"
      "Example:\n  q6aft area samples/rundbogen.json --svg rundbogen.svg\n  q6aft area - --json < samples/korbbogen.json");
  c->callback([&s] { runArea(s, file, svg); });
}

}  // namespace q6cli
