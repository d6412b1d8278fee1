// Logging in and out. Failed logins are limited per address; the password
// never reaches a log.
#include "app.h"
#include "render.h"

namespace q6web {
namespace {

// Only a path of this site may follow a login.
std::string safeNext(const std::string& next) {
  // Browsers read "//name" and "/\name" as another host, and a line break would end the redirect
  // header early. So "/list/02" passes, while "//name" and an empty value become "/".
  if (next.size() > 1 && next[0] == '/' && next[1] != '/' && next[1] != '\\' &&
      next.find_first_of("\r\n") == std::string::npos)
    return next;
  return "/";
}

void loginForm(httplib::Response& res, const std::string& next, const std::string& error, int status) {
  nlohmann::json d{{"next", safeNext(next)}, {"error", error}};
  res.status = status;
  res.set_content(renderPage("login", "Log in", d, nlohmann::json::object()), "text/html; charset=utf-8");
}

}  // namespace

void addLoginPages(App& app) {
  auto& server = app.server();
  server.Get("/login", [](const httplib::Request& req, httplib::Response& res) {
    loginForm(res, req.get_param_value("next"), "", 200);
  });
  server.Post("/login", [&app](const httplib::Request& req, httplib::Response& res) {
    std::string next = req.get_param_value("next");
    // Asked before the password is checked, so during the block even the right password is refused
    // with 429.
    if (app.state().loginBlocked(req.remote_addr))
      return loginForm(res, next, "too many failed logins from your address: wait a few minutes", 429);
    std::optional<Role> role;
    {
      role = checkPassword(app.options().home, req.get_param_value("user"), req.get_param_value("password"));
    }
    if (!role) {
      app.state().loginFailed(req.remote_addr);
      // One message for both cases, so the answer does not tell whether the user name exists.
      return loginForm(res, next, "wrong user name or password", 401);
    }
    app.state().loginSucceeded(req.remote_addr);
    std::string token = app.state().openSession(req.get_param_value("user"), *role);
    res.set_header("Set-Cookie", app.cookieFor(token));
    // The value comes back from the browser's form, so it is checked again although loginForm
    // already did so.
    res.set_redirect(safeNext(next), 303);
  });
  app.action("/logout", [&app](Context& c) {
    app.state().closeSession(c.token);
    // Max-Age=0 makes the browser drop the cookie. Name and path must equal those of
    // App::cookieFor, or the browser would keep the old one.
    c.res.set_header("Set-Cookie", "q6session=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
    if (c.api) return c.json({{"loggedOut", true}});
    c.res.set_redirect("/login", 303);
  });
}

}  // namespace q6web
