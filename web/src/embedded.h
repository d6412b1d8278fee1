// The templates and assets compiled into the binary, by file name.
#pragma once

#include <string_view>
#include <vector>

namespace q6web {

struct EmbeddedFile {
  std::string_view name;
  std::string_view content;
};

const std::vector<EmbeddedFile>& embeddedFiles();
// The content of a file; throws std::out_of_range for an unknown name.
std::string_view embedded(std::string_view name);

}  // namespace q6web
