// dunning: marks and texts from a CSV file into the invoice entries, in one
// run with the invoices file kept open; textfile: the order text file.
#include "cli.h"

#include <Q6Host/installation.h>
#include "csv.h"
#include "omfile.h"
#include "progress.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/order_text.h>
#include <Q6Host/record_run.h>

#include <algorithm>
#include <cstring>
#include <iostream>

namespace q6cli {
namespace {

// One line of the dunning file, in the order of its columns.
struct Dunning {
  // Line number of the row in the CSV file. It goes into the messages and into the "failed"
  // entries, so a user can find the row again. The braces in readDunningFile fill this struct by
  // position, so line has to stay the first member.
  size_t line;
  std::string invoice, mark1, mark2, text8, text15;
};

// Ties a CSV column to its width limit and, through a pointer to member, to the Dunning field it
// fills. One loop can then check and store all columns alike.
struct Column {
  const char* name;
  size_t width;
  std::string Dunning::*field;
};
// The position in this table is the position in the CSV row, and its size is the largest number of
// fields accepted. The error text for too many fields and the help footer spell the columns out by
// hand, so they have to change along with it.
const Column kColumns[] = {{"invoice", 8, &Dunning::invoice},
                           {"mark1", 1, &Dunning::mark1},
                           {"mark2", 1, &Dunning::mark2},
                           {"text8", 8, &Dunning::text8},
                           {"text15", 15, &Dunning::text15}};

// Every line is checked before the first invoice is touched.
std::vector<Dunning> readDunningFile(const fs::path& file) {
  std::vector<Dunning> out;
  for (const CsvRow& row : readCsv(file)) {
    std::string where = file.string() + ":" + std::to_string(row.line) + ": ";
    std::string first = row.fields[0];
    // Works on a copy, so the invoice number keeps its case. The lambda takes an unsigned char
    // because tolower is undefined for negative values, which the bytes of an umlaut would give
    // where char is signed.
    std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
    // A header is recognised only while no invoice has been stored. Further down, a row starting
    // with "invoice" is checked like any other row.
    if (out.empty() && first == "invoice") continue;  // the header
    // Has to come before the loop below, which indexes kColumns by field number and would run past
    // its end at a sixth field. Fewer fields are fine: "R2400051,M" leaves mark2, text8 and text15
    // empty.
    if (row.fields.size() > std::size(kColumns))
      throw UserError(where + std::to_string(row.fields.size()) + " fields: at most 5 (invoice,mark1,mark2,text8,text15)",
                      2);
    Dunning d{row.line, {}, {}, {}, {}, {}};
    for (size_t i = 0; i < row.fields.size(); ++i) {
      const Column& c = kColumns[i];
      const std::string& v = row.fields[i];
      // Read as unsigned char, so the bytes of a UTF-8 umlaut (0x80 and up) do not compare as
      // negative and get taken for control characters. A tab (0x09) is refused.
      for (unsigned char ch : v)
        if (ch < 0x20 || ch == 0x7F) throw UserError(where + c.name + " holds a control character", 2);
      // Measured with displayWidth instead of the byte count, because an umlaut takes two bytes in
      // UTF-8 and would otherwise use up two places of the field.
      if (displayWidth(v) > c.width)
        throw UserError(where + c.name + " '" + v + "' has " + std::to_string(displayWidth(v)) +
                            " characters: at most " + std::to_string(c.width),
                        2);
      d.*c.field = v;
    }
    // checkDocNr knows nothing of the CSV, so its message is thrown again with file and line in
    // front and with exit code 2, like the other errors in the file.
    try {
      checkDocNr(d.invoice);
    } catch (const UserError& e) {
      throw UserError(where + e.what(), 2);
    }
    // Duplicates are kept: an invoice named on two lines is written twice, in file order, and
    // counts twice in the summary.
    out.push_back(std::move(d));
  }
  // Reached by an empty file and also by one that holds just the header.
  if (out.empty()) throw UserError(file.string() + " names no invoice", 2);
  return out;
}

// The invoices file as a dunning run holds it: opened by the first call,
// closed when the run ends, also when an error ends it.
class InvoicesFile {
 public:
  InvoicesFile() = default;
  // Runs while the stack unwinds if the loop in runDunning throws. An exception leaving the close
  // at that point would terminate the program. The status of the close is dropped for the same
  // reason: nobody is left to receive it.
  ~InvoicesFile() {
    B_String name = omFileName("05");
    short status = 0;
    try {
      P_auftdateiclose(name, posBlock, open, status);
    } catch (...) {  // a failed close must not hide what went wrong before
    }
  }
  // A copy would carry the same position block and close the same file a second time.
  InvoicesFile(const InvoicesFile&) = delete;
  InvoicesFile& operator=(const InvoicesFile&) = delete;

  // Writes one line's marks and texts and returns the record manager's status for it. posBlock and
  // open go into each call, which is how the first call's opened file is found again by the next.
  // Mark 2 is passed before mark 1; both are B_String, so the compiler would not notice a swap.
  short dun(const Dunning& d) {
    B_String nr = B_String::fromUtf8(d.invoice), z1 = B_String::fromUtf8(d.mark1), z2 = B_String::fromUtf8(d.mark2),
             t8 = B_String::fromUtf8(d.text8), t15 = B_String::fromUtf8(d.text15);
    short status = 0;
    runOperation([&] { P_auftdateimahnung(posBlock, open, status, nr, z2, z1, t8, t15); });
    return status;
  }

  // The record manager's state of the open file. It belongs to the calls made through this object
  // and has to live unchanged from the first dun to the close.
  B_String posBlock;
  // Set by the module: 1 once the file is open. runDunning reads it after each call to tell a file
  // that did not open from an invoice that was not written.
  short open = 0;
};

void runDunning(Session& s, const std::string& file) {
  // Read before the session opens, so a faulty CSV file ends the command without touching the
  // installation.
  std::vector<Dunning> lines = readDunningFile(file);
  s.open();
  if (!omFileExists("05"))
    throw UserError("no invoices in the order management (" + q6host::shownFileName(B_HostPath(omFileName("05"))) +
                    " missing): capture them first, e.g. 'q6aft capture --all 05'");

  std::vector<std::string> missing, locked;
  nlohmann::json failed = nlohmann::json::array();
  size_t dunned = 0, done = 0;
  {
    // Each entry's write is atomic; they become durable together, every 50 ms
    // and at the end. A rerun writes the same marks again.
    q6host::RecordRun run;
    InvoicesFile invoices;
    Progress bar(lines.size());
    for (const Dunning& d : lines) {
      bar.show(done++, d.invoice);
      short status = invoices.dun(d);
      // Tests open and not status, because a status other than 0 with an open file concerns one
      // invoice and the loop goes on. Without an open file no later line could succeed, so the run
      // stops here. The bar is cleared first to keep the error message on a line of its own.
      if (invoices.open != 1) {
        bar.clear();
        throw UserError("cannot open the invoices file " + q6host::shownFileName(B_HostPath(omFileName("05"))) +
                        ": " + q6host::recordManagerTrouble(status));
      }
      // Each line ends in exactly one of the four groups, so their sizes add up to lines.size().
      // Status 84 puts the invoice in locked, for example, while a status not named here goes to
      // failed together with its CSV line number.
      if (status == 0) ++dunned;
      else if (status == 4) missing.push_back(d.invoice);
      else if (status == 84 || status == 85) locked.push_back(d.invoice);
      else failed.push_back({{"invoice", d.invoice}, {"line", d.line}, {"status", status}});
    }
    // Reached only when the loop has gone through all lines. It comes before the summary, so
    // nothing is reported as dunned before the run has been finished.
    run.finish();
    bar.finish();
  }

  if (s.opt.json) {
    printJson({{"invoices", lines.size()}, {"dunned", dunned}, {"missing", missing}, {"locked", locked},
               {"failed", failed}});
  } else {
    std::cout << "dunned " << dunned << " of " << counted(lines.size(), "invoice") << ": " << missing.size() << " missing, "
              << locked.size() << " locked, " << failed.size() << " failed\n";
    auto list = [](const char* title, const std::vector<std::string>& nrs) {
      if (nrs.empty()) return;
      std::cout << title;
      for (size_t i = 0; i < nrs.size(); ++i) std::cout << (i ? ", " : " ") << nrs[i];
      std::cout << "\n";
    };
    list("missing (no entry in the order management):", missing);
    list("locked (held by another workstation):", locked);
    for (const auto& f : failed)
      std::cout << "failed: " << f["invoice"].get<std::string>() << " (line " << f["line"].get<size_t>()
                << ", record-manager status " << f["status"].get<int>() << ")\n";
  }
  // Cannot wrap below zero, as dunned grows by at most one per line. With 10 lines, 7 dunned, 1
  // missing and 2 locked it is 3, and the command fails after the summary has been printed.
  size_t notDunned = lines.size() - dunned;
  if (notDunned)
    throw UserError(counted(notDunned, "invoice") + (notDunned == 1 ? " was" : " were") + " not dunned");
}

// Built anew on each call from the active Q_Global, so both callers run s.open() first. The blank
// at the end is part of the name as handed to the module.
B_String textFileName() { return Q_Global::GetActive()->GetBereichS().gA(1, 2) + B_String(u"AUFVWTXT.DTA "); }

void runTextCreate(Session& s, bool force) {
  s.open();
  std::string path = B_HostPath(textFileName());
  // Asked of the record manager: on a server the file is there, not here.
  if (B_dpath(textFileName(), true).len() > 0 && !force)
    throw UserError("the order text file " + path + " exists; creating it anew empties it: add --force to do so");
  short status = 0;
  runOperation([&] { P_auftdateitextcreate(status); });
  if (status != 0)
    throw UserError("the order text file " + path + " was not created: record-manager status " +
                    std::to_string(status));
  if (s.opt.json) printJson({{"file", path}, {"created", true}});
  else std::cout << "created the order text file " << path << "\n";
}

// Opens the file through the module, reads its spec and record count with
// the record manager's stat and compares the spec with the one it is made with.
void runTextCheck(Session& s) {
  // Nothing is changed here: the file is opened, asked for its stat and closed, and the values are
  // judged afterwards.
  s.open();
  std::string path = B_HostPath(textFileName());
  B_Array<auftvtxt, B_ArrayChecked> unused;
  B_String block;
  short status = 0, open = 0;
  runOperation([&] { P_auftdateitextopen(unused, status, block, open); });
  // Tested before the general case below, so that a file not yet made leads to the hint how to
  // make it and not to a bare status number.
  if (status == 12) throw UserError("no order text file " + path + ": make one with 'q6aft textfile create'");
  if (open != 1)
    throw UserError("the order text file " + path + " cannot be opened: record-manager status " +
                    std::to_string(status));

  auftvtxtspezifikation spec{};
  B_BufferAddress addr(spec);
  // Tells the record manager how large the buffer is. statStatus is separate from status because
  // the close below writes status, and the result of the stat has to survive that.
  short length = sizeof spec, statStatus = 0;
  B_String key(u' ', 64);
  P_btrvfar(15, statStatus, block, addr.lo(), addr.hi(), length, key, 0, true);
  // Closes before statStatus is looked at, so the file does not stay open when the stat failed.
  runOperation([&] { P_auftdateitextclose(unused, status, block, open); });
  if (statStatus != 0)
    throw UserError("the order text file " + path + " cannot be read: record-manager status " +
                    std::to_string(statStatus));

  uint32_t records = 0;
  // Copied bytewise, as the field is a byte buffer and reading it through a uint32_t pointer would
  // break the alignment and aliasing rules.
  std::memcpy(&records, spec.fueller1.bytes, sizeof records);  // stat puts the count there
  // 0x00200020 is two UTF-16 blanks of 0x0020 each, the form a blank field has when read as a
  // number. Without this line an empty file would show 2097184 records.
  if (records == 0x00200020) records = 0;                       // and leaves it blank for none
  // One row per layout value, with the value found and the value expected. The loop below turns
  // each row into a JSON member and, on a mismatch, a difference, so a new value to check needs
  // just a row here.
  struct Value {
    const char* name;
    int is, should;
  } values[] = {{"recordLength", spec.satzlaenge, 10},       {"pageSize", spec.seitengroesse, 512},
                {"keys", spec.schluesselanzahl, 1},          {"fileFlags", spec.dateiflags, 1},
                {"keyPosition", spec.schluesselposition, 1}, {"keyLength", spec.schluessellaenge, 10},
                {"keyFlags", spec.schluesselflags, 288}};
  std::vector<std::string> differences;
  // ordered_json keeps the members in the order they are added; plain json would sort them by
  // name.
  nlohmann::ordered_json j{{"file", path}, {"records", records}};
  for (const auto& v : values) {
    j[v.name] = v.is;
    if (v.is != v.should)
      differences.push_back(std::string(v.name) + " " + std::to_string(v.is) + " (made with " +
                            std::to_string(v.should) + ")");
  }
  j["differences"] = differences;
  if (s.opt.json) {
    printJson(j);
  } else {
    std::cout << path << ": " << counted(records, "record") << "; record length " << spec.satzlaenge << ", page size "
              << spec.seitengroesse << ", key at " << spec.schluesselposition << " of "
              << spec.schluessellaenge << " characters (flags " << spec.schluesselflags << ")\n";
    for (const auto& d : differences) std::cout << "differs: " << d << "\n";
  }
  // Thrown after the output, so the user sees the layout found even when the command fails because
  // of it.
  if (!differences.empty()) throw UserError("the order text file does not have the layout it is created with");
}

}  // namespace

void addDunningCommands(CLI::App& app, Session& s) {
  // Static because the callback runs during parsing, after this function has returned, and CLI11
  // writes the option into it by reference. s is captured by reference too and has to outlive app.
  static std::string file;
  auto* d = app.add_subcommand("dunning", "Write dunning marks and texts into invoice entries");
  d->add_option("FILE.csv", file, "One invoice a line: invoice,mark1,mark2,text8,text15; - for standard input")
      ->required();
  d->add_flag("--json", s.opt.json, "Summary as JSON");
  d->footer(
      "Columns (',' or ';'; a header line starting with 'invoice' is skipped; missing columns are blank):\n"
      "  invoice  invoice number (kind 05), at most 8 characters\n"
      "  mark1    dunning mark 1, one character\n"
      "  mark2    dunning mark 2, one character; when it is 0, blank or not a digit, text8 is written\n"
      "  text8    dunning text of 8 characters (left as it is when mark2 is 1 to 9)\n"
      "  text15   dunning text of 15 characters\n"
      "All lines are checked before the first invoice is written. The summary counts dunned, missing\n"
      "and locked invoices; the command fails when any invoice was not dunned.\n\n"
      "Example:\n  printf 'invoice,mark1,mark2,text8,text15\\nR2400051,M,0,20240601,1. Mahnung\\n' > mahnung.csv\n"
      "  q6aft capture --all 05 && q6aft dunning mahnung.csv");
  d->callback([&s] { runDunning(s, file); });

  static bool force = false;
  auto* t = app.add_subcommand("textfile", "Create or check the order text file AUFVWTXT.DTA");
  // Exactly one of create and check has to be given; "textfile" alone is an error.
  t->require_subcommand(1);
  t->footer("Example:\n  q6aft textfile create && q6aft textfile check");
  auto* c = t->add_subcommand("create", "Create the order text file (empty)");
  c->add_flag("--force", force, "Replace an existing file, with all its texts");
  c->add_flag("--json", s.opt.json, "The file created, as JSON");
  c->footer("An existing file is replaced only with --force, as that loses its texts.\n\nExample:\n  q6aft textfile create --force");
  c->callback([&s] { runTextCreate(s, force); });
  auto* k = t->add_subcommand("check", "Open the order text file and show its layout and record count");
  k->add_flag("--json", s.opt.json, "As JSON");
  k->footer("Example:\n  q6aft textfile create --force && q6aft textfile check --json");
  k->callback([&s] { runTextCheck(s); });
}

}  // namespace q6cli
