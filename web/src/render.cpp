/*
 * Turns JSON data into HTML with mustache templates built into the program. A page takes two
 * passes: first the named template, then the layout with that result as its body. The page's
 * session values reach the first under "page" and the layout at its top level. Parsed templates
 * stay in one cache for the life of the process, and one mutex covers looking up, parsing and
 * rendering, so pages are rendered one after the other in each process.
 */
#include "render.h"

#include "embedded.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace q6web {
namespace mu = kainjow::mustache;

// The view points into the embedded data itself. An unknown name throws out_of_range, which the
// assets route turns into a 404.
std::string_view embedded(std::string_view name) {
  for (const auto& f : embeddedFiles())
    if (f.name == name) return f.content;
  throw std::out_of_range("no embedded file " + std::string(name));
}

namespace {

mu::data toData(const nlohmann::ordered_json& j) {
  using T = nlohmann::ordered_json::value_t;
  switch (j.type()) {
    case T::object: {
      mu::data d{mu::data::type::object};
      for (const auto& [k, v] : j.items()) d[k] = toData(v);
      return d;
    }
    case T::array: {
      mu::data d{mu::data::type::list};
      for (const auto& v : j) d.push_back(toData(v));
      return d;
    }
    case T::string: return mu::data{j.get<std::string>()};
    case T::boolean: return j.get<bool>() ? mu::data{mu::data::type::bool_true} : mu::data{mu::data::type::bool_false};
    // Null becomes false, so a section on it is skipped.
    case T::null: return mu::data{mu::data::type::bool_false};
    // Numbers become their JSON text, as 202 becomes "202"; the engine's data has no number type.
    default: return mu::data{j.dump()};
  }
}

// Templates are parsed once; a parsed template renders one page at a time.
std::mutex& renderLock() {
  static std::mutex m;
  return m;
}

std::string render(const std::string& name, const mu::data& data) {
  static std::map<std::string, std::unique_ptr<mu::mustache>> cache;
  std::lock_guard l(renderLock());
  // The first use inserts an empty pointer. If the name is unknown, embedded() throws and the
  // pointer stays empty, so the next call tries again.
  auto& t = cache[name];
  if (!t) {
    t = std::make_unique<mu::mustache>(std::string(embedded(name + ".mustache")));
    if (!t->is_valid()) throw std::runtime_error("template " + name + ": " + t->error_message());
  }
  std::string out = t->render(data);
  if (!t->is_valid()) throw std::runtime_error("template " + name + ": " + t->error_message());
  return out;
}

}  // namespace

TemplateData templateData(const nlohmann::ordered_json& j) { return toData(j); }

std::string renderTemplate(const std::string& name, const nlohmann::ordered_json& data) {
  return render(name, toData(data));
}

std::string renderPage(const std::string& name, const std::string& title, TemplateData data,
                       const nlohmann::ordered_json& page) {
  data["page"] = toData(page);
  mu::data layout = toData(page);
  layout["title"] = mu::data{title};
  // The body is finished, and the lock released, before the layout takes the lock again. The mutex
  // is not recursive, so one render must not run inside another.
  layout["body"] = mu::data{render(name, data)};
  return render("layout", layout);
}

std::string renderPage(const std::string& name, const std::string& title, const nlohmann::ordered_json& data,
                       const nlohmann::ordered_json& page) {
  return renderPage(name, title, toData(data), page);
}

}  // namespace q6web
