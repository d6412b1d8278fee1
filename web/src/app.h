// The web view's routes and what every request goes through: the session
// and its role, the CSRF token of writing forms, the one lock around the
// module, and a port that records the module's messages for the page.
#pragma once

#include "auth.h"
#include "web_state.h"

#include <Q6Host/message_port.h>
#include <q6web/serve.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace q6web {

// What a handler knows of its request.
struct Context {
  const httplib::Request& req;
  httplib::Response& res;
  Session session;
  std::string token;
  bool api = false;
  // The module's messages and questions while the handler ran (questions are
  // answered no: a lock held elsewhere is then offered as "Try again").
  std::shared_ptr<q6host::RecordingPort> port;

  // Page data every template gets: user, role, csrf, whether it may write.
  nlohmann::json page() const;
  // Texts the module showed, one per line of each message.
  nlohmann::json messages() const;
  void html(const std::string& body, int status = 200);
  void json(const nlohmann::ordered_json& body, int status = 200);
  // The page or its JSON, as the path asks.
  void reply(const std::string& tmpl, const std::string& title, const nlohmann::ordered_json& data, int status = 200);
};

using Handler = std::function<void(Context&)>;

// A page refused for a reason the user can act on (HTTP status and text).
struct HttpError : std::runtime_error {
  HttpError(int s, const std::string& what) : std::runtime_error(what), status(s) {}
  int status;
};

class App {
 public:
  App(httplib::Server& server, const ServeOptions& options, WebState& state, bool usersRequired);
  // GET for the page and for /api + path, with the same handler.
  void page(const std::string& path, Handler h);
  // POST; needs a session of `role` and its CSRF token. The API form takes
  // the token in the X-CSRF-Token header.
  void action(const std::string& path, Handler h);

  httplib::Server& server() { return server_; }
  WebState& state() { return state_; }
  const ServeOptions& options() const { return options_; }
  bool usersRequired() const { return usersRequired_; }
  std::string cookieFor(const std::string& token) const;

 private:
  void run(const httplib::Request& req, httplib::Response& res, const Handler& h, bool api, bool write);
  httplib::Server& server_;
  ServeOptions options_;
  WebState& state_;
  bool usersRequired_;
};

// The one lock around the module, the host and the record manager.
std::mutex& moduleLock();

void addLoginPages(App& app);
void addListPages(App& app);
void addDocumentPages(App& app);
class Jobs;
void addActionPages(App& app, Jobs& jobs);
void addDeliveryPages(App& app);
void addCapacityPages(App& app);

}  // namespace q6web
