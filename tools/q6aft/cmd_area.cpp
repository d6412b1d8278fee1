// area: the area of a shaped element and a picture of how it was found.
#include "area_outline.h"
#include "cli.h"


#include <fstream>
#include <iostream>

namespace q6cli {
namespace {

// Measures an outline given as JSON and reports its area as text or JSON, with an optional SVG
// picture. The callback in addAreaCommand hands the parsed options to runArea, which leaves the
// geometry to shapedArea and works from the one result it returns. Warnings go to standard error,
// so standard output carries just the report and still parses under --json. The picture is written
// before the report, so a picture that cannot be written ends the command without one. The session
// is used for its JSON flag alone and is not opened here.
void runArea(Session& s, const std::string& file, const std::string& svg) {
  ShapedArea shaped = shapedArea(readJsonFile(file), file, file == "-" ? std::string("outline") : fs::path(file).stem().string());
  const std::string& name = shaped.name;
  const AreaPicture& pic = shaped.picture;
  const std::vector<std::string>& warnings = shaped.warnings;
  float area = shaped.area;
  short n = shaped.elements;
  for (const auto& w : warnings) std::cerr << "q6aft: warning: " << w << "\n";
  if (!svg.empty()) {
    std::ofstream out(svg, std::ios::binary);
    if (!out) throw UserError("cannot write " + svg);
    out << pictureSvg(pic, name, area);
    // The stream buffers, so a full disk may show up only when the buffer is flushed; without this
    // test a cut-off picture would be reported as written.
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
  // The largest float has 39 digits before the point, so 64 bytes hold it with sign and decimals.
  // The text rounds to two decimals, while the JSON branch passes on the float itself.
  char value[64];
  std::snprintf(value, sizeof value, "%.2f", static_cast<double>(area));
  std::cout << shownText(name) << ": area " << value << " (" << pic.triangles.size() << " triangles, " << added
            << " segments added, " << taken << " taken away)\n";
  if (!svg.empty()) std::cout << "picture written to " << svg << "\n";
}

}  // namespace

void addAreaCommand(CLI::App& app, Session& s) {
  // Static because the parser keeps references to them and the callback reads them after this
  // function has returned.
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
