// Input checks, output helpers and the report of an escaping runtime error.
#include "cli.h"

#include <Pevra/B_Error.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/input_checks.h>
#include <Q6Host/installation.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace q6cli {

// Accepts exactly two characters, "01" to "06"; "1" and "07" are refused. The 2 passed to
// UserError is the exit code for wrong input.
std::string checkKind(const std::string& kind) {
  if (kind.size() == 2 && kind[0] == '0' && kind[1] >= '1' && kind[1] <= '6') return kind;
  throw UserError("unknown document kind '" + q6host::printable(kind) + "': use 01 to 06 (02 orders, 05 invoices)", 2);
}

std::string checkDocNr(const std::string& docnr) {
  const std::string shown = "document number '" + q6host::printable(docnr) + "'";
  // Catches the empty string as well as one of blanks alone, since neither has a character that is
  // not a blank.
  if (docnr.find_first_not_of(' ') == std::string::npos)
    throw UserError("document number is empty", 2);
  // The limit is in characters, not bytes: "ÄÖÜ" counts 3 although it takes 6 bytes.
  if (displayWidth(docnr) > 8)
    throw UserError(shown + " has " + std::to_string(displayWidth(docnr)) + " characters: at most 8 are allowed", 2);
  // A record-manager file name ends at the first blank: a number with one
  // could be imported but never captured.
  if (docnr.find(' ') != std::string::npos) throw UserError(shown + " contains a blank", 2);
  // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are 0x80 or above,
  // so the ASCII tests below cannot hit the middle of one.
  for (size_t i = 0; i < docnr.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(docnr[i]);
    // These controls take two bytes, U+0085 for example C2 85. The second byte is tested as well
    // because C2 also begins printable characters such as C2 A7, the section sign.
    bool c1 = c == 0xC2 && i + 1 < docnr.size() && static_cast<unsigned char>(docnr[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(docnr[i + 1]) <= 0x9F;  // U+0080..U+009F
    if (c < 0x20 || c == 0x7F || c1)
      throw UserError(shown + " contains a control character", 2);
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?')
      throw UserError(shown + " contains a character not allowed in a file name", 2);
  }
  // Single dots pass: "24.1" is accepted, "24..1" is not.
  if (docnr.find("..") != std::string::npos)
    throw UserError(shown + " contains '..'", 2);
  return docnr;
}

namespace {
// AT_EACCESS asks for the effective user, the one that counts when a file is opened; plain
// access() would ask for the real one.
bool writable(const fs::path& folder) { return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0; }
}  // namespace

// False as well when no installation is active.
bool onServer() {
  const q6host::Installation* inst = q6host::activeInstallation();
  return inst && !inst->server.empty();
}

void requireWritable(const fs::path& folder, const std::string& what) {
  // A server installation writes its record-manager files on the server.
  if (!onServer() && !writable(folder))
    throw UserError("the installation is read-only: " + what + " writes to " + folder.string() +
                    ", which cannot be written");
}

// Gives an ending for an error message: it starts with ": " or is empty, so a caller can append it
// without a test.
std::string storageNote(const fs::path& folder) {
  if (onServer()) return "";
  if (!writable(folder)) return ": the installation is read-only (" + folder.string() + " cannot be written)";
  struct statvfs v {};
  // f_bavail counts the blocks an ordinary user may still take, so it can be 0 while some are
  // reserved for root. If statvfs itself fails, no note is given.
  if (statvfs(folder.c_str(), &v) == 0 && v.f_bavail == 0) return ": the disk holding " + folder.string() + " is full";
  return "";
}

void printJson(const nlohmann::json& j) { std::cout << j.dump(2) << "\n"; }

size_t displayWidth(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;  // count code points, not bytes
  return n;
}

// Fills up or cuts to exactly `width` code points, which keeps table columns aligned.
std::string padRight(const std::string& s, size_t width) {
  size_t w = displayWidth(s);
  if (w <= width) return s + std::string(width - w, ' ');
  std::string out;
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The counter moves on at first bytes alone, so a cut never splits a character: with width 2,
    // "äöü" stops at the first byte of "ü" and gives "äö".
    if ((c & 0xC0) != 0x80 && n++ == width) break;
    out += s[i];
  }
  return out;
}

nlohmann::json readJsonFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UserError("cannot read " + file.string() + ": no such file or not readable");
  std::stringstream buf;
  buf << in.rdbuf();
  try {
    // Runs on the raw text, so nesting that goes too deep is refused before the parser builds a
    // value.
    q6host::checkJsonDepth(buf.view());
  } catch (const std::invalid_argument& e) {
    throw UserError(file.string() + ": JSON " + e.what());
  }
  try {
    return nlohmann::json::parse(buf.view());
  } catch (const nlohmann::json::parse_error& e) {
    // e.what() carries the byte position; keep the report to one line.
    std::string what = e.what();
    // Drops the library's bracketed exception tag in front; that one spells "parse_error" with an
    // underscore and is not matched.
    if (auto p = what.find("parse error"); p != std::string::npos) what = what.substr(p);
    throw UserError(file.string() + " is not valid JSON: " + what);
  }
}

// Wraps calls into the application's modules. B_RuntimeError alone is translated, to exit code 3;
// other exceptions pass through unchanged.
void runOperation(const std::function<void()>& op) {
  try {
    op();
  } catch (const B_RuntimeError& e) {
    std::ostringstream line;
    line << "runtime error " << e.number() << " (" << B_ErrorText(e.number());
    if (!e.file().empty()) line << ": " << e.file();
    line << ")";
    if (!e.source().empty()) line << " in " << e.source() << " line " << e.sourceLine();
    // The operation number comes from the active Q_Global, so one must still be active when the
    // error arrives here.
    line << "; operation " << Q_Global::GetActive()->GetFehlerZeileL() << ", step line " << e.errorLine();
    throw UserError(line.str(), 3);
  }
}

}  // namespace q6cli
