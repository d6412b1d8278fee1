// A document: its records as doc show gives them, grouped for reading.
#include "app.h"

#include <cli.h>
#include <area_outline.h>
#include <documents.h>

namespace q6web {
namespace {

// Several rows may share a title; their records then land in one group. The first row whose prefix
// fits decides.
struct Group {
  const char* title;
  const char* prefix;  // record tags that begin with it
};
// In the order the page shows them; the rest comes last as "Other records".
constexpr Group kGroups[] = {
    {"Head", "ADRESSE"}, {"Head", "VERTRETER"}, {"Head", "BEARBEITER"}, {"Head", "FIBU"},
    {"Positions", "PD"}, {"Delivery dates", "TERMINE"}, {"Currency", "WAEHRUNG"}, {"BI counters", "BI"},
    {"Calculation", "KALKULATION"}, {"Calculation", "ABSCHLAG"}, {"Calculation", "GRUND"},
    {"Shaped elements", "FORM"},
};


// A shaped element: its area and the picture of how it was found, or why
// its outline could not be read.
nlohmann::json shape(const nlohmann::ordered_json& fields, const std::string& tag) {
  // The field holds JSON as a string inside the record, so it needs its own parse. A missing field
  // gives an empty text, which does not parse and ends as a shapeError too.
  std::string text = fields.value("umriss", "");
  nlohmann::json outline = nlohmann::json::parse(text, nullptr, false);
  if (outline.is_discarded()) return {{"shapeError", "the outline of " + tag + " is not valid JSON"}};
  try {
    auto a = q6cli::shapedArea(outline, tag, tag);
    char value[64];
    // Two decimals as text, so 2.5 is shown as 2.50.
    std::snprintf(value, sizeof value, "%.2f", static_cast<double>(a.area));
    return {{"name", a.name}, {"area", value}, {"warnings", a.warnings},
            {"svg", q6cli::pictureSvg(a.picture, a.name, a.area)}};
  } catch (const q6cli::UserError& e) {
    // Only a UserError is kept to this one record, so the rest of the document still shows; other
    // exceptions leave the handler and become an error page in App::run.
    return {{"shapeError", e.what()}};
  }
}

// Compares the beginning of the tag only: "FORM1" falls under "FORM" and so under "Shaped
// elements".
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
    // The API gets the document as exported, before grouping and before blank fields are dropped.
    if (c.api) return c.json(doc);

    nlohmann::json groups = nlohmann::json::array();
    // Finds the group by title or appends it. The reference points into the array and a later
    // append may move its elements, so use it at once and do not keep it.
    auto groupIndex = [&](const std::string& title) -> nlohmann::json& {
      for (auto& g : groups)
        if (g["title"] == title) return g;
      groups.push_back({{"title", title}, {"records", nlohmann::json::array()}});
      return groups.back();
    };
    std::vector<std::string> order;
    // Creating the groups up front fixes their order by the table, whatever the order of the
    // records. "Other records" is created on first need and therefore stands last.
    for (const auto& g : kGroups) groupIndex(g.title);
    for (const auto& r : doc["records"]) {
      std::string tag = r.value("tag", std::string());
      nlohmann::json fields = nlohmann::json::array();
      for (const auto& [name, value] : r["fields"].items()) {
        std::string text = q6cli::fieldText(value);
        // Skips fields of nothing but blanks and NUL characters. The explicit length 2 keeps the
        // NUL in the set; without it the literal would end before it.
        if (text.find_first_not_of(std::string(" \0", 2)) == std::string::npos) continue;
        fields.push_back({{"name", name}, {"value", text}});
      }
      nlohmann::json rec{{"tag", tag}, {"type", r.value("type", "")}, {"fields", fields}};
      if (tag.rfind("FORM", 0) == 0) {
        rec["shape"] = shape(r["fields"], tag);
        // The drawn shape or its error takes the place of the raw fields.
        rec["fields"] = nlohmann::json::array();
      }
      groupIndex(groupOf(tag))["records"].push_back(rec);
    }
    nlohmann::json shown = nlohmann::json::array();
    // Groups created up front that received no record are left out.
    for (auto& g : groups)
      if (!g["records"].empty()) shown.push_back(g);
    nlohmann::json d{{"docnr", docnr}, {"kind", kind}, {"kindTitle", q6cli::kindTitle(kind)}, {"groups", shown}, {"isQuotation", kind == "01"}, {"isOrder", kind == "02"}};
    c.reply("document", q6cli::kindTitle(kind) + " " + docnr, d);
  });
}

}  // namespace q6web
