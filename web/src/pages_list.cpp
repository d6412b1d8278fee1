// The order management: a page of entries of one kind in the order of one
// of its keys, continued by record position, and a search on number or name.
#include "app.h"

#include <cli.h>
#include <documents.h>
#include <omfile.h>

#include <Pevra/B_String.h>

namespace q6web {
namespace {

constexpr size_t kPageRows = 50;

const char* const kKinds[] = {"01", "02", "03", "04", "05", "06"};

// Lower case for the search, umlauts included.
std::u16string folded(std::u16string s) {
  for (auto& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    else if (c == u'Ä') c = u'ä';
    else if (c == u'Ö') c = u'ö';
    else if (c == u'Ü') c = u'ü';
  }
  return s;
}

uint32_t positionParam(const httplib::Request& req) {
  std::string after = req.get_param_value("after");
  if (after.empty()) return 0;
  try {
    size_t used = 0;
    unsigned long v = std::stoul(after, &used);
    if (used != after.size() || v == 0 || v > 0xffffffffUL) throw std::out_of_range(after);
    return static_cast<uint32_t>(v);
  } catch (const std::exception&) {
    throw HttpError(400, "'after' must be a record position from a page link");
  }
}

nlohmann::json listData(const httplib::Request& req, const std::string& kindIn) {
  std::string kind = q6cli::checkKind(kindIn);
  std::string by = req.has_param("by") ? req.get_param_value("by") : "number";
  short key = q6cli::parseOmKey(by);
  std::string q = req.get_param_value("q");
  if (q.size() > 50) throw HttpError(400, "the search text is longer than 50 characters");
  // A search by number walks key 0, by name key 2 (German order), from the text on.
  std::u16string qtext = B_String::fromUtf8(q).str();
  bool byNumber = !q.empty() && q.find_first_of("0123456789") != std::string::npos &&
                  q.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
  short walkKey = q.empty() ? key : (byNumber ? 0 : 2);

  nlohmann::json d;
  d["kind"] = kind;
  d["kindTitle"] = q6cli::kindTitle(kind);
  d["by"] = q6cli::omKeys()[static_cast<size_t>(key)].name;
  d["q"] = q;
  d["kinds"] = nlohmann::json::array();
  for (const char* k : kKinds) d["kinds"].push_back({{"kind", k}, {"title", q6cli::kindTitle(k)}, {"current", kind == k}});
  d["keys"] = nlohmann::json::array();
  for (size_t k = 0; k < q6cli::omKeys().size(); ++k)
    d["keys"].push_back({{"name", q6cli::omKeys()[k].name}, {"current", static_cast<short>(k) == key}});
  d["columns"] = nlohmann::json::array();
  for (const auto& c : q6cli::omListColumns()) d["columns"].push_back({{"title", c.title}, {"right", c.right}});
  d["entries"] = nlohmann::json::array();
  d["rows"] = nlohmann::json::array();
  d["more"] = false;
  d["hasRows"] = false;
  if (!q6cli::omFileExists(kind)) return d;

  q6cli::OmFile file(kind);
  size_t rows = kPageRows;
  if (req.has_param("rows")) {
    std::string n = req.get_param_value("rows");
    if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos || std::stoul(n) == 0 ||
        std::stoul(n) > 200)
      throw HttpError(400, "'rows' must be a number from 1 to 200");
    rows = std::stoul(n);
  }
  auto page = file.page(walkKey, positionParam(req), rows, q.empty() ? std::u16string() : qtext);
  std::u16string want = folded(qtext);
  for (size_t i = 0; i < page.images.size(); ++i) {
    auto entry = q6cli::decodeEntry(page.images[i], kind);
    if (!q.empty()) {
      std::u16string have = folded(B_String::fromUtf8(entry.value(byNumber ? "belegnr" : "adrzeile3", "")).str());
      if (have.rfind(want, 0) != 0) {
        page.more = false;  // past the last match in key order
        break;
      }
    }
    nlohmann::json cells = nlohmann::json::array();
    for (const auto& c : q6cli::omListColumns()) cells.push_back({{"text", entry.value(c.field, "")}, {"right", c.right}});
    cells[0]["link"] = "/doc/" + entry.value("belegnr", "") + "?kind=" + kind;
    d["rows"].push_back({{"docnr", entry.value("belegnr", "")}, {"cells", cells},
                         {"marks", entry.value("kennung1", "") + entry.value("kennung2", "")}});
    d["entries"].push_back(nlohmann::json::parse(entry.dump()));
    d["last"] = page.positions[i];
  }
  d["more"] = page.more;
  d["hasRows"] = !d["rows"].empty();
  if (page.more)
    d["nextLink"] = "/list/" + kind + "?by=" + d["by"].get<std::string>() + "&after=" + std::to_string(d["last"].get<uint32_t>()) +
                    (rows == kPageRows ? "" : "&rows=" + std::to_string(rows)) +
                    (q.empty() ? "" : "&q=" + httplib::detail::encode_query_param(q));
  return d;
}

}  // namespace

void addListPages(App& app) {
  app.page(R"(/list/([^/]+))", [](Context& c) {
    nlohmann::json d = listData(c.req, c.req.matches[1]);
    if (c.api) {
      d.erase("rows");
      d.erase("columns");
      d.erase("kinds");
      d.erase("keys");
      d.erase("hasRows");
    }
    c.reply("list", d["kindTitle"].get<std::string>() + " by " + d["by"].get<std::string>(), d);
  });
}

}  // namespace q6web
