// The order management: a page of entries of one kind in the order of one
// of its keys, continued by record position, and a search on number or name.
#include "app.h"
#include "render.h"

#include <cli.h>
#include <documents.h>
#include <omfile.h>

#include <Pevra/B_String.h>

namespace q6web {
namespace {

// Used when the request has no "rows"; the next link leaves "rows" out at this value, so both
// places must use the same constant.
constexpr size_t kPageRows = 50;

const char* const kKinds[] = {"01", "02", "03", "04", "05", "06"};

// Lower case for the search, umlauts included.
std::u16string folded(std::u16string s) {
  // Changes A to Z and the three umlauts only; other accented letters keep their case. Search text
  // and field both pass through here, so they stay comparable.
  for (auto& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    else if (c == u'Ä') c = u'ä';
    else if (c == u'Ö') c = u'ö';
    else if (c == u'Ü') c = u'ü';
  }
  return s;
}

// Returns 0 for a missing "after", which means from the beginning; an explicit 0 is therefore
// refused.
uint32_t positionParam(const httplib::Request& req) {
  std::string after = req.get_param_value("after");
  if (after.empty()) return 0;
  try {
    size_t used = 0;
    unsigned long v = std::stoul(after, &used);
    // stoul stops at the first character that is no digit: "12x" uses 2 of 3 characters and is
    // refused. It also accepts "-1" and wraps it to a huge value, which the upper limit catches.
    // The throw lands in the catch below, so every bad value gets the same 400.
    if (used != after.size() || v == 0 || v > 0xffffffffUL) throw std::out_of_range(after);
    return static_cast<uint32_t>(v);
  } catch (const std::exception&) {
    throw HttpError(400, "'after' must be a record position from a page link");
  }
}

nlohmann::ordered_json listData(const httplib::Request& req, const std::string& kindIn, bool api, TemplateData& htmlRows, std::string& entries) {
  std::string kind = q6cli::checkKind(kindIn);
  std::string by = req.has_param("by") ? req.get_param_value("by") : "number";
  short key = q6cli::parseOmKey(by);
  std::string q = req.get_param_value("q");
  if (q.size() > 50) throw HttpError(400, "the search text is longer than 50 characters");
  // A search by number walks key 0, by name key 2 (German order), from the text on.
  std::u16string qtext = B_String::fromUtf8(q).str();
  // Counts as a number with at least one digit and otherwise only digits and capitals: "A123"
  // searches by number, while "MEIER" and "a123" search by name.
  bool byNumber = !q.empty() && q.find_first_of("0123456789") != std::string::npos &&
                  q.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
  short walkKey = q.empty() ? key : (byNumber ? 0 : 2);

  nlohmann::ordered_json d;
  d["kind"] = kind;
  d["kindTitle"] = q6cli::kindTitle(kind);
  d["by"] = q6cli::omKeys()[static_cast<size_t>(key)].name;
  d["q"] = q;
  d["kinds"] = nlohmann::ordered_json::array();
  for (const char* k : kKinds) d["kinds"].push_back({{"kind", k}, {"title", q6cli::kindTitle(k)}, {"current", kind == k}});
  d["keys"] = nlohmann::ordered_json::array();
  for (size_t k = 0; k < q6cli::omKeys().size(); ++k)
    d["keys"].push_back({{"name", q6cli::omKeys()[k].name}, {"current", static_cast<short>(k) == key}});
  d["columns"] = nlohmann::ordered_json::array();
  for (const auto& c : q6cli::kOmListColumns) d["columns"].push_back({{"title", c.title}, {"right", c.right}});
  // Right-aligned columns are marked by the stylesheet (table.entries.om), by position.
  d["more"] = false;
  d["hasRows"] = false;
  // A kind without a file is an empty list, not an error. The keys set so far are enough for the
  // page, and "after" and "rows" are not looked at.
  if (!q6cli::omFileExists(kind)) return d;

  q6cli::OmFile file(kind);
  size_t rows = kPageRows;
  if (req.has_param("rows")) {
    std::string n = req.get_param_value("rows");
    // The length is checked before stoul, so at most three digits are converted and it cannot
    // overflow. "007" gives 7, while "0" and "201" are refused.
    if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos || std::stoul(n) == 0 ||
        std::stoul(n) > 200)
      throw HttpError(400, "'rows' must be a number from 1 to 200");
    rows = std::stoul(n);
  }
  auto page = file.page(walkKey, positionParam(req), rows, q.empty() ? std::u16string() : qtext);
  std::u16string want = folded(qtext);
  std::vector<q6cli::EntryField> fields;
  // Filled from the first entry shown and used for all later ones, which relies on entryFields
  // giving the fields of one kind in the same order each time.
  std::vector<size_t> at;  // where each column's field stands in `fields`
  size_t shown = 0;
  for (size_t i = 0; i < page.images.size(); ++i) {
    q6cli::entryFields(page.images[i], kind, fields);
    // Returns a reference into `fields`, which the next entry fills again, so copy the text if it
    // must last longer. A name that is not there gives the static empty string.
    auto value = [&](const char* name) -> const std::string& {
      for (const auto& f : fields)
        if (std::string_view(f.name) == name) return f.text;
      static const std::string none;
      return none;
    };
    if (!q.empty()) {
      std::u16string have = folded(B_String::fromUtf8(value(byNumber ? "belegnr" : "adrzeile3")).str());
      // Only the beginning has to match. The walk starts at the search text in key order, so the
      // first entry that does not fit ends the search: for "mei", "Meier" is shown and "Meyer"
      // stops it.
      if (have.rfind(want, 0) != 0) {
        page.more = false;  // past the last match in key order
        break;
      }
    }
    ++shown;
    if (api) {
      // As q6aft list --json writes an entry: every field in its order.
      entries += shown > 1 ? ",\n    {" : "\n    {";
      for (size_t k = 0; k < fields.size(); ++k) {
        if (k) entries += ", ";
        q6cli::appendJsonString(fields[k].name, entries);
        entries += ": ";
        q6cli::appendJsonString(fields[k].text, entries);
      }
      entries += '}';
      continue;
    }
    if (at.empty())
      for (const auto& c : q6cli::kOmListColumns) {
        // A column whose field is not found keeps k at fields.size(), and column() turns that
        // index into an empty text.
        size_t k = 0;
        while (k < fields.size() && std::string_view(fields[k].name) != c.field) ++k;
        at.push_back(k);
      }
    auto column = [&](size_t c) -> const std::string& {
      static const std::string none;
      return at[c] < fields.size() ? fields[at[c]].text : none;
    };
    // The first column links the document; the others are plain texts.
    TemplateData row{TemplateData::type::object}, cells{TemplateData::type::list};
    for (size_t k = 1; k < std::size(q6cli::kOmListColumns); ++k) cells.push_back(TemplateData{column(k)});
    row["docnr"] = TemplateData{column(0)};
    row["link"] = TemplateData{"/doc/" + column(0) + "?kind=" + kind};
    row["cells"] = std::move(cells);
    row["marks"] = TemplateData{value("kennung1") + value("kennung2")};
    htmlRows.push_back(row);
  }
  d["more"] = page.more;
  // The position from which the next page continues; it goes into the link below as "after".
  if (!page.images.empty()) d["last"] = page.last;
  d["hasRows"] = shown > 0;
  // The link repeats all that shaped this page, such as /list/02?by=number&after=120&rows=20,
  // because the server keeps no state between pages. "rows" and "q" appear only where they differ
  // from the default.
  if (page.more)
    d["nextLink"] = "/list/" + kind + "?by=" + d["by"].get<std::string>() + "&after=" + std::to_string(d["last"].get<uint32_t>()) +
                    (rows == kPageRows ? "" : "&rows=" + std::to_string(rows)) +
                    (q.empty() ? "" : "&q=" + httplib::detail::encode_query_param(q));
  return d;
}

}  // namespace

void addListPages(App& app) {
  app.page(R"(/list/([^/]+))", [](Context& c) {
    TemplateData rows{TemplateData::type::list};
    std::string entries;
    nlohmann::ordered_json d = listData(c.req, c.req.matches[1], c.api, rows, entries);
    std::string title = d["kindTitle"].get<std::string>() + " by " + d["by"].get<std::string>();
    if (c.api) {
      // These keys only serve the page's navigation and table head.
      d.erase("columns");
      d.erase("kinds");
      d.erase("keys");
      d.erase("hasRows");
      // The page's entries as written while read, beside the rest.
      std::string text = d.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      // The dumped object is opened again at its end: the brace and the white space before it go,
      // then "entries" is added and the brace put back. The comma is valid because the object
      // still has members such as "kind". This spares building every entry as JSON values first.
      text.pop_back();  // the closing brace
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      text += ",\n  \"entries\": [" + entries + (entries.empty() ? "" : "\n  ") + "]\n}\n";
      c.res.set_content(text, "application/json; charset=utf-8");
      return;
    }
    TemplateData data = templateData(d);
    data["rows"] = std::move(rows);
    c.html(renderPage("list", title, std::move(data), c.page()));
  });
}

}  // namespace q6web
