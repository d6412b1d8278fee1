// adopt and partial-invoice: a document taken over into the next kind, and
// partial invoices booked against an order and taken back.
#include "adoption.h"
#include "capture.h"
#include "documents.h"
#include "omfile.h"

#include <Pevra/FixedText.h>
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/document_builder.h>
#include <Q6Host/repeat_guards.h>

#include <iostream>

namespace q6cli {
namespace {

// Runs the adoption and partial-invoice commands and supplies the guard and the single adoption
// that a run over a file shares. Both commands check their arguments, open the installation, put
// the stored entries before the guards, and create or capture what the operation needs. After the
// module's operation they read the entries back from the order-management files and judge success
// by those and by the count of declined questions. The installation must be open before an entry
// is read, and results are printed before a fault is thrown, so the user sees the state that was
// reached.
std::string charsAt(const std::vector<uint8_t>& image, int offset, int width) {
  B_String t = B_GetChars(image.data(), offset, width).rTrim();
  std::u16string v = t.str();
  for (auto& c : v)
    if (c == 0) c = u' ';  // a never-written field holds code 0
  // Trimmed again because the loop may have turned trailing zeros into blanks: "A", 0, 0 becomes
  // "A" and two blanks, then "A". A field never written comes out empty, which callers take as no
  // value.
  return B_String(v).rTrim().utf8();
}

// Where a kind keeps the number of the document it was adopted from; 0: none.
int predecessorOffset(const std::string& kind) {
  if (kind == "03") return 420;
  if (kind == "04") return 502;
  // Kinds 02, 05 and 06 share offset 597. Any other text would get it too, so a kind must have
  // passed checkKind before it comes here.
  return kind == "01" ? 0 : 597;
}

// An entry as stored, with the fields of adoption and partial invoices.
nlohmann::ordered_json readEntry(const std::string& docnr, const std::string& kind) {
  // A missing file and a missing entry both give null, so callers need only one test, is_null.
  if (!omFileExists(kind)) return nullptr;
  OmFile file(kind);
  std::vector<uint8_t> image = file.get(docnr);
  if (image.empty()) return nullptr;
  nlohmann::ordered_json j = decodeEntry(image, kind);
  // For kind 01 the key is left out altogether; readers use value() with a default or contains()
  // to cope with that.
  if (int at = predecessorOffset(kind)) j["vorgaengerbelegnr"] = charsAt(image, at, 8);
  if (kind == "02") {
    j["rechnungzaehler"] = charsAt(image, 765, 1);
    j["teilrechnungzaehler"] = charsAt(image, 595, 2);
  }
  // Offset 595 depends on the kind: in an order it starts a two-character counter of partial
  // invoices, in an invoice it is a one-character flag, "J" for a partial invoice.
  if (kind == "05") j["teilrechnung"] = charsAt(image, 595, 1);
  return j;
}

// What the guards look at in an entry.
std::optional<q6host::EntryState> entryState(const std::string& docnr, const std::string& kind) {
  nlohmann::ordered_json e = readEntry(docnr, kind);
  // Must come before the value() calls, which throw on a JSON null.
  if (e.is_null()) return std::nullopt;
  return q6host::EntryState{docnr, e.value("belegstatus", ""), e.value("vorgaengerbelegnr", ""),
                            e.value("adrkenn1", ""), e.value("teilrechnung", "") == "J"};
}

// The entries of `kind` other than `except` made from `source`.
std::vector<std::string> madeFrom(const std::string& source, const std::string& kind, const std::string& except) {
  std::vector<std::string> out;
  int at = predecessorOffset(kind);
  // Kind 01 stores no predecessor, so nothing can be found there and the walk is skipped.
  if (!at || !omFileExists(kind)) return out;
  OmFile file(kind);
  file.walk(0, [&](const std::vector<uint8_t>& image) {
    std::string nr = decodeEntry(image, kind).value("belegnr", "");
    // charsAt drops the padding, so source must come without trailing blanks: "A240" matches
    // although its field is 8 wide. Leaving out except keeps a repeated adoption into the same
    // target from counting as a second one.
    if (nr != except && charsAt(image, at, 8) == source) out.push_back(nr);
  });
  return out;
}

// A refusal of the guards, unless --force.
void refuseUnlessForced(const std::string& found, bool force) {
  if (!found.empty() && !force) throw UserError(found + ": nothing changed (--force does it anyway)");
}

void printEntry(const char* role, const std::string& docnr, const std::string& kind,
                const nlohmann::ordered_json& e) {
  std::cout << "  " << padRight(role, 8) << padRight(docnr, 10) << kind << "  ";
  if (e.is_null()) {
    std::cout << "no entry\n";
    return;
  }
  std::string line = "status " + padRight(shownText(e.value("belegstatus", "")), 4);
  if (e.contains("vorgaengerbelegnr") && !e["vorgaengerbelegnr"].get<std::string>().empty())
    line += "  from " + padRight(shownText(e["vorgaengerbelegnr"].get<std::string>()), 8);
  // Adds a labelled field only when it has a value, so the counters, which readEntry sets for
  // orders alone, vanish from the rows of other kinds.
  auto shown = [&](const char* label, const char* name) {
    std::string v = e.value(name, std::string());
    if (!v.empty()) line += std::string("  ") + label + " " + v;
  };
  shown("invoice counter", "rechnungzaehler");
  shown("partial invoices", "teilrechnungzaehler");
  if (kind == "05" && e.value("teilrechnung", "") == "J") line += "  partial invoice";
  line += "  " + shownText(e.value("adrzeile3", ""));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::cout << line << "\n";
}

// What was done on the way: beside the data when that is JSON.
std::ostream& note(const Session& s) { return s.opt.json ? std::cerr : std::cout; }

// A document that does not exist yet is made from the one it is taken over
// from, as the host makes an order from a quotation: built under a temporary
// name and renamed into place, so that a killed process never leaves half a
// document that a second try would take for whole.
void ensureDocument(const Session& s, const std::string& docnr, const std::string& kind, const std::string& from,
                    const std::string& fromKind, bool quiet) {
  // What builds of killed runs left, once a process: also where the kill came
  // after the rename, so that this document is there now.
  static bool swept = false;
  // The flag is set after the sweep, so a sweep that throws is tried again at the next call.
  if (!swept) q6host::removeAbandonedDocuments(documentFolder());
  swept = true;
  // An existing document is kept as it is and never rebuilt, even when the source has changed
  // since.
  if (documentExists(docnr, kind)) return;
  if (!documentExists(from, fromKind))
    throw UserError("no " + kindTitle(kind) + " " + docnr + " and no " + kindTitle(fromKind) + " " + from +
                    " to make it from (" + documentFolder().string() + ")");
  // Covers opening and converting the source as well as building the target, so each of these
  // failures reaches the user as one line with both numbers.
  try {
    q6host::buildDocument(documentPath(docnr, kind), q6host::DocumentFile::open(documentPath(from, fromKind)).toJson());
  } catch (const std::exception& e) {
    throw UserError("cannot make " + kindTitle(kind) + " " + docnr + " from " + from + ": " + e.what());
  }
  if (!quiet)
    note(s) << "made " << kindTitle(kind) << " " << docnr << " from " << kindTitle(fromKind) << " " << from << " ("
            << documentPath(docnr, kind).string() << ")\n";
}

// An entry the operation needs first: captured from its document.
void ensureEntry(Session& s, const std::string& docnr, const std::string& kind, bool quiet) {
  // An entry that exists is used as stored; its document is not captured again.
  if (hasEntry(docnr, kind)) return;
  if (!documentExists(docnr, kind))
    throw UserError("no " + kindTitle(kind) + " " + docnr + ": neither an entry in " + kind + " nor a document (" +
                    documentPath(docnr, kind).string() + ")");
  if (captureOne(s, docnr, kind) == Outcome::Failed)
    throw UserError(kindTitle(kind) + " " + docnr + " could not be captured into " + kind);
  if (!quiet) note(s) << "captured " << docnr << " into " << kind << " first\n";
}

// Position block 17 (the capture mode) for the length of one call.
class Mode {
 public:
  // block_ refers to the live position block and saved_ copies its text. This relies on block_
  // being declared first, since members are initialised in the order of declaration.
  explicit Mode(const std::string& mode) : block_(Q_Global::GetActive()->GetPosBlockS().gA(1, 17)), saved_(block_) {
    // Without a mode the block keeps its present value for the call.
    if (!mode.empty()) block_ = B_String::fromUtf8(mode);
  }
  // Runs also when the operation throws, so one failed adoption does not pass its mode on to the
  // next in the same run.
  ~Mode() { block_ = saved_; }
  Mode(const Mode&) = delete;
  Mode& operator=(const Mode&) = delete;

 private:
  B_String& block_;
  B_String saved_;
};

// Takes the arguments by value because they are rewritten here by the checks and in adoptOne,
// which puts the returned status code into them.
void runAdopt(Session& s, AdoptArgs a) {
  a.target = checkDocNr(a.target);
  a.source = checkDocNr(a.source);
  a.targetKind = checkKind(a.targetKind);
  a.sourceKind = checkKind(a.sourceKind);
  // Checked before the installation is opened, so a wrong option is reported even where no
  // installation can be loaded.
  checkAdoptOptions(a);
  s.open();
  refuseUnlessForced(adoptionGuard(a).refusal, a.force);
  Adopted done = adoptOne(s, a, false);
  if (s.opt.json) {
    printJson({{"source", done.source}, {"target", done.target}});
  } else {
    std::cout << "adopted " << kindTitle(a.sourceKind) << " " << a.source << " (" << a.sourceKind << ") into "
              << kindTitle(a.targetKind) << " " << a.target << " (" << a.targetKind << ")\n";
    printEntry("source", a.source, a.sourceKind, done.source);
    printEntry("target", a.target, a.targetKind, done.target);
  }
  // Thrown last, so both entries are already printed, also as JSON, when the command fails.
  if (!done.fault.empty()) throw UserError(done.fault);
}

// The mark of the order's own document: character 7 of the clerk's field.
std::string orderMark(const std::string& order) {
  if (!documentExists(order, "02")) return "";
  auto r = q6host::DocumentFile::open(documentPath(order, "02")).get("BEARBEITER");
  if (!r) return "";
  std::u16string f = r->text("feld8");
  // Index 6 is character 7: "ABCDEF6" gives "6". A shorter field has no mark and gives an empty
  // text.
  return f.size() >= 7 ? B_String(f.substr(6, 1)).utf8() : "";
}

// The customer of a document without an entry, from its first address.
std::optional<std::string> documentCustomer(const std::string& docnr, const std::string& kind) {
  if (!documentExists(docnr, kind)) return std::nullopt;
  auto r = q6host::DocumentFile::open(documentPath(docnr, kind)).get("ADRESSE1");
  // Keeps two cases apart: no document gives nullopt, a document without the address record gives
  // an empty customer.
  return r ? B_String(r->text("kenn(1)")).rTrim().utf8() : std::string();
}

// Books or takes back one invoice. Adding needs the order's entry and the invoice's document, so
// both are provided first; removing works on the stored entries and opens no document. Either way
// the guard is asked before the operation, and the outcome is read back afterwards.
void runPartialInvoice(Session& s, const std::string& action, const std::string& orderIn,
                       const std::string& invoiceIn, bool force) {
  std::string order = checkDocNr(orderIn), invoice = checkDocNr(invoiceIn);
  if (action != "add" && action != "remove") throw UserError("use 'partial-invoice add' or 'partial-invoice remove'", 2);
  s.open();
  B_String o = B_String::fromUtf8(order), r = B_String::fromUtf8(invoice);
  // Counted before the capture of the order, so a question declined during that capture also makes
  // the command fail at the end.
  size_t declines = s.declines();
  // Read before anything is captured or booked, so the guards see the invoice as it was when the
  // command started.
  auto invoiceState = entryState(invoice, "05");
  if (action == "remove") refuseUnlessForced(q6host::partialInvoiceRemoveRefusal(order, invoice, invoiceState), force);
  if (action == "add") {
    // Has to precede the guard: it throws when the order has neither entry nor document or cannot
    // be captured, and the next statement dereferences the order's state without a test.
    ensureEntry(s, order, "02", false);
    // The customer is looked up in the invoice's document only when there is no entry, since an
    // entry's state already carries it.
    refuseUnlessForced(q6host::partialInvoiceAddRefusal(*entryState(order, "02"), invoice, invoiceState,
                                                        invoiceState ? std::nullopt : documentCustomer(invoice, "05")),
                       force);
    // Comes after the guard, so a refused booking leaves no new invoice document behind.
    // OpenDocument below needs the file to be there.
    ensureDocument(s, invoice, "05", order, "02", false);
    OpenDocument doc(invoice, "05");
    runOperation([&] { P_auftteilrechnungerfassen(o, r); });
  } else {
    runOperation([&] { P_auftteilrechnungloeschen(o, r); });
  }

  auto orderEntry = readEntry(order, "02"), invoiceEntry = readEntry(invoice, "05");
  std::string mark = orderMark(order);
  if (s.opt.json) {
    printJson({{"order", orderEntry}, {"invoice", invoiceEntry}, {"order_document_mark", mark}});
  } else {
    std::cout << (action == "add" ? "booked partial invoice " : "took back partial invoice ") << invoice
              << (action == "add" ? " against order " : " of order ") << order << "\n";
    printEntry("order", order, "02", orderEntry);
    printEntry("invoice", invoice, "05", invoiceEntry);
    if (action == "add")
      std::cout << "  order document " << (mark == "6" ? "marked" : "not marked")
                << (documentExists(order, "02") ? "" : " (no document file)") << "\n";
  }
  // From here on the output is complete; these tests only decide whether the command ends with an
  // error.
  if (s.declines() != declines) throw UserError("a lock question was answered no: not every entry was changed");
  if (action == "add" && invoiceEntry.is_null()) throw UserError("invoice " + invoice + " has no entry");
  if (action == "remove" && !invoiceEntry.is_null()) throw UserError("invoice " + invoice + " is still entered");
}

}  // namespace

void checkAdoptOptions(const AdoptArgs& a) {
  // Measured in characters, not bytes: three umlauts pass although they take six bytes in UTF-8.
  if (displayWidth(a.status) > 3)
    throw UserError("a status code has at most 3 characters: '" + shownText(a.status) + "'", 2);
  plainText("the status code", a.status);
  // An empty mode is valid and means that Mode leaves the position block alone.
  if (!a.mode.empty() && a.mode != "1" && a.mode != "2" && a.mode != "3")
    throw UserError("unknown mode '" + a.mode + "': use 1, 2 or 3", 2);
}

// Changes nothing and needs the installation open. The target counts as done when its entry names
// this source as predecessor. A target of kind 01 has no such field and is therefore never
// reported as done.
Guard adoptionGuard(const AdoptArgs& a) {
  auto target = entryState(a.target, a.targetKind);
  // A walk over every entry of the target kind: only a quotation becomes
  // one order alone, so only there the guard asks what else it became (a
  // run over many invoices would walk the invoices once for each).
  const bool onlyOne = a.sourceKind == "01" && a.targetKind == "02";
  return {q6host::adoptionRefusal(a.source, a.sourceKind, a.target, a.targetKind, target,
                                  onlyOne ? madeFrom(a.source, a.targetKind, a.target) : std::vector<std::string>{}),
          target && target->predecessor == a.source};
}

// Expects checked arguments and a guard already asked, as it makes no such test itself. The
// source's entry comes first, then the target's document, which may be built from the source's.
// Problems before the call throw; what is wrong with the entries afterwards is returned in fault,
// so the caller can still show them.
Adopted adoptOne(Session& s, AdoptArgs& a, bool quiet) {
  ensureEntry(s, a.source, a.sourceKind, quiet);
  ensureDocument(s, a.target, a.targetKind, a.source, a.sourceKind, quiet);

  // Counted after the source's capture, so only questions asked during the adoption itself bear on
  // the result.
  size_t declines = s.declines();
  {
    // The inner block ends the mode and the opened document before the entries are read back, also
    // when the operation throws.
    OpenDocument doc(a.target, a.targetKind);
    Mode mode(a.mode);
    B_String zn = B_String::fromUtf8(a.target), qn = B_String::fromUtf8(a.source), za(a.targetKind.c_str()),
             qa(a.sourceKind.c_str()), code = B_String::fromUtf8(a.status);
    short mark = a.mark ? 1 : 0;
    runOperation([&] { P_auftdateiuebernehmen(zn, qn, za, qa, mark, code); });
    // The operation gets the code as a changeable variable, and the check below compares the entry
    // with what came back. A caller that reuses its AdoptArgs passes that value on, not the
    // option's text.
    a.status = code.utf8();
  }

  Adopted out{readEntry(a.source, a.sourceKind), readEntry(a.target, a.targetKind), ""};
  const nlohmann::ordered_json& target = out.target;
  const bool declined = s.declines() != declines;
  if (target.is_null()) {
    out.fault = "the " + kindTitle(a.targetKind) + " " + a.target + " has no entry";
    return out;
  }
  // Kind 01 keeps no predecessor, so there an existing entry is enough. Otherwise both fields must
  // fit: adopting A2400017 into order 24000316 with status 1 needs predecessor "A2400017" and
  // status "1" in entry 24000316. The code is trimmed because stored fields lose their padding
  // when read.
  bool stamped = a.targetKind == "01" || (target.value("vorgaengerbelegnr", "") == a.source &&
                                          target.value("belegstatus", "") == B_String::fromUtf8(a.status).rTrim().utf8());
  // A missing stamp is the graver fault and is named first, with the declined question as its
  // reason. If the target is stamped, a declined question is put down to the source entry.
  if (!stamped)
    out.fault = "entry " + a.target + " was not stamped with its status and predecessor" +
                (declined ? std::string(": a lock question was answered no") : std::string());
  else if (declined)
    out.fault = "a lock question was answered no: entry " + a.source + " was left as it was";
  return out;
}

void addAdoptCommands(CLI::App& app, Session& s) {
  // Static because CLI11 keeps references to these variables and fills them while parsing, after
  // this function has returned. The callback reads them later still.
  static AdoptArgs a;
  static std::string from;
  auto* c = app.add_subcommand("adopt", "Take a document over into the next kind (quotation to order, ...)");
  // None of the four is marked as required, since --from replaces them; the callback makes that
  // check.
  c->add_option("TARGET", a.target, "Number of the new document");
  c->add_option("SOURCE", a.source, "Number of the document it is made from");
  c->add_option("TARGETKIND", a.targetKind, "Kind of the new document, 01 to 06");
  c->add_option("SOURCEKIND", a.sourceKind, "Kind of the source document, 01 to 06");
  auto* fromOption = c->add_option("--from", from,
                                   "Adopt many in one run: one 'TARGET SOURCE TARGETKIND SOURCEKIND' a line; - for "
                                   "standard input")
                         ->type_name("FILE");
  c->add_flag("--mark", a.mark, "Mark the source entry with what it became (41, 51, 61, 71, 81)");
  c->add_option("--status", a.status, "Status code of the new entry (at most 3 characters)")->type_name("CODE");
  c->add_option("--mode", a.mode, "Capture mode of the call (position block 17): 1, 2 or 3")->type_name("M");
  c->add_flag("--json", s.opt.json, "Both entries as JSON (with --from: the result of every line)");
  c->add_flag("--force", a.force, "Adopt even when the target was already made from a document");
  c->footer(
      "The source is captured first when it has no entry; a target document that does not exist\n"
      "is made from the source document. Both entries are shown afterwards.\n"
      "Refused (unless --force): a target already made from this or another document, and a\n"
      "quotation already adopted into another order.\n\n"
      "--from FILE: one adoption a line, the fields separated by blanks (or ',' or ';'); blank\n"
      "lines and lines starting with '#' are skipped; the options apply to every line. Every line\n"
      "is checked before the first adoption. A line whose target was already made from its\n"
      "source counts as done and is skipped (also with --force), so that running a file again\n"
      "after an interruption finishes it and adopts no finished line again. Other refusals and\n"
      "failures are reported and the run goes on; it fails (exit 1) at the end.\n\n"
      "Example:\n  q6aft adopt 24000316 A2400017 02 01 --mark\n"
      "  q6aft adopt R2400053 24000316 05 02 --mark --mode 2\n"
      "  printf '24000317 A2400018 02 01\\nR2400059 24000311 05 02\\n' | q6aft adopt --from - --mark");
  c->callback([&s, fromOption] {
    if (fromOption->count()) {
      // Testing the first one is enough, because positionals are filled in order: if any was
      // given, TARGET was.
      if (!a.target.empty())
        throw UserError("give either TARGET SOURCE TARGETKIND SOURCEKIND or --from FILE, not both", 2);
      runAdoptFrom(s, from, a);
      return;
    }
    const std::pair<const char*, const std::string*> positionals[] = {
        {"TARGET", &a.target}, {"SOURCE", &a.source}, {"TARGETKIND", &a.targetKind}, {"SOURCEKIND", &a.sourceKind}};
    // Raises the error the parser itself uses for a required option, naming the first one missing.
    for (const auto& [name, value] : positionals)
      if (value->empty()) throw CLI::RequiredError(name);
    runAdopt(s, a);
  });

  // Static for the same reason as above, with a force flag of its own, so the two subcommands do
  // not share it.
  static std::string action, order, invoice;
  static bool force = false;
  auto* p = app.add_subcommand("partial-invoice", "Book a partial invoice against an order, or take it back");
  p->add_option("ACTION", action, "add or remove")->required()->check(CLI::IsMember({"add", "remove"}));
  p->add_option("ORDER", order, "Order number")->required();
  p->add_option("INVOICE", invoice, "Invoice number")->required();
  p->add_flag("--json", s.opt.json, "The order's and the invoice's entries as JSON");
  p->add_flag("--force", force, "Book or take back even when the invoice does not fit the order");
  p->footer(
      "add: counts the invoice in the order's entry (status 61), marks the order's document and\n"
      "enters the invoice from its document (made from the order's when missing).\n"
      "remove: counts the order down (status 3 at 0) and removes the invoice's entry.\n"
      "Refused (unless --force): adding an invoice already booked or of another customer, taking back\n"
      "an invoice that is not a partial invoice of this order.\n\n"
      "Example:\n  q6aft partial-invoice add 24000311 R2400054\n  q6aft partial-invoice remove 24000311 R2400054");
  p->callback([&s] { runPartialInvoice(s, action, order, invoice, force); });
}

}  // namespace q6cli
