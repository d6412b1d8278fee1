// Pages from the embedded templates. Every value is escaped by the template
// engine; only the page body, itself rendered from a template, is put into
// the layout unescaped.
#pragma once

#include <kainjow/mustache.hpp>
#include <nlohmann/json.hpp>

#include <string>

namespace q6web {

// Renders templates/<name>.mustache with `data`.
std::string renderTemplate(const std::string& name, const nlohmann::ordered_json& data);
// The body template inside the layout, with the page's title and the
// session's user, role and CSRF token (data "page").
std::string renderPage(const std::string& name, const std::string& title, const nlohmann::ordered_json& data,
                       const nlohmann::ordered_json& page);
// The same with data already in the template engine's form, for pages of
// many rows (no JSON in between).
using TemplateData = kainjow::mustache::data;
TemplateData templateData(const nlohmann::ordered_json& j);
std::string renderPage(const std::string& name, const std::string& title, TemplateData data,
                       const nlohmann::ordered_json& page);

}  // namespace q6web
