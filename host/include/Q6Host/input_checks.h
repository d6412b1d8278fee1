// Checks for input from outside (files, command lines) before it is parsed or
// echoed in a message.
#pragma once

#include <string>
#include <string_view>

namespace q6host {

// The deepest nesting of arrays and objects the JSON files read here need
// (documents and host.json need four), with room to spare.
constexpr int kMaxJsonDepth = 16;

// Throws std::invalid_argument when `json` nests arrays and objects deeper
// than `limit`. Brackets inside strings do not count; nothing else is
// checked. Run it before a recursive parser sees the text.
void checkJsonDepth(std::string_view json, int limit = kMaxJsonDepth);

// A UTF-8 text as an error message may echo it: control characters (C0,
// DEL, C1) and line and paragraph separators written as \n, \t, \r, \xNN or
// \uNNNN, so the message stays one line.
std::string printable(std::string_view utf8);

}  // namespace q6host
