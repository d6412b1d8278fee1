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

namespace q6host {

// Where `utf8` holds a control character (C0 including tab, newline and NUL,
// DEL, C1), counted in characters from 0; npos when it holds none.
size_t controlCharacterAt(std::string_view utf8);

// Throws std::invalid_argument "<what> '<text>' contains a control character
// (\x1b at character 4)" when the text holds one: a stored text that reaches
// a terminal or a line-oriented file must not carry them.
void requirePlainText(std::string_view what, std::string_view utf8);

// The byte offset of the first byte that is not part of well-formed UTF-8
// (overlong forms and surrogates count as ill-formed); npos when all is well.
size_t invalidUtf8At(std::string_view bytes);

// Whether year, month and day name a day of the Gregorian calendar.
bool isCalendarDate(int year, int month, int day);
// The ISO 8601 week (1 to 53) of a calendar date and the year it belongs to.
struct IsoWeek {
  int year, week;
};
IsoWeek isoWeekOf(int year, int month, int day);

// A whole number in [low, high]; std::invalid_argument naming `what`, the
// text (made printable) and the range otherwise. Blanks around it and an
// empty text are refused.
long parseWholeNumber(std::string_view what, std::string_view text, long low, long high);

}  // namespace q6host

#include <vector>

namespace q6host {

// The candidate nearest to `word` by edit distance (a prefix of a candidate
// counts as one edit), for "did you mean"; empty without candidates.
std::string nearestName(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace q6host
