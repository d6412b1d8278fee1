// Small CSV files of user input: one record a line, fields separated by ","
// or ";" (whichever the first record uses), a field in double quotes may hold
// the separator and "" for a quote. Blank lines and lines starting with "#"
// are skipped.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace q6cli {

struct CsvRow {
  size_t line;  // 1-based, for messages
  std::vector<std::string> fields;
};

// Unquoted fields are trimmed of blanks; quoted ones are kept as written.
// A missing file or a broken line is a UserError naming file and line;
// "-" reads standard input.
std::vector<CsvRow> readCsv(const std::filesystem::path& file);

}  // namespace q6cli
