// The area of a shaped element given as JSON ({"name": .., "elements":
// [{"art": "l", "x1": ..}, ..]}), as `q6aft area` and the web view compute it.
#pragma once

#include "area_picture.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace q6cli {

struct ShapedArea {
  std::string name;
  short elements = 0;
  float area = 0;
  AreaPicture picture;
  std::vector<std::string> warnings;
};

// Checks the outline (a UserError names the element at fault, `file` the
// source) and runs the area operation on it.
ShapedArea shapedArea(const nlohmann::json& outline, const std::string& file, const std::string& fallbackName);

}  // namespace q6cli
