/*
 * Reads user-written CSV line by line into rows of fields. Each line is checked for UTF-8, freed
 * of its line ending, skipped if blank or a comment, and then split by a small state machine. The
 * separator is settled by the first record and kept for the rest of the input. Since the quote
 * state starts afresh on each line, a quoted field cannot run over a line end.
 */
#include "csv.h"
#include "cli.h"

#include <Q6Host/input_checks.h>

#include <fstream>
#include <iostream>

namespace q6cli {
namespace {

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The first "," or ";" outside quotes; "," when there is none.
char separatorOf(const std::string& line) {
  // A doubled quote flips the state twice, so it needs no case of its own here.
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == ',' || c == ';')) return c;
  }
  return ',';
}

}  // namespace

std::vector<CsvRow> readCsv(const fs::path& file) {
  std::ifstream opened;
  if (file != "-") {
    // Opening a folder as a stream can succeed on Linux and then yield no lines, which would look
    // like an empty file.
    if (fs::is_directory(file)) throw UserError("cannot read " + file.string() + ": it is a folder, not a file");
    opened.open(file, std::ios::binary);
    if (!opened) throw UserError("cannot read " + file.string() + ": no such file or not readable");
  }
  std::istream& in = file == "-" ? std::cin : opened;  // "-" is standard input
  std::vector<CsvRow> rows;
  char sep = 0;
  std::string line;
  size_t offset = 0, next = 0;  // of the line in the file, and of the next
  for (size_t number = 1; std::getline(in, line); ++number) {
    offset = next;
    // The 1 stands for the newline that getline removed. Counted before "\r" and the byte-order
    // mark are cut off, so that offsets fit the file's bytes: "ab\r\n" moves on by 4.
    next += line.size() + 1;
    if (size_t bad = q6host::invalidUtf8At(line); bad != std::string::npos)
      throw UserError(file.string() + ":" + std::to_string(number) + ": not UTF-8 at byte offset " +
                          std::to_string(offset + bad) + " of the file (offset " + std::to_string(bad) +
                          " in the line)",
                      2);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Must go before the tests below, or a "#" or a quote at the very start would not be
    // recognised.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // byte-order mark
    std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    // Chosen from the first record, not from a comment line above it.
    if (!sep) sep = separatorOf(line);
    auto where = [&] { return file.string() + ":" + std::to_string(number) + ": "; };

    CsvRow row{number, {}};
    std::string field;
    bool quoted = false, wasQuoted = false;
    // With separator ";" the line `a; "b;""c" ;` gives three fields: `a`, `b;"c` and an empty one.
    // Blanks before an opening quote are discarded, blanks after a closing one are ignored, and a
    // quote in the middle of unquoted text is an ordinary character.
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (quoted) {
        if (c != '"') field += c;
        else if (i + 1 < line.size() && line[i + 1] == '"') field += line[++i];
        else quoted = false;
      } else if (c == '"' && trimmed(field).empty() && !wasQuoted) {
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
    if (quoted) throw UserError(where() + "a quote is not closed", 2);
    // The last field has no separator behind it and is stored here, so a line without separators
    // still gives one field.
    row.fields.push_back(wasQuoted ? field : trimmed(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace q6cli
