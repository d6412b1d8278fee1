// Where the module's line drawing goes (P_graf_line). One port per process;
// without one installed, lines go to a recorder of the process, so a tool
// can always write what was drawn as a picture.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace q6host {

// One call of P_graf_line, its ten arguments as given.
struct DrawnLine {
  short a1 = 0, a2 = 0, a3 = 0;
  short x1 = 0, y1 = 0;
  short a6 = 0;
  short x2 = 0, y2 = 0;
  short pen = 0;
  short pattern = -1;  // -1 solid; 0xCCCC (-13108) dashed
  bool dashed() const { return pattern != -1; }
  friend bool operator==(const DrawnLine&, const DrawnLine&) = default;
};

class DrawingPort {
 public:
  virtual ~DrawingPort() = default;
  virtual void line(const DrawnLine& line) = 0;
};

// Keeps every line and writes them as an SVG picture (y downward, as the
// host's screen coordinates run).
class DrawingRecorder : public DrawingPort {
 public:
  void line(const DrawnLine& line) override { lines_.push_back(line); }
  const std::vector<DrawnLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  void writeSvg(std::ostream& out) const;
  // False when the file cannot be written.
  bool writeSvg(const std::string& path) const;

 private:
  std::vector<DrawnLine> lines_;
};

// Installs the port of this process and returns the previous one; nullptr
// puts the process's own recorder back.
std::shared_ptr<DrawingPort> setDrawingPort(std::shared_ptr<DrawingPort> port);
DrawingPort& drawingPort();

}  // namespace q6host
