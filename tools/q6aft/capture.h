// One document captured into the order management, for the commands that
// need an entry before they can work on it.
#pragma once

#include <string>

namespace q6cli {

class Session;

enum class Outcome { New, Updated, Failed };

// Whether the order management of `kind` has an entry for `docnr`.
bool hasEntry(const std::string& docnr, const std::string& kind);
// Captures the document file of `docnr` and `kind` (opened on position block
// 5); Failed when the module showed a message or a lock question was declined.
Outcome captureOne(Session& s, const std::string& docnr, const std::string& kind);

}  // namespace q6cli
