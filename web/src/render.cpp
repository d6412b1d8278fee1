#include "render.h"

#include "embedded.h"

#include <kainjow/mustache.hpp>

#include <stdexcept>

namespace q6web {
namespace mu = kainjow::mustache;

std::string_view embedded(std::string_view name) {
  for (const auto& f : embeddedFiles())
    if (f.name == name) return f.content;
  throw std::out_of_range("no embedded file " + std::string(name));
}

namespace {

mu::data toData(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      mu::data d{mu::data::type::object};
      for (const auto& [k, v] : j.items()) d.set(k, toData(v));
      return d;
    }
    case nlohmann::json::value_t::array: {
      mu::data d{mu::data::type::list};
      for (const auto& v : j) d.push_back(toData(v));
      return d;
    }
    case nlohmann::json::value_t::string: return mu::data{j.get<std::string>()};
    case nlohmann::json::value_t::boolean: return j.get<bool>() ? mu::data{mu::data::type::bool_true}
                                                                : mu::data{mu::data::type::bool_false};
    case nlohmann::json::value_t::null: return mu::data{mu::data::type::bool_false};
    default: return mu::data{j.dump()};
  }
}

}  // namespace

std::string renderTemplate(const std::string& name, const nlohmann::json& data) {
  mu::mustache tmpl{std::string(embedded(name + ".mustache"))};
  if (!tmpl.is_valid()) throw std::runtime_error("template " + name + ": " + tmpl.error_message());
  std::string out = tmpl.render(toData(data));
  if (!tmpl.is_valid()) throw std::runtime_error("template " + name + ": " + tmpl.error_message());
  return out;
}

std::string renderPage(const std::string& name, const std::string& title, const nlohmann::json& data,
                       const nlohmann::json& page) {
  nlohmann::json d = data;
  d["page"] = page;
  nlohmann::json layout = page;
  layout["title"] = title;
  layout["body"] = renderTemplate(name, d);
  return renderTemplate("layout", layout);
}

}  // namespace q6web
