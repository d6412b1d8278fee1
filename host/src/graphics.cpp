// The host's line drawing: P_graf_line hands each line to the drawing port.
#include <Q6Host/drawing.h>

#include <Q6Aft/frame/host_graphics.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <ostream>

namespace q6host {
namespace {

// Lines reach whichever port is installed, a recorder unless the program sets another, and a
// recorder can write what it collected as an SVG picture. The mutex guards the one shared port
// pointer, not the drawing done through it.
std::mutex portLock;

std::shared_ptr<DrawingPort>& slot() {
  static std::shared_ptr<DrawingPort> port = std::make_shared<DrawingRecorder>();
  return port;
}

// A few distinct strokes for the pens; the host's pens are numbered.
const char* penColour(short pen) {
  // The cast keeps the index from going negative: pen 8 and pen -1 (65535) both give entry 1.
  static const char* colours[] = {"#000000", "#c00000", "#008000", "#0000c0", "#c08000", "#800080", "#008080"};
  return colours[static_cast<unsigned short>(pen) % 7];
}

}  // namespace

void DrawingRecorder::writeSvg(std::ostream& out) const {
  int x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  if (!lines_.empty()) {
    // Starts at the opposite ends of the short range so the first line sets every bound. One line
    // from 10,20 to 110,20 gives the viewBox "6 16 108 8".
    x0 = y0 = 32767, x1 = y1 = -32768;
    for (const auto& l : lines_) {
      x0 = std::min({x0, int(l.x1), int(l.x2)}), x1 = std::max({x1, int(l.x1), int(l.x2)});
      y0 = std::min({y0, int(l.y1), int(l.y2)}), y1 = std::max({y1, int(l.y1), int(l.y2)});
    }
  }
  int margin = 4, w = x1 - x0 + 2 * margin, h = y1 - y0 + 2 * margin;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << x0 - margin << ' ' << y0 - margin << ' ' << w
      << ' ' << h << "\" width=\"" << w << "\" height=\"" << h << "\">\n";
  for (const auto& l : lines_) {
    out << "  <line x1=\"" << l.x1 << "\" y1=\"" << l.y1 << "\" x2=\"" << l.x2 << "\" y2=\"" << l.y2
        << "\" stroke=\"" << penColour(l.pen) << "\" stroke-width=\"1\"";
    if (l.dashed()) out << " stroke-dasharray=\"2 2\"";
    out << "/>\n";
  }
  out << "</svg>\n";
}

bool DrawingRecorder::writeSvg(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  writeSvg(out);
  // Flushed before the test, so that a write failing late still returns false.
  out.flush();
  return static_cast<bool>(out);
}

std::shared_ptr<DrawingPort> setDrawingPort(std::shared_ptr<DrawingPort> port) {
  std::lock_guard<std::mutex> g(portLock);
  auto previous = slot();
  // A null port installs a fresh, empty recorder, so the slot is never null.
  slot() = port ? std::move(port) : std::make_shared<DrawingRecorder>();
  return previous;
}

DrawingPort& drawingPort() {
  std::lock_guard<std::mutex> g(portLock);
  return *slot();
}

}  // namespace q6host

void P_graf_line(short a1, short a2, short a3, short x1, short y1, short a6, short x2, short y2, short pen,
                 short pattern) {
  q6host::drawingPort().line({a1, a2, a3, x1, y1, a6, x2, y2, pen, pattern});
}
