// bi: the BI record of a document, its counters and check marks, and the
// open quantities of an older document.
#include "cli.h"
#include "documents.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Host/document_builder.h>

#include <iostream>
#include <optional>

namespace q6cli {
namespace {

using ordered = nlohmann::ordered_json;

// The order in which show prints the counters. All are read as numbers except bizaehlertext, which
// show picks out by name and prints as quoted text.
constexpr const char* kCounters[] = {"bizaehler", "bizaehlertext", "biwert1", "biwert2", "biwert3",
                                     "biwert4",   "biwert5",       "biwert6", "bimerker"};

// The bit values set in a 16-bit field, lowest first.
std::string bitList(int value) {
  // For 32772 (0x8004) this gives "4 32768"; for 0 it gives "none". Callers pass the field as an
  // unsigned value from 0 to 65535.
  std::string out;
  for (int bit = 0; bit < 16; ++bit)
    if (value & (1 << bit)) out += (out.empty() ? "" : " ") + std::to_string(1 << bit);
  return out.empty() ? "none" : out;
}

// Reads the record from the document's file on each call, so a caller that has just changed the
// document sees the stored state. The blanks belong to the key. An empty result means the document
// has no such record.
std::optional<q6host::DocumentRecord> biRecord(const std::string& docnr, const std::string& kind) {
  return q6host::DocumentFile::open(documentPath(docnr, kind)).get("BI          ");
}

// Prints the record as it stands in the file; update calls this last, so its output is the result
// read back and not the values it was given.
void show(Session& s, const std::string& docnr, const std::string& kind) {
  auto r = biRecord(docnr, kind);
  if (s.opt.json) {
    ordered j{{"belegnr", docnr}, {"kind", kind}};
    // Without a record the member is still there, as null, so a reader of the JSON can tell a
    // missing record from one whose counters are 0.
    j["bi"] = r ? ordered::parse(r->toJson())["fields"] : ordered();
    printJson(j);
    return;
  }
  std::cout << kindTitle(kind) << " " << docnr << ": ";
  if (!r) {
    std::cout << "no BI record\n";
    return;
  }
  std::cout << "BI record\n";
  for (const char* f : kCounters) {
    std::string value = std::string(f) == "bizaehlertext" ? "\"" + B_String(r->text(f)).utf8() + "\""
                                                          : std::to_string(static_cast<int>(r->number(f)));
    std::cout << "  " << padRight(f, 14) << value << "\n";
  }
  // The 16-bit cast turns a negative field into its bit pattern: -1 becomes 65535 and -32768
  // becomes 32768, as bitList needs it.
  int marks = static_cast<uint16_t>(static_cast<int>(r->number("haekchen")));
  std::cout << "  " << padRight("haekchen", 14) << marks << " (bits " << bitList(marks) << ")\n";
}

// A 16-bit argument: -32768 to 32767, or for a mask also 0 to 65535 and hex.
short sixteenBits(const std::string& what, const std::string& text, bool mask) {
  size_t used = 0;
  long v = 0;
  try {
    // Base 0 lets a mask carry the 0x prefix; plain numbers stay decimal. The count of characters
    // used is compared with the length below, so "12x", with 2 of 3 used, is refused.
    v = std::stol(text, &used, mask ? 0 : 10);
  } catch (const std::exception&) {
    used = 0;
  }
  long hi = mask ? 65535 : 32767;
  // The test for empty text is needed on its own: after a failed conversion used is 0, which
  // equals the length of an empty argument.
  if (used != text.size() || text.empty() || v < -32768 || v > hi)
    throw UserError(what + " '" + text + "' is not a 16-bit " + (mask ? "mask (e.g. 4, -1, 0x8000)" : "number"), 2);
  // Going through the unsigned type keeps the low 16 bits, so 65535 and -1 both give -1, and
  // 0x8000 gives -32768.
  return static_cast<short>(static_cast<uint16_t>(v));
}

struct Target {
  std::string docnr, kind;
};
// Checks both arguments before the session is opened, so a mistyped number or kind is reported
// first. An empty kind is passed on for documentKind to settle from the number.
Target target(Session& s, const std::string& docnrIn, const std::string& kindIn) {
  std::string docnr = checkDocNr(docnrIn), kind = kindIn.empty() ? "" : checkKind(kindIn);
  s.open();
  return {docnr, documentKind(docnr, kind)};
}

}  // namespace

// The subcommands share the static docnr and kind. That works because exactly one subcommand is
// accepted per call, and they are static because the callbacks run after this function has
// returned.
void addBiCommands(CLI::App& app, Session& s) {
  static std::string docnr, kind, setMask, clearMask, counter, oldFor = "AUF";
  static std::vector<std::string> values(7);
  static short variant = 0;
  auto* bi = app.add_subcommand("bi", "The BI record of a document: counters and check marks");
  bi->require_subcommand(1);
  bi->footer("Example:\n  q6aft bi update 24000311 --zaehler 1 && q6aft bi marks 24000311 --set 4");

  auto addDoc = [&](CLI::App* c) {
    c->add_option("DOCNR", docnr, "Document number")->required();
    c->add_option("--kind", kind, "Kind 01 to 06, when the number exists in several kinds");
  };

  auto* sh = bi->add_subcommand("show", "Print the BI record's counters and check marks");
  addDoc(sh);
  sh->add_flag("--json", s.opt.json, "Output as JSON");
  sh->footer("Example:\n  q6aft bi show 24000311 --json");
  sh->callback([&s] {
    Target t = target(s, docnr, kind);
    show(s, t.docnr, t.kind);
  });

  auto* up = bi->add_subcommand("update", "Add to and set the BI counters (the record is made when missing)");
  addDoc(up);
  // The position in this list is the position in the argument list of P_auftebiupdate: index 1 is
  // --wert2 and index 2 is --wert1. Sorting the names would send values to the wrong counters;
  // names and help must change together.
  const char* names[7] = {"--zaehler", "--wert2", "--wert1", "--wert5", "--wert6", "--wert3", "--wert4"};
  const char* help[7] = {"Added to bizaehler", "Added to biwert2", "Stored in biwert1", "Stored in biwert5",
                         "Stored in biwert6",  "Added to biwert3", "Added to biwert4"};
  for (int i = 0; i < 7; ++i) up->add_option(names[i], values[static_cast<size_t>(i)], help[i])->type_name("N");
  up->add_flag("--json", s.opt.json, "Output the record as JSON");
  up->add_option("--set-zaehler", counter, "Afterwards store N in bizaehler (its text stays)")->type_name("N");
  up->footer(
      "Counters are 16-bit and wrap around (32767 + 1 gives -32768). Options not given count as 0.\n\n"
      "Example:\n  q6aft bi update 24000311 --zaehler 1 --wert1 5");
  up->callback([&s] {
    Target t = target(s, docnr, kind);
    short a[7];
    // All values are converted before the document is opened, so one bad number leaves the record
    // untouched.
    for (size_t i = 0; i < 7; ++i) a[i] = values[i].empty() ? 0 : sixteenBits("value", values[i], false);
    // An optional keeps --set-zaehler 0, which stores 0, apart from the option not being given,
    // which stores nothing.
    std::optional<short> set;
    if (!counter.empty()) set = sixteenBits("counter", counter, false);
    {
      // The block ends the document's use before show opens the file again.
      OpenDocument doc(t.docnr, t.kind);
      runOperation([&] { P_auftebiupdate(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); });
      // Runs after the update, so it has the last word: --zaehler 1 --set-zaehler 10 leaves 10.
      if (set) runOperation([&] { P_auftetrebiupdate(*set); });
    }
    show(s, t.docnr, t.kind);
  });

  auto* mk = bi->add_subcommand("marks", "Show, set or clear check-mark bits of the BI record");
  addDoc(mk);
  mk->add_option("--set", setMask, "Set the bits of MASK")->type_name("MASK");
  mk->add_option("--clear", clearMask, "Clear the bits of MASK")->type_name("MASK");
  mk->footer(
      "MASK is decimal or 0x hex; a negative mask is its 16-bit pattern (-1: all bits).\n\n"
      "Example:\n  q6aft bi marks 24000311 --set 4\n  q6aft bi marks 24000311 --clear 0x0004");
  mk->callback([&s] {
    Target t = target(s, docnr, kind);
    std::vector<std::pair<short, short>> calls;  // direction, mask
    // Set comes before clear, so a bit named in both masks ends up cleared: --set 4 --clear 4
    // leaves bit 4 off. Both masks are converted before the document is opened.
    if (!setMask.empty()) calls.emplace_back(0, sixteenBits("mask", setMask, true));
    if (!clearMask.empty()) calls.emplace_back(1, sixteenBits("mask", clearMask, true));
    // With no mask given the document is not opened for a change, and the command just shows the
    // marks.
    if (!calls.empty()) {
      OpenDocument doc(t.docnr, t.kind);
      for (auto call : calls) runOperation([&] { P_auftehaekchenschreiben(call.first, call.second); });
    }
    auto r = biRecord(t.docnr, t.kind);
    // A missing record counts as no marks; the "record" member and the note in the text tell it
    // from a record whose marks are 0.
    int marks = r ? static_cast<uint16_t>(static_cast<int>(r->number("haekchen"))) : 0;
    if (s.opt.json) {
      printJson({{"belegnr", t.docnr}, {"kind", t.kind}, {"haekchen", marks}, {"record", r.has_value()}});
      return;
    }
    std::cout << kindTitle(t.kind) << " " << t.docnr << ": check marks " << marks << " (bits " << bitList(marks)
              << ")" << (r ? "" : ", no BI record") << "\n";
  });
  mk->add_flag("--json", s.opt.json, "Output as JSON");

  auto* old = bi->add_subcommand("old", "Whether an older document still has open position quantities");
  addDoc(old);
  old->add_option("--for", oldFor, "Kind of the new document: AUF, FER, LIE, REC, ...")->type_name("ART");
  old->add_flag("--json", s.opt.json, "Output as JSON");
  old->add_option("--variant", variant, "Variant (REC: 0 compares position 549, others 425)");
  old->footer(
      "Reads the positions (keys \"PD...\") of the older document as the host holds it on position block 20.\n\n"
      "Example:\n  q6aft bi old 24000311 --for LIE");
  old->callback([&s] {
    Target t = target(s, docnr, kind);
    short ergebnis = 0;
    {
      OpenDocument doc(t.docnr, t.kind, 20);
      B_String frei, art = B_String::fromUtf8(oldFor);
      runOperation([&] { P_auftestatusaltedatei(ergebnis, frei, art, variant); });
    }
    if (s.opt.json) {
      printJson({{"belegnr", t.docnr}, {"kind", t.kind}, {"for", oldFor}, {"variant", variant}, {"result", ergebnis}});
      return;
    }
    // The operation leaves its answer in ergebnis; 1 is reported as open quantities, and every
    // other value, including the initial 0, as none. The JSON branch passes the number on as it
    // is.
    std::cout << kindTitle(t.kind) << " " << t.docnr << ": "
              << (ergebnis == 1 ? "open quantities for " + oldFor : "no open quantities for " + oldFor) << "\n";
  });
}

}  // namespace q6cli
