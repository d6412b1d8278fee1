/*
 * Splits a text file into records of fields with a small state machine that runs over one line at
 * a time. The first line that is neither blank nor a "#" line fixes the separator for the whole
 * file. Errors leave as UserError with file and line, so a caller gets either every record or
 * none.
 */
#include "csv.h"
#include "cli.h"

#include <fstream>

namespace q6cli {
namespace {

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The first "," or ";" outside quotes; "," when there is none.
char separatorOf(const std::string& line) {
  // A doubled quote flips the flag twice and so changes nothing: in "a;b",c the semicolon is
  // skipped and the comma is returned.
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == ',' || c == ';')) return c;
  }
  return ',';
}

}  // namespace

std::vector<CsvRow> readCsv(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UserError("cannot read " + file.string() + ": no such file or not readable");
  std::vector<CsvRow> rows;
  char sep = 0;
  std::string line;
  for (size_t number = 1; std::getline(in, line); ++number) {
    // Binary mode leaves the CR of a CRLF line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Removed before the "#" test, which would otherwise miss a comment on the first line.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // byte-order mark
    std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    if (!sep) sep = separatorOf(line);
    auto where = [&] { return file.string() + ":" + std::to_string(number) + ": "; };

    CsvRow row{number, {}};
    std::string field;
    // wasQuoted outlasts the closing quote until the separator, so the field is stored untrimmed
    // and further text is refused.
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (quoted) {
        if (c != '"') field += c;
        else if (i + 1 < line.size() && line[i + 1] == '"') field += line[++i];
        else quoted = false;
      } else if (c == '"' && trimmed(field).empty() && !wasQuoted) {
        // Drops blanks typed before the opening quote.
        field.clear();
        quoted = wasQuoted = true;
      } else if (c == sep) {
        row.fields.push_back(wasQuoted ? field : trimmed(field));
        field.clear();
        wasQuoted = false;
      } else if (wasQuoted && c != ' ' && c != '\t') {
        throw UserError(where() + "text after a closing quote", 2);
      } else if (!wasQuoted) {
        field += c;
      }
    }
    // A quoted field cannot continue on the next line.
    if (quoted) throw UserError(where() + "a quote is not closed", 2);
    // The last field has no separator after it; "a," therefore gives two fields, the second empty.
    row.fields.push_back(wasQuoted ? field : trimmed(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace q6cli
