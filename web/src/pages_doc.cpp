// A document: its records as doc show gives them, grouped for reading.
#include "app.h"

#include <cli.h>
#include <documents.h>

namespace q6web {
namespace {

struct Group {
  const char* title;
  const char* prefix;  // record tags that begin with it
};
// In the order the page shows them; the rest comes last as "Other records".
constexpr Group kGroups[] = {
    {"Head", "ADRESSE"}, {"Head", "VERTRETER"}, {"Head", "BEARBEITER"}, {"Head", "FIBU"},
    {"Positions", "PD"}, {"Delivery dates", "TERMINE"}, {"Currency", "WAEHRUNG"}, {"BI counters", "BI"},
    {"Calculation", "KALKULATION"}, {"Calculation", "ABSCHLAG"}, {"Calculation", "GRUND"},
};

std::string fieldText(const nlohmann::ordered_json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (!v.is_number()) return v.dump();
  double d = v.get<double>();
  if (d == 0) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.12g", d);
  return buf;
}

std::string groupOf(const std::string& tag) {
  for (const auto& g : kGroups)
    if (tag.rfind(g.prefix, 0) == 0) return g.title;
  return "Other records";
}

}  // namespace

void addDocumentPages(App& app) {
  app.page(R"(/doc/([^/]+))", [](Context& c) {
    std::string docnr = q6cli::checkDocNr(c.req.matches[1]);
    std::string kindIn = c.req.get_param_value("kind");
    std::string kind = q6cli::documentKind(docnr, kindIn.empty() ? "" : q6cli::checkKind(kindIn));
    auto doc = q6cli::exportedDocument(docnr, kind);
    if (c.api) return c.json(doc);

    nlohmann::json groups = nlohmann::json::array();
    auto groupIndex = [&](const std::string& title) -> nlohmann::json& {
      for (auto& g : groups)
        if (g["title"] == title) return g;
      groups.push_back({{"title", title}, {"records", nlohmann::json::array()}});
      return groups.back();
    };
    std::vector<std::string> order;
    for (const auto& g : kGroups) groupIndex(g.title);
    for (const auto& r : doc["records"]) {
      std::string tag = r.value("tag", std::string());
      nlohmann::json fields = nlohmann::json::array();
      for (const auto& [name, value] : r["fields"].items()) {
        std::string text = fieldText(value);
        if (text.find_first_not_of(std::string(" \0", 2)) == std::string::npos) continue;
        fields.push_back({{"name", name}, {"value", text}});
      }
      groupIndex(groupOf(tag))["records"].push_back({{"tag", tag}, {"type", r.value("type", "")}, {"fields", fields}});
    }
    nlohmann::json shown = nlohmann::json::array();
    for (auto& g : groups)
      if (!g["records"].empty()) shown.push_back(g);
    nlohmann::json d{{"docnr", docnr}, {"kind", kind}, {"kindTitle", q6cli::kindTitle(kind)}, {"groups", shown}, {"isQuotation", kind == "01"}, {"isOrder", kind == "02"}};
    c.reply("document", q6cli::kindTitle(kind) + " " + docnr, d);
  });
}

}  // namespace q6web
