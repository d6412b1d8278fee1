// doc import / export / show: document files through the host's document builder.
#include "cli.h"
#include "documents.h"

#include <Q6Host/document_builder.h>
#include <Q6Host/installation.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace q6cli {
namespace {

using ordered = nlohmann::ordered_json;

// Both values are the results of checkDocNr and checkKind, so writeDocument hands them to
// documentPath without testing them again.
struct Described {
  std::string docnr, kind;
};

// The number and kind a document description names; checked before anything is written.
Described describedDocument(const nlohmann::json& j, const std::string& file) {
  // The tests run left to right and stop at the first that fails. The contains call has to come
  // before the brackets, because reading a missing key of a const JSON object is undefined.
  if (!j.is_object() || !j.contains("records") || !j["records"].is_array())
    throw UserError(file + ": a document is an object with \"belegnr\", \"kind\" and a list \"records\"");
  if (!j.contains("belegnr") || !j["belegnr"].is_string()) throw UserError(file + ": \"belegnr\" (a text) is missing");
  if (!j.contains("kind") || !j["kind"].is_string()) throw UserError(file + ": \"kind\" (01 to 06) is missing");
  // A braced list is evaluated in order, so with both values bad the number is the one reported.
  return {checkDocNr(j["belegnr"].get<std::string>()), checkKind(j["kind"].get<std::string>())};
}

// A description checked in full, before anything in the installation changes.
struct Checked {
  Described doc;
  q6host::DocumentDescription description;
};

// Scratch folders "q6aft-doc-<pid>-XXXXXX" in the temporary folder were where
// imports of earlier versions checked a description; one whose process is
// gone was left by a killed import.
constexpr std::string_view kScratch = "q6aft-doc-";

// The temporary folder is shared with other programs and users, so an entry goes only if its name,
// its process, its type and its owner all match. lstat looks at the entry itself, so a symbolic
// link with a fitting name is not a directory here and stays.
void removeAbandonedScratch() {
  std::error_code ec;
  // If the folder cannot be opened, the error code makes this an empty loop and the import goes on
  // without the cleanup.
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path(ec), ec)) {
    const std::string name = e.path().filename().string();
    struct stat st {};
    if (name.rfind(kScratch, 0) == 0 && q6host::leftOverByGoneProcess(name, kScratch) &&
        ::lstat(e.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
      fs::remove_all(e.path(), ec);
  }
}

// "ADRESSE1: zeile(3) cut to 50 of 64 characters" as a refusal.
std::string tooLong(const std::string& warning) {
  size_t cut = warning.rfind(" cut to "), of = warning.rfind(" of ");
  if (cut == std::string::npos || of == std::string::npos || of < cut) return warning;
  std::string width = warning.substr(cut + 8, of - cut - 8), length = warning.substr(of + 4);
  length = length.substr(0, length.find(' '));
  return warning.substr(0, cut) + " has " + length + " characters, its field holds " + width;
}

// Checks a description: every record and field as it will be written; texts
// longer than their fields are refused unless `truncate` lets them be cut.
Checked checkDocument(const fs::path& file, bool truncate) {
  nlohmann::json j = readJsonFile(file);
  Checked c{describedDocument(j, file.string()), {}};
  try {
    c.description = q6host::parseDocument(j.dump());
  } catch (const std::exception& e) {
    throw UserError(file.string() + ": " + e.what());
  }
  const std::vector<std::string>& warnings = c.description.warnings;
  if (!truncate && !warnings.empty())
    throw UserError(file.string() + ": " + tooLong(warnings.front()) +
                    ": nothing imported (--truncate cuts such texts to their fields)");
  for (const auto& w : warnings) std::cerr << "q6aft: warning: " << file.string() << ": " << w << "\n";
  return c;
}

// What `f` gives; its failure as a user error: the document layer names the
// file and the reason, a full disk as such, anything else with where the
// documents are kept.
template <class F>
auto storing(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    const std::string what = e.what();
    throw UserError(what.find("is full") != std::string::npos ? what : what + storageNote(documentFolder()));
  }
}

// Builds every document beside its file first, then puts them in place: a
// document that cannot be written (a full disk) leaves all of them as they
// were. `placed` is told of each document in place.
void writeDocuments(std::vector<Checked>& docs, const std::function<void(const Checked&)>& placed) {
  std::vector<q6host::BuiltDocument> built;
  built.reserve(docs.size());
  for (auto& c : docs) {
    storing([&] { built.emplace_back(documentPath(c.doc.docnr, c.doc.kind), c.description); });
    c.description = {};  // written: its records are not needed any more
  }
  for (size_t i = 0; i < docs.size(); ++i) {
    storing([&] { built[i].place(); });
    placed(docs[i]);
  }
}

}  // namespace

int importDemoDocuments(Session&) {
  fs::path dir;
  if (const char* env = std::getenv("Q6AFT_DEMO_DIR"); env && *env) dir = env;
  else if (fs::exists(fs::canonical("/proc/self/exe").parent_path() / "../share/q6aft/demo"))
    dir = fs::canonical("/proc/self/exe").parent_path() / "../share/q6aft/demo";
  else dir = Q6AFT_DEMO_DIR;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir / "documents", ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  if (files.empty()) throw UserError("no demo documents in " + (dir / "documents").string());
  std::sort(files.begin(), files.end());
  removeAbandonedScratch();
  q6host::removeAbandonedDocuments(documentFolder());
  std::vector<Checked> docs;
  for (const auto& f : files) docs.push_back(checkDocument(f, false));
  writeDocuments(docs, [](const Checked&) {});
  // The outlines and the extra document the examples of the help use.
  const fs::path samples = q6host::activeInstallation()->home / "samples";
  fs::create_directories(samples);
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json")
      fs::copy_file(e.path(), samples / e.path().filename(), fs::copy_options::overwrite_existing);
  return static_cast<int>(files.size());
}

namespace {

void runImport(Session& s, const std::vector<std::string>& files, bool truncate) {
  removeAbandonedScratch();
  std::vector<Checked> docs;
  for (const auto& f : files) docs.push_back(checkDocument(f, truncate));  // all checked before one is written
  s.open();
  q6host::removeAbandonedDocuments(documentFolder());
  ordered imported = ordered::array();
  writeDocuments(docs, [&](const Checked& c) {
    fs::path path = documentPath(c.doc.docnr, c.doc.kind);
    imported.push_back({{"belegnr", c.doc.docnr}, {"kind", c.doc.kind}, {"file", path.string()}});
    if (!s.opt.json) std::cout << "imported " << kindTitle(c.doc.kind) << " " << c.doc.docnr << " into " << path.string() << "\n";
  });
  if (s.opt.json) printOrderedJson({{"imported", imported}});
}

q6host::DocumentFile openDocument(const std::string& docnr, const std::string& kind) {
  return storing([&] { return q6host::DocumentFile::open(documentPath(docnr, kind)); });
}

}  // namespace

// Texts as they are, numbers without a needless ".0"; zero and blank give "".
std::string fieldText(const ordered& v) {
  if (v.is_string()) return v.get<std::string>();
  if (!v.is_number()) return v.dump();
  double d = v.get<double>();
  // This also catches negative zero, which compares equal to 0.
  if (d == 0) return "";
  char buf[64];
  // Twelve significant digits hide binary rounding: 1250.0 gives "1250" and 0.1 + 0.2 gives "0.3".
  // From thirteen digits on the exponent form can appear, as in "1e+12" for 1000000000000.
  std::snprintf(buf, sizeof buf, "%.12g", d);
  return buf;
}

ordered exportedDocument(const std::string& docnr, const std::string& kind) {
  auto doc = openDocument(docnr, kind);
  ordered body = ordered::parse(doc.toJson());
  ordered j;
  j["belegnr"] = docnr;
  j["kind"] = kind;
  j["records"] = body["records"];
  return j;
}

namespace {

void runExport(Session& s, const std::string& docnrIn, const std::string& kindIn) {
  std::string docnr = checkDocNr(docnrIn), kind = kindIn.empty() ? "" : checkKind(kindIn);
  s.open();
  kind = documentKind(docnr, kind);
  printOrderedJson(exportedDocument(docnr, kind));
}


void runShow(Session& s, const std::string& docnrIn, const std::string& kindIn) {
  std::string docnr = checkDocNr(docnrIn), kind = kindIn.empty() ? "" : checkKind(kindIn);
  s.open();
  kind = documentKind(docnr, kind);
  ordered j = exportedDocument(docnr, kind);
  if (s.opt.json) {
    printOrderedJson(j);
    return;
  }
  std::cout << kindTitle(kind) << " " << docnr << " (" << documentPath(docnr, kind).string() << ")\n";
  for (const auto& r : j["records"]) {
    std::string tag = r.value("tag", std::string());
    std::string type = r.value("type", std::string());
    std::cout << "\n" << padRight("\"" + shownText(tag) + "\"", 14) << (type.empty() ? "" : "  " + type) << "\n";
    size_t w = 0;
    for (const auto& [name, value] : r["fields"].items()) w = std::max(w, displayWidth(name));
    for (const auto& [name, value] : r["fields"].items()) {
      std::string text = fieldText(value);
      if (text.find_first_not_of(std::string(" \0", 2)) == std::string::npos) continue;  // blank or never set
      text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);  // the NULs of a field never written to the end
      std::cout << "  " << padRight(name, w) << "  " << shownText(text) << "\n";
    }
  }
}

}  // namespace

void addDocCommands(CLI::App& app, Session& s) {
  static std::vector<std::string> files;
  static std::string edocnr, ekind, sdocnr, skind;
  auto* doc = app.add_subcommand("doc", "Document files: import, export, show");
  doc->require_subcommand(1);
  doc->footer("Example:\n  q6aft doc export 24000311 > order.json && q6aft doc import order.json");

  static bool truncate = false;
  auto* imp = doc->add_subcommand("import", "Write documents from JSON descriptions (replacing them)");
  imp->add_option("FILE", files, "Document descriptions (.json); - reads one from standard input")->required();
  imp->add_flag("--truncate", truncate, "Cut texts longer than their fields (with a warning) instead of refusing");
  imp->add_flag("--json", s.opt.json, "The documents imported, as JSON");
  imp->footer(
      "A description names the document and its records:\n"
      "  {\"belegnr\": \"24000311\", \"kind\": \"02\",\n"
      "   \"records\": [{\"type\": \"adresse1\", \"fields\": {\"zeile(3)\": \"Müller Holzbau GmbH\"}}]}\n"
      "A value that does not fit its field, a text longer than its field (unless --truncate) and a\n"
      "control character in a text are refused; nothing is written then.\n\n"
      "Example:\n  q6aft doc export 24000312 | q6aft doc import -");
  imp->callback([&s] { runImport(s, files, truncate); });

  auto* exp = doc->add_subcommand("export", "Print a document as JSON (the form import reads)");
  exp->add_option("DOCNR", edocnr, "Document number")->required();
  exp->add_option("--kind", ekind, "Kind, when the number exists in several kinds");
  exp->footer("Example:\n  q6aft doc export 24000311 > 24000311.json");
  exp->callback([&s] { runExport(s, edocnr, ekind); });

  auto* show = doc->add_subcommand("show", "Print each record of a document with its fields decoded");
  show->add_option("DOCNR", sdocnr, "Document number")->required();
  show->add_option("--kind", skind, "Kind, when the number exists in several kinds");
  show->add_flag("--json", s.opt.json, "Output as JSON");
  show->footer("Example:\n  q6aft doc show 24000311");
  show->callback([&s] { runShow(s, sdocnr, skind); });
}

}  // namespace q6cli
