/*
 * Turns a document number and a two-digit kind into the file the host keeps for it, and tests,
 * lists and opens such files. Names are built from the active runtime's area path at the time of
 * the call, so a Q_Global must be active first. A caller without a certain kind gets one from
 * documentKind, then holds the file open through an OpenDocument.
 */
#include "documents.h"
#include "cli.h"

#include <Pevra/B_File.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>

#include <algorithm>

namespace q6cli {
namespace {
constexpr const char* kCodes[6] = {"ANG", "AUF", "LIE", "FER", "REC", "GUT"};
constexpr const char* kTitles[6] = {"quotation", "order", "delivery note", "production order", "invoice",
                                    "credit note"};
B_String areaOne() { return Q_Global::GetActive()->GetBereichS().gA(1, 1); }
}  // namespace

// Only the second character is looked at, without a bounds check: "03" gives index 2, "LIE".
// Callers must pass "01" to "06".
std::string kindCode(const std::string& kind) { return kCodes[kind[1] - '1']; }
std::string kindTitle(const std::string& kind) { return kTitles[kind[1] - '1']; }

fs::path documentFolder() { return B_HostPath(areaOne() + B_String("AUF")); }

B_String documentFileName(const std::string& docnr, const std::string& kind) {
  return areaOne() + B_String("AUF\\") + B_String::fromUtf8(docnr) + B_String(("." + kindCode(kind) + " ").c_str());
}

fs::path documentPath(const std::string& docnr, const std::string& kind) {
  return B_HostPath(documentFileName(docnr, kind));
}

bool documentExists(const std::string& docnr, const std::string& kind) {
  return !B_dpath(documentFileName(docnr, kind), true).str().empty();
}

std::vector<std::string> documentsOfKind(const std::string& kind) {
  std::vector<std::string> out;
  std::string ext = "." + kindCode(kind);
  for (const std::string& name : q6host::recordManagerFiles(documentFolder())) {
    fs::path p(name);
    // The extension must match exactly, capitals included. Names wider than 8 columns are passed
    // over.
    if (p.extension() != ext) continue;
    std::string nr = p.stem().string();
    if (!nr.empty() && displayWidth(nr) <= 8) out.push_back(nr);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string documentKind(const std::string& docnr, const std::string& kind) {
  if (!kind.empty()) {
    if (!documentExists(docnr, kind))
      throw UserError("no " + kindTitle(kind) + " " + docnr + " (" + q6host::shownFileName(documentPath(docnr, kind)) + ")");
    return kind;
  }
  std::vector<std::string> found;
  // Without a kind all six are probed, because one number may be in use for several kinds.
  for (char k = '1'; k <= '6'; ++k)
    if (documentExists(docnr, std::string("0") + k)) found.push_back(std::string("0") + k);
  if (found.empty()) throw UserError("no document " + docnr + " in " + q6host::shownFileName(documentFolder()));
  if (found.size() > 1) {
    std::string kinds;
    for (const auto& k : found) kinds += " " + k;
    throw UserError("document number " + docnr + " exists in kinds" + kinds + ": choose one with --kind", 2);
  }
  return found[0];
}

OpenDocument::OpenDocument(const std::string& docnr, const std::string& kind, long block)
    : block_(Q_Global::GetActive()->GetPosBlockS().gA(1, block)) {
  B_String name = documentFileName(docnr, kind);
  // The block belongs to the runtime and is only borrowed here; it is blanked before the open and
  // again after the close. If the open fails, the constructor throws and the destructor does not
  // run, so nothing unopened is closed.
  block_ = B_String(u' ', 128);
  short status = 0, len = 0;
  P_btrvfar(0, status, block_, 0, 0, len, name, 0, true);
  if (status != 0)
    throw UserError("cannot open document " + docnr + " (" + q6host::shownFileName(B_HostPath(name)) +
                    "): " + q6host::recordManagerTrouble(status));
}

OpenDocument::~OpenDocument() {
  short status = 0, len = 0;
  B_String none;
  P_btrvfar(1, status, block_, 0, 0, len, none, 0, true);
  block_ = B_String(u' ', 128);
}

}  // namespace q6cli
