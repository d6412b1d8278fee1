// userdata, surcharges, settings, currency: a document's settings records
// and the user's settings through the module's operations.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/frame/host_settings.h>
#include <Q6Aft/records/calculation.h>
#include <Q6Aft/records/currency.h>
#include <Q6Host/document_builder.h>
#include <Q6Host/input_checks.h>
#include <Q6Host/installation.h>
#include <Q6Host/settings_store.h>
#include <Q6Host/surcharges.h>

#include <cstring>
#include <iostream>

#include "cli.h"
#include "documents.h"

namespace q6cli {
namespace {

using ordered = nlohmann::ordered_json;
using Tabelle = B_Array<B_String, B_ArrayChecked>;

// Keeps trailing blanks, unlike shown(), so that stored settings values appear at their full
// width.
std::string utf8(const B_String& s) { return s.utf8(); }
// A text field as the user reads it: without trailing blanks; a field of
// zero characters (never set) reads as empty.
std::string shown(const B_String& s) {
  if (!s.str().empty() && s.str()[0] == u'\0') return "";
  return s.rTrim().utf8();
}

// Runs what follows as `user` (the installation's user when empty).
std::string useUser(const std::string& user) {
  // Works on a copy: the active installation keeps its user until activate() puts the changed copy
  // in place. The session must be open before this is called, because the active installation is
  // dereferenced unchecked. The name returned is the one in force, also when the argument was
  // empty.
  q6host::Installation inst = *q6host::activeInstallation();
  if (!user.empty()) {
    plainText("user name", user);
    inst.user = B_String::fromUtf8(user).str();
    q6host::activate(inst, *Q_Global::GetActive());
  }
  return B_String(inst.user).utf8();
}

// A settings database that is not the store's own is refused before the
// module writes (the module's settings calls report no failure of the store).
void requireSettingsStore() {
  try {
    const auto& inst = *q6host::activeInstallation();
    if (inst.server.empty()) q6host::checkSettingsDatabase(inst.settingsDatabase);  // a shop keeps them on its server
  } catch (const std::runtime_error& e) {
    throw UserError(e.what());
  }
}

// Opens the document's file anew at each call, so the answer reflects what is stored and not what
// an operation holds in memory. The tag must have its trailing blanks, 12 characters in all.
bool documentHas(const std::string& docnr, const std::string& kind, const char* tag) {
  return q6host::DocumentFile::open(documentPath(docnr, kind)).get(tag).has_value();
}

// ---- userdata ----------------------------------------------------------

struct UserKind {
  // Serves both as the KIND the user types and as the argument that tells the module's operations
  // which master data are meant.
  const char* letter;
  // Record tag padded with blanks to 12 characters for the lookup; messages use it trimmed.
  const char* tag;
  const char* title;
};
constexpr UserKind kUserKinds[] = {{"L", "GRUNDALLG   ", "general"},
                                   {"H", "GRUNDHOLZ   ", "wood"},
                                   {"O", "GRUNDHOAL   ", "wood-aluminium"},
                                   {"K", "GRUNDKUNS   ", "plastic"},
                                   {"A", "GRUNDALU    ", "aluminium"}};

// Compares exactly, so "h" is refused where "H" is found. The reference points into the constant
// table and stays valid after the return.
const UserKind& userKind(const std::string& k) {
  for (const auto& u : kUserKinds)
    if (k == u.letter) return u;
  throw UserError(
      "unknown master-data kind '" + k + "': use L general, H wood, O wood-aluminium, K plastic, A aluminium",
      2);
}

// Copies master data from user to document (read) or from document to user (write). Both ways
// first switch the active user, then test whether the document has the record: read demands that
// it is absent, write that it is present. The module's operation runs only after that test.
void runUserData(Session& s, bool read, const std::string& docnrIn, const std::string& letter,
                 const std::string& kindIn, const std::string& userIn) {
  std::string docnr = checkDocNr(docnrIn);
  const UserKind& k = userKind(letter);
  s.open();
  requireSettingsStore();
  // useUser needs the session opened above, and has to run before the operations below, which are
  // not told the user but work with the active one.
  std::string user = useUser(userIn), kind = documentKind(docnr, kindIn.empty() ? "" : checkKind(kindIn));
  std::string tag = B_String(k.tag).rTrim().utf8();
  B_String art(k.letter);
  if (read) {
    if (documentHas(docnr, kind, k.tag))
      throw UserError("document " + docnr + " already has its \"" + tag +
                      "\" record: user data go into a new one only");
    // Still 0 after the operation means that the user has no such data, which is reported as an
    // error instead of an empty copy.
    short zaehler = 0;
    {
      // The inner block ends the life of the open document before the outcome is judged and
      // printed.
      OpenDocument doc(docnr, kind);
      runOperation([&] { P_auftebenutzerdatenlesen(art, zaehler); });
    }
    if (zaehler == 0) throw UserError("user " + user + " has no " + k.title + " master data: nothing copied");
    if (s.opt.json)
      printJson({{"action", "read"}, {"user", user}, {"belegnr", docnr}, {"kind", kind}, {"record", tag}});
    else
      std::cout << "copied the " << k.title << " master data of user " << shownText(user) << " into " << docnr
                << " (record \"" << tag << "\")\n";
    return;
  }
  // Without this test a missing record would reach the operation that writes the user's settings.
  if (!documentHas(docnr, kind, k.tag))
    throw UserError("document " + docnr + " has no \"" + tag + "\" record: the settings of user " + user +
                    " stay as they were");
  {
    OpenDocument doc(docnr, kind);
    runOperation([&] { P_auftebenutzerdatenschreiben(art); });
  }
  if (s.opt.json)
    printJson({{"action", "write"}, {"user", user}, {"belegnr", docnr}, {"kind", kind}, {"record", tag}});
  else
    std::cout << "wrote the " << k.title << " master data of " << docnr << " into the settings of user "
              << shownText(user) << "\n";
}

// ---- surcharges --------------------------------------------------------

void runSurcharges(Session& s, const std::string& docnrIn, const std::string& kindIn) {
  // Lets the module write the calculation record, then reads the file again and lists what arrived
  // there. Success is judged by the record being present afterwards, since the operation's own
  // outcome is not looked at.
  std::string docnr = checkDocNr(docnrIn);
  s.open();
  std::string kind = documentKind(docnr, kindIn.empty() ? "" : checkKind(kindIn));
  if (documentHas(docnr, kind, "KALKULATION "))
    throw UserError("document " + docnr +
                    " already has its calculation record: surcharges go into a new one only");
  {
    // Closed by the block before the file is opened again below; the listing must show the stored
    // record.
    OpenDocument doc(docnr, kind);
    short frei = 0;
    runOperation([&] { P_auftezuschlaegeschreiben(frei); });
  }
  auto r = q6host::DocumentFile::open(documentPath(docnr, kind)).get("KALKULATION ");
  // The document had no such record before the operation, so its absence now means that nothing
  // was written.
  if (!r)
    throw UserError("no surcharge master file at " +
                    q6host::surchargeFilePath(*q6host::activeInstallation()).string() +
                    ": nothing written (rmutil load writes one from a save file)");
  // Zeroed first because the copy below takes the smaller of the two sizes: a shorter stored image
  // leaves zeros in the remaining fields, a longer one is cut at the end of the struct.
  kalkulation k{};
  std::memcpy(&k, r->image().data(), std::min(sizeof k, r->image().size()));
  ordered fest = ordered::array(), frei = ordered::array();
  // All 24 fixed entries are listed, even those without text, while the free ones stop at the
  // first that was never set. Entry numbers count from 1, the arrays from 0.
  for (int i = 0; i < 24; ++i)
    fest.push_back({{"entry", i + 1},
                    {"text", shown(k.festzuschlag[i].zuschlagtext)},
                    {"wert1", k.festzuschlag[i].zuschlagwert1.get()}});
  for (int i = 0; i < 99; ++i) {
    const auto& e = k.freizuschlag[i];
    if (e.zuschlagtext.at(0) == u'\0') break;  // beyond the count of the system data
    frei.push_back({{"entry", i + 1},
                    {"text", shown(e.zuschlagtext)},
                    {"wert1", e.zuschlagwert1.get()},
                    {"wert2", e.zuschlagwert2.get()}});
  }
  if (s.opt.json) {
    printJson(ordered{{"belegnr", docnr}, {"kind", kind}, {"festzuschlag", fest}, {"freizuschlag", frei}});
    return;
  }
  std::cout << "calculation record of " << kindTitle(kind) << " " << docnr << ": surcharges from "
            << q6host::surchargeFilePath(*q6host::activeInstallation()).string() << "\n";
  // Prints from the same JSON entries that --json puts out, so the two forms cannot differ in
  // content. Only free entries carry "wert2", and its presence decides on the second figure.
  auto line = [](const char* what, const ordered& e) {
    std::cout << "  " << what << " " << padRight(std::to_string(e["entry"].get<int>()), 3) << " "
              << padRight(shownText(e["text"].get<std::string>()), 25) << " " << e["wert1"].get<float>();
    if (e.contains("wert2")) std::cout << "  " << e["wert2"].get<float>();
    std::cout << "\n";
  };
  for (const auto& e : fest) line("fixed", e);
  for (const auto& e : frei) line("free ", e);
}

// ---- settings ----------------------------------------------------------

// A table, the store kind behind it, the table elements it maps (in order)
// and each element's width.
struct SettingsTable {
  const char* name;
  // Used to look the record up in the settings store, which tells stored values from defaults.
  const char* kind;
  // An empty list marks a table that is addressed by KEY; runSettings derives its keyed flag from
  // this. Otherwise the length is also the number of values that set expects.
  std::vector<long> elements;
  // Greatest display width of a value. It is 0 for letzte, whose value is a number and is not
  // measured.
  int width;
  const char* help;
};
// For planzeiten the elements are 1 and 4, so its second value goes to element 4 and elements 2
// and 3 are left alone.
const SettingsTable kTables[] = {
    {"drucker", "fstdgrunddaten", {1, 2, 3, 4}, 2, "printer choices, 4 values of 2 characters"},
    {"kalk", "kalkwerte", {1, 2, 3, 4}, 1, "calculation switches, 4 values of 1 character"},
    {"planzeiten",
     "planzeitenwerte",
     {1, 4},
     1,
     "planned-time switches, 2 values (first and last) of 1 character"},
    {"preisermittlung",
     "preisermittlungswerte",
     {1, 2, 3, 4, 5, 6, 7, 8},
     1,
     "price-determination switches, 8 values of 1 character"},
    {"letzte", "letztewerte", {}, 0, "the last value entered under KEY: a number"},
    {"uebersicht",
     "uebersichtswerte",
     {},
     2,
     "overview columns under KEY and SELECTOR: 2 values of 2 characters"},
};

// Matches the exact name. The error lists the names from the table itself, so a new entry shows up
// there without further change.
const SettingsTable& settingsTable(const std::string& name) {
  for (const auto& t : kTables)
    if (name == t.name) return t;
  std::string names;
  for (const auto& t : kTables) names += std::string(names.empty() ? "" : ", ") + t.name;
  throw UserError("unknown settings table '" + name + "': use " + names, 2);
}

// The rows of the overview table that hold the fields at bytes 24 and 28
// for a key: a read fills exactly those two (from the record, or blanks).
std::pair<long, long> overviewRows(B_String key, short selector) {
  // Finds the rows by trial: every row gets a marker, the module reads, and a row without its
  // marker is one that was filled. This works without a stored record too, because the read then
  // fills in blanks.
  Tabelle t;
  t.redim(2, 1, 8, 1, 1);
  // Has to be a value that a read does not deliver; a blank would not do, as blanks are what a
  // missing record yields.
  const B_String unset(u"\x01");
  for (long i = 1; i <= 8; ++i) t.gA(2, i, 1) = unset;
  runOperation([&] { P_aufteuebersichtdatenlesen(t, key, selector); });
  // Row 5 alone decides. If it was filled, the first value belongs in row 6 and the second in row
  // 5; otherwise they belong in rows 2 and 3. Callers rely on this order of the pair, which is not
  // always ascending.
  return t.gA(2, 5, 1) != unset ? std::pair<long, long>{6, 5} : std::pair<long, long>{2, 3};
}

// The selector is kept as text, so that a bad one gets the same kind of message as other wrong
// numbers.
struct SettingsArgs {
  std::string user, table, key, selector = "0";
  std::vector<std::string> values;
};

// Text that does not parse, has trailing characters or lies out of range ends at the one throw
// below. "12x" fails because only 2 of its 3 characters are used; 32768 fails on the range.
short checkedShort(const std::string& text) {
  try {
    size_t used = 0;
    long v = std::stol(text, &used);
    if (used == text.size() && v >= -32768 && v <= 32767) return static_cast<short>(v);
  } catch (const std::exception&) {
  }
  throw UserError("'" + q6host::printable(text) + "' is not a number from -32768 to 32767", 2);
}

// Called for its checks; runSettings does not use the returned text. The length is measured as
// display width, not in bytes, so an umlaut does not count double.
std::string checkedKey(const SettingsTable& t, const std::string& key) {
  if (key.empty())
    throw UserError(std::string("the table ") + t.name + " needs a KEY (at most 4 characters)", 2);
  if (displayWidth(key) > 4) throw UserError("key '" + q6host::printable(key) + "' is longer than 4 characters", 2);
  return plainText("key", key);
}

// Sorts out the arguments first, then opens the session, switches to the user and either sets or
// shows. The arguments come by value because a key may have to be moved among the values. After a
// set, the store is asked for the record before success is reported; show asks it first, to tell
// missing settings from blank ones.
void runSettings(Session& s, bool set, SettingsArgs a) {
  const SettingsTable& t = settingsTable(a.table);
  const bool keyed = t.elements.empty();
  if (keyed) {
    checkedKey(t, a.key);
  } else if (!a.key.empty()) {
    // Without a key the first positional is a value.
    a.values.insert(a.values.begin(), a.key);
    // For "set ANNA kalk J N J 1" the parser delivers the key "J" and the values N J 1, which now
    // read J N J 1. The key must be empty from here on, because the store lookups pass it along.
    a.key.clear();
  }
  // Needed because useUser takes an empty name to mean the installation's user, whose settings
  // would then be shown or changed.
  if (a.user.find_first_not_of(' ') == std::string::npos)
    throw UserError("the user name is empty: name the user whose settings these are", 2);
  plainText("user name", a.user);
  short sel = static_cast<short>(wholeNumber("selector", a.selector, -32768, 32767));
  // Also catches an extra word after a table without key, since that word has just been moved to
  // the values.
  if (!set && !a.values.empty())
    throw UserError(
        "show takes no values: q6aft settings show USER " + std::string(t.name) + (keyed ? " KEY" : ""), 2);
  s.open();
  requireSettingsStore();
  std::string user = useUser(a.user);
  B_String key = B_String::fromUtf8(a.key);
  const std::string table(t.name);

  if (set) {
    // The two keyed tables have no elements to count, so their numbers are given here: one value
    // for letzte, two for uebersicht.
    const size_t wanted = table == "letzte" ? 1 : table == "uebersicht" ? 2 : t.elements.size();
    if (a.values.size() != wanted)
      throw UserError(table + " takes " + std::to_string(wanted) + " values (" + t.help + "), not " +
                          std::to_string(a.values.size()),
                      2);
    // All values are checked before the first write, so a bad one leaves the settings untouched.
    // The number of letzte is checked by checkedShort instead.
    if (table != "letzte")
      for (const auto& v : a.values) {
        if (displayWidth(v) > static_cast<size_t>(t.width))
          throw UserError("value '" + q6host::printable(v) + "' is longer than " + std::to_string(t.width) +
                              " characters",
                          2);
        plainText("value", v);
      }
    Tabelle none, tab;
    // Eight elements are enough for the largest table, preisermittlung, which uses all of them.
    tab.redim(1, 1, 8);
    for (size_t i = 0; i < t.elements.size(); ++i) tab.gA(1, t.elements[i]) = B_String::fromUtf8(a.values[i]);
    if (table == "drucker") {
      // The module only reads the printer choices; the host's own call
      // writes them, keeping the rest of the record.
      B_Array<benutzerdatei, B_ArrayChecked> rec;
      rec.redim(1, 1, 1);
      short status = 0;
      // Reads the record first (0), so that the write below (1) returns the fields not touched
      // here as they were.
      P_leseint0_benutzerfstdgrunddaten(rec, 0, status);
      // The first two values change places: value 1 goes to druckerwahl[2] and value 2 to
      // druckerwahl[1]; 3 and 4 keep their numbers. Index 0 stays as read.
      const int field[4] = {2, 1, 3, 4};
      for (int i = 0; i < 4; ++i) rec.gA(1, 1).druckerwahl[field[i]] = tab.gA(1, i + 1);
      P_leseint0_benutzerfstdgrunddaten(rec, 1, status);
    } else if (table == "kalk") {
      runOperation([&] { P_auftekalkdatenschreiben(tab); });
    } else if (table == "planzeiten") {
      runOperation([&] { P_aufteplanzeitendatenschreiben(tab); });
    } else if (table == "preisermittlung") {
      runOperation([&] { P_auftepreisermittlungdatenschreiben(tab); });
    } else if (table == "letzte") {
      // Converted outside the operation, so that a wrong number is refused before the module is
      // called.
      short v = checkedShort(a.values[0]);
      runOperation([&] { P_aufteletztewerteschreiben(none, key, v); });
    } else {
      Tabelle rows;
      rows.redim(2, 1, 8, 1, 1);
      // The rows depend on key and selector, so they are determined anew for each call. Show uses
      // the same pair, which keeps the values in the order in which they were given.
      auto [r1, r2] = overviewRows(key, sel);
      rows.gA(2, r1, 1) = B_String::fromUtf8(a.values[0]);
      rows.gA(2, r2, 1) = B_String::fromUtf8(a.values[1]);
      runOperation([&] { P_aufteuebersichtdatenschreiben(rows, key, sel); });
    }
    // Said only when the store holds it: the module's write reports no failure.
    if (!q6host::activeSettingsStore()
             .read(B_String::fromUtf8(user).str(), t.kind, key.str(), table == "uebersicht" ? sel : 0)
             .has_value())
      throw UserError("the settings of user " + user + " were not stored in " +
                      (q6host::activeInstallation()->server.empty()
                           ? q6host::activeInstallation()->settingsDatabase.string()
                           : std::string("the shop's settings on its server")));
    std::cout << "stored " << table << (keyed ? " " + a.key : "") << " for user " << user << "\n";
    return;
  }

  // Asked of the store directly, because a module read can return blanks for a missing record and
  // would not show the difference. The selector counts only for uebersicht; the other tables are
  // looked up with 0.
  const bool stored =
      q6host::activeSettingsStore()
          .read(B_String::fromUtf8(user).str(), t.kind, key.str(), table == "uebersicht" ? sel : 0)
          .has_value();
  ordered values = ordered::array();
  if (stored) {
    Tabelle none, tab;
    tab.redim(1, 1, 8);
    if (table == "drucker") runOperation([&] { P_auftedruckerlesen(tab); });
    if (table == "kalk") runOperation([&] { P_auftekalkdatenlesen(tab); });
    if (table == "planzeiten") runOperation([&] { P_aufteplanzeitendatenlesen(tab); });
    if (table == "preisermittlung") runOperation([&] { P_auftepreisermittlungdatenlesen(tab); });
    // Adds nothing for the keyed tables, whose element list is empty; their values follow below.
    for (long e : t.elements) values.push_back(utf8(tab.gA(1, e)));
    if (table == "letzte") {
      short v = 0;
      runOperation([&] { P_aufteletztedatenlesen(none, key, v); });
      values.push_back(v);
    } else if (table == "uebersicht") {
      Tabelle rows;
      rows.redim(2, 1, 8, 1, 1);
      runOperation([&] { P_aufteuebersichtdatenlesen(rows, key, sel); });
      // Makes a second read with markers, since the rows just filled do not show by themselves
      // which of them the read has set.
      auto [r1, r2] = overviewRows(key, sel);
      values.push_back(utf8(rows.gA(2, r1, 1)));
      values.push_back(utf8(rows.gA(2, r2, 1)));
    }
  }
  if (s.opt.json) {
    ordered j{{"user", user}, {"table", table}};
    if (keyed) j["key"] = a.key;
    if (table == "uebersicht") j["selector"] = sel;
    // Lets a reader of the JSON tell an empty "values" caused by missing settings from an error;
    // the command itself succeeds in both cases.
    j["stored"] = stored;
    j["values"] = values;
    printJson(j);
    return;
  }
  if (!stored) {
    std::cout << "user " << shownText(user) << " has no " << table << " settings" << (keyed ? " under key " + shownText(a.key) : "")
              << "\n";
    return;
  }
  std::cout << table << (keyed ? " " + shownText(a.key) : "") << " of user " << shownText(user) << ":";
  // Texts are quoted so that blanks in them can be seen; the number of letzte is printed bare.
  for (const auto& v : values)
    std::cout << " " << (v.is_string() ? "\"" + shownText(v.get<std::string>()) + "\"" : v.dump());
  std::cout << "\n";
}

// ---- currency ----------------------------------------------------------

using Waehrung = B_Array<waehrungimbeleg, B_ArrayChecked>;

// Turns the struct into the byte image of a document record and lets the record layout name the
// fields. Going through the record's JSON text saves a second list of fields here.
ordered currencyJson(const waehrungimbeleg& w) {
  std::vector<uint8_t> image(sizeof w);
  std::memcpy(image.data(), &w, sizeof w);
  q6host::DocumentRecord r(q6host::findLayout("waehrungimbeleg"), std::move(image));
  return ordered::parse(r.toJson())["fields"];
}

// Prints both forms from the same field list. The state says where the record came from, as this
// cannot be seen from its contents.
void printCurrency(Session& s, const std::string& docnr, const std::string& kind, const waehrungimbeleg& w,
                   const char* state) {
  ordered fields = currencyJson(w);
  if (s.opt.json) {
    printJson(ordered{{"belegnr", docnr}, {"kind", kind}, {"state", state}, {"fields", fields}});
    return;
  }
  std::cout << "currencies of " << kindTitle(kind) << " " << docnr << " (" << state << ")\n  flags";
  for (int i = 1; i <= 4; ++i)
    std::cout << " \"" << shownText(fields["kennzeichen(" + std::to_string(i) + ")"].get<std::string>()) << "\"";
  std::cout << "\n";
  for (int n = 1; n <= 3; ++n) {
    // Builds the layout's name for a numbered field, such as "schluessel(2)" for the second
    // currency.
    auto f = [&](const char* name) {
      return shownText(fields[std::string(name) + "(" + std::to_string(n) + ")"].get<std::string>());
    };
    std::cout << "  " << n << "  ";
    // An entry without key is an unused slot; it keeps its line so that the numbering 1 to 3 stays
    // visible.
    if (f("schluessel").empty()) {
      std::cout << "-\n";
      continue;
    }
    std::cout << padRight(f("schluessel"), 6) << " " << padRight(f("text30"), 20) << " decimals "
              << f("nachkommastellen") << ", flags \"" << f("merkmal") << "\"";
    const std::string sign = f("zeichen1") + f("zeichen2");
    std::cout << (sign.empty() ? "" : ", sign " + sign) << "\n";
  }
}

// Create has the record made and returns at once. Show and write both fetch it first, stored or
// default, so that write starts from exactly what show prints and changes only the currencies
// named in the sets.
void runCurrency(Session& s, const std::string& action, const std::string& docnrIn, const std::string& kindIn,
                 bool storedOnly, const std::vector<std::string>& sets) {
  std::string docnr = checkDocNr(docnrIn);
  s.open();
  std::string kind = documentKind(docnr, kindIn.empty() ? "" : checkKind(kindIn));
  Waehrung satz;
  satz.redim(1, 1, 1);
  short status = 0;
  // Stays open to the end of the function, because fetching and writing the record belong to the
  // same open document.
  OpenDocument doc(docnr, kind);
  if (action == "create") {
    // Has to be asked before the operation, since afterwards the record is expected in either
    // case.
    const bool existed = documentHas(docnr, kind, "WAEHRUNG    ");
    runOperation([&] { P_auftewae_waehrungsatzanlegen(satz, status); });
    printCurrency(s, docnr, kind, satz.gA(1, 1), existed ? "stored before, unchanged" : "created");
    return;
  }
  // Passed as 1 it asks for no default, so a missing record can be reported instead of being
  // replaced.
  short keinstandard = storedOnly ? 1 : 0;
  runOperation([&] { P_auftewae_waehrungsatzholen(satz, status, keinstandard); });
  // Status 4 stands for no stored record. With --stored that is an error; without it the record
  // holds the default, which show labels as not stored.
  if (status == 4 && storedOnly) throw UserError("document " + docnr + " has no currency record");
  if (action == "show") {
    printCurrency(s, docnr, kind, satz.gA(1, 1), status == 4 ? "default, not stored" : "stored");
    return;
  }
  // The changes gather in memory and are written once after the loop, so a wrong --set, even the
  // last one, stops the command before anything is written.
  for (const auto& set : sets) {
    size_t eq = set.find('=');
    // The equals sign must be the second character: "2=USD" passes, while "12=USD" and "USD" do
    // not. An empty text has no sign and fails before set[0] is looked at.
    if (eq != 1 || set[0] < '1' || set[0] > '3')
      throw UserError("--set takes N=KEY with N 1, 2 or 3, not '" + set + "'", 2);
    B_Array<waehrungtype, B_ArrayChecked> entry;
    entry.redim(1, 1, 1);
    short found = 0;
    P_hiwut_lesewaehrung(B_String::fromUtf8(set.substr(2)), entry, found);
    // Here 0 means that the currency was found.
    if (found != 0) throw UserError("the currency table has no currency '" + set.substr(2) + "'");
    // The digit counts from 1 and the array from 0, so "2=USD" replaces waehrung[1].
    satz.gA(1, 1).waehrung[set[0] - '1'] = entry.gA(1, 1);
    if (set[0] == '2') satz.gA(1, 1).kennzeichen[2] = u"1";
  }
  runOperation([&] { P_auftewae_waehrungsatzschreiben(satz, status); });
  printCurrency(s, docnr, kind, satz.gA(1, 1), "written");
}

}  // namespace

// All option targets are static, as CLI11 writes to them during parsing and the callbacks read
// them later, when this function has long returned.
void addSettingsCommands(CLI::App& app, Session& s) {
  static std::string udAction, udDocnr, udKind, udDocKind, udUser;
  auto* ud = app.add_subcommand("userdata", "Copy a user's master-data defaults into a document, or back");
  ud->add_option("ACTION", udAction, "read (user to document) or write (document to user)")
      ->required()
      ->check(CLI::IsMember({"read", "write"}));
  ud->add_option("DOCNR", udDocnr, "Document number")->required();
  ud->add_option("KIND", udKind, "L general, H wood, O wood-aluminium, K plastic, A aluminium")->required();
  ud->add_option("--kind", udDocKind, "Document kind, when the number exists in several kinds");
  ud->add_option("--user", udUser, "User whose settings are read or written (default: the installation's)");
  ud->add_flag("--json", s.opt.json, "What was copied, as JSON");
  ud->footer(
      "read inserts the user's defaults as a new record: a document that already has it is refused.\n"
      "Entry 5 of the plastic and aluminium lists stays behind on either side.\n\n"
      "Example:\n  q6aft userdata write A2400017 H --user ANNA && q6aft doc import samples/swiss_order.json\n"
      "  q6aft userdata read 24000320 H --user ANNA --json");
  ud->callback([&s] { runUserData(s, udAction == "read", udDocnr, udKind, udDocKind, udUser); });

  static std::string suDocnr, suKind;
  auto* su = app.add_subcommand("surcharges",
                                "Carry the surcharge rates into a new calculation record of a document");
  su->add_option("DOCNR", suDocnr, "Document number")->required();
  su->add_option("--kind", suKind, "Document kind, when the number exists in several kinds");
  su->add_flag("--json", s.opt.json, "Output as JSON");
  su->footer(
      "The rates come from ZufKKalk.Dat in area path 3. A document that already has its calculation\n"
      "record is refused.\n\n"
      "Example:\n  q6aft surcharges 24000311");
  su->callback([&s] { runSurcharges(s, suDocnr, suKind); });

  static std::string stAction;
  // One object serves both show and set; runSettings gets a copy, so its moving of the key does
  // not reach the bound options.
  static SettingsArgs st;
  auto* se = app.add_subcommand("settings", "Show or set a user's screen settings");
  se->add_option("ACTION", stAction, "show or set")->required()->check(CLI::IsMember({"show", "set"}));
  se->add_option("USER", st.user, "User name")->required();
  se->add_option("TABLE", st.table, "drucker, kalk, planzeiten, preisermittlung, letzte, uebersicht")
      ->required();
  // Positionals are filled in the order they are added, so the first word after TABLE lands here
  // even for tables without a key; runSettings moves it to the values.
  se->add_option("KEY", st.key, "Key of letzte and uebersicht (at most 4 characters)");
  se->add_option("VALUES", st.values, "Values to set");
  se->add_option("--selector", st.selector, "Selector of uebersicht, -32768 to 32767")->type_name("N");
  se->add_flag("--json", s.opt.json, "Output as JSON");
  se->footer(
      "Example:\n  q6aft settings set ANNA kalk J N J 1 && q6aft settings show ANNA kalk\n"
      "  q6aft settings set ANNA letzte 7 42\n  q6aft settings show ANNA uebersicht 211 --selector 1 --json");
  se->callback([&s] { runSettings(s, stAction == "set", st); });

  static std::string cuAction, cuDocnr, cuKind;
  static bool cuStored = false;
  // Collects every --set of the command line; they are applied in order, so of two for the same
  // number the last one holds.
  static std::vector<std::string> cuSets;
  auto* cu = app.add_subcommand("currency", "Create, show or write the currency record of a document");
  cu->add_option("ACTION", cuAction, "create, show or write")
      ->required()
      ->check(CLI::IsMember({"create", "show", "write"}));
  cu->add_option("DOCNR", cuDocnr, "Document number")->required();
  cu->add_option("--kind", cuKind, "Document kind, when the number exists in several kinds");
  cu->add_flag("--stored", cuStored, "show/write: only a stored record, no default");
  cu->add_option("--set", cuSets, "write: currency N from the currency table, as N=KEY")->type_name("N=KEY");
  cu->add_flag("--json", s.opt.json, "Output as JSON");
  cu->footer(
      "show without a stored record prints the default (the house currency, the customer's as 3);\n"
      "write stores what show prints, changed by --set.\n\n"
      "The Swiss order 24000320 of a demo installation is in samples/.\n\n"
      "Example:\n  q6aft doc import samples/swiss_order.json && q6aft currency show 24000320\n"
      "  q6aft currency write 24000320 --set 2=USD && q6aft currency show 24000320 --stored");
  cu->callback([&s] { runCurrency(s, cuAction, cuDocnr, cuKind, cuStored, cuSets); });
}

}  // namespace q6cli
