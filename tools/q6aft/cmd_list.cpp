// list: the entries of an order-management file in the order of one of its
// nine keys, walked with get-first / get-next as any host would.
#include "cli.h"
#include "omfile.h"

#include <iostream>

namespace q6cli {
namespace {

struct KeyName {
  const char* name;
  const char* field;
};
// Key numbers 0..8 of the order-management files, by the names users type.
constexpr KeyName kKeys[9] = {
    {"number", "belegnr"},   {"customer", "adrkenn1"}, {"name", "adrzeile3"},
    {"date", "kopfdatum3"},  {"status", "belegstatus"}, {"mark1", "kennung1"},
    {"mark2", "kennung2"},   {"name2", "adr2zeile3"},   {"week", "terminwoche1"},
};

short parseKey(const std::string& by) {
  if (by.size() == 1 && by[0] >= '0' && by[0] <= '8') return static_cast<short>(by[0] - '0');
  for (short k = 0; k < 9; ++k)
    if (by == kKeys[k].name || by == kKeys[k].field) return k;
  std::string names;
  for (const auto& k : kKeys) names += std::string(names.empty() ? "" : ", ") + k.name;
  throw UserError("unknown key '" + by + "': use 0 to 8 or one of " + names, 2);
}

// Columns of the table, by field name of the head.
struct Column {
  const char* title;
  const char* field;
  bool right = false;
};
constexpr Column kColumns[] = {
    {"Beleg", "belegnr"},       {"Kunde", "adrkenn1"},           {"Name", "adrzeile3"},
    {"Ort", "adrzeile5"},       {"Liefertermin", "termindatum1"}, {"Woche", "terminwoche1"},
    {"Bearbeiter", "bearbeitername"}, {"Erfasst", "kopfdatum1"}, {"Geändert", "kopfdatum2"},
    {"St", "belegstatus"},        {"Betrag", "wert1", true},       {"Netto", "wert2", true},
};

void printTable(const std::vector<nlohmann::ordered_json>& rows) {
  std::vector<size_t> width;
  for (const auto& c : kColumns) {
    size_t w = displayWidth(c.title);
    for (const auto& r : rows) w = std::max(w, displayWidth(shownText(r.value(c.field, ""))));
    width.push_back(w);
  }
  auto line = [&](auto cell) {
    std::string out;
    for (size_t i = 0; i < std::size(kColumns); ++i) {
      std::string v = cell(i);
      if (kColumns[i].right) v = std::string(width[i] - std::min(width[i], displayWidth(v)), ' ') + v;
      out += (i + 1 < std::size(kColumns)) ? padRight(v, width[i]) + "  " : v;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    std::cout << out << "\n";
  };
  line([&](size_t i) { return std::string(kColumns[i].title); });
  for (const auto& r : rows) line([&](size_t i) { return shownText(r.value(kColumns[i].field, std::string())); });
}

void runList(Session& s, const std::string& kindIn, const std::string& by) {
  std::string kind = checkKind(kindIn);
  short key = parseKey(by);
  s.open();
  std::vector<nlohmann::ordered_json> rows;
  if (omFileExists(kind)) {
    OmFile file(kind);
    file.walk(key, [&](const std::vector<uint8_t>& image) { rows.push_back(decodeEntry(image, kind)); });
  }
  if (s.opt.json) {
    nlohmann::ordered_json j;
    j["kind"] = kind;
    j["key"] = key;
    j["by"] = kKeys[key].name;
    j["entries"] = rows;
    printOrderedJson(j);
    return;
  }
  if (rows.empty()) {
    std::cout << "no entries in the order management of kind " << kind << "\n";
    return;
  }
  printTable(rows);
}

}  // namespace

void addListCommand(CLI::App& app, Session& s) {
  static std::string kind, by = "number";
  auto* c = app.add_subcommand("list", "List the entries of an order-management file");
  c->add_option("KIND", kind, "Document kind 01 to 06 (02 orders, 05 invoices)")->required();
  c->add_option("--by", by,
                "Order by key 0..8: number, customer, name, date, status, mark1, mark2, name2, week")
      ->type_name("KEY");
  c->add_flag("--json", s.opt.json, "Output as JSON, every head field by name");
  c->footer(
      "Names sort in German order: umlauts with their base letters, case ignored.\n\n"
      "Example:\n  q6aft capture --all 02 && q6aft list 02 --by name\n  q6aft list 05 --json");
  c->callback([&s] { runList(s, kind, by); });
}

}  // namespace q6cli
