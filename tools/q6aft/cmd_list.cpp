// list: the entries of an order-management file in the order of one of its
// nine keys, walked with get-first / get-next as any host would.
#include "cli.h"
#include "omfile.h"

#include <iostream>

namespace q6cli {
namespace {

void printTable(const std::vector<nlohmann::ordered_json>& rows) {
  std::vector<size_t> width;
  for (const auto& c : omListColumns()) {
    size_t w = displayWidth(c.title);
    for (const auto& r : rows) w = std::max(w, displayWidth(r.value(c.field, "")));
    width.push_back(w);
  }
  auto line = [&](auto cell) {
    std::string out;
    for (size_t i = 0; i < omListColumns().size(); ++i) {
      std::string v = cell(i);
      if (omListColumns()[i].right) v = std::string(width[i] - std::min(width[i], displayWidth(v)), ' ') + v;
      out += (i + 1 < omListColumns().size()) ? padRight(v, width[i]) + "  " : v;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    std::cout << out << "\n";
  };
  line([&](size_t i) { return std::string(omListColumns()[i].title); });
  for (const auto& r : rows) line([&](size_t i) { return r.value(omListColumns()[i].field, std::string()); });
}

void runList(Session& s, const std::string& kindIn, const std::string& by) {
  std::string kind = checkKind(kindIn);
  short key = parseOmKey(by);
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
    j["by"] = omKeys()[static_cast<size_t>(key)].name;
    j["entries"] = rows;
    std::cout << j.dump(2) << "\n";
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
      "Example:\n  q6aft list 02 --by name\n  q6aft list 05 --json");
  c->callback([&s] { runList(s, kind, by); });
}

}  // namespace q6cli
