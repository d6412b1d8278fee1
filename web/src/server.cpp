/*
 * Runs the web view as one parent process with forked workers. serve() prepares the routes,
 * headers, log and bound socket before the fork, so the workers inherit them; each worker then
 * opens the installation for itself and accepts connections, while the parent waits and replaces
 * workers that end. Routes added with App::page and App::action pass through App::run, which
 * settles session, role and CSRF token, then calls the handler under the module lock and turns
 * exceptions into answers. Routes set on the server directly, such as login and assets, do without
 * these steps.
 */
#include "app.h"
#include "embedded.h"
#include "jobs.h"
#include "render.h"

#include <cli.h>

#include <Pevra/B_String.h>
#include <Q6Host/installation.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <csignal>
#include <iostream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/socket.h>

namespace q6web {
namespace fs = std::filesystem;
namespace {

constexpr const char* kCookie = "q6session";
// Inline scripts and styles do not run under this policy, so templates must load both from this
// server. Images may also be data: URLs.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// Set in the child after the fork; in the parent it stays null, which stop() relies on.
std::atomic<httplib::Server*> running{nullptr};  // in a worker
volatile std::sig_atomic_t stopping = 0;
// The workers of this process, for stop() to end them (kill is safe in a
// signal handler).
constexpr int kMaxWorkers = 64;
// 0 marks a free slot. The array is written by the parent's loop and read by stop(), which may
// interrupt it, hence the atomics.
std::atomic<pid_t> workerPids[kMaxWorkers];

std::string utf8(const std::u16string& s) { return B_String(s).utf8(); }

// Returns the first cookie of that name, or an empty string. "a=1; q6session=xy" is cut at the
// semicolon, the blank before the second part is dropped, and "xy" comes back. Comparing with the
// "=" included keeps a longer name from matching.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
  std::string all = req.get_header_value("Cookie");
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    std::string part = all.substr(at, end - at);
    size_t b = part.find_first_not_of(' ');
    if (b != std::string::npos) part = part.substr(b);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

const char* contentType(std::string_view name) {
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

bool loopback(const std::string& address) {
  return address == "127.0.0.1" || address == "::1" || address == "localhost" || address.rfind("127.", 0) == 0;
}

}  // namespace

// One lock in each process: after the fork every worker has its own, so handlers exclude each
// other within a worker but not between workers.
std::mutex& moduleLock() {
  static std::mutex m;
  return m;
}

nlohmann::json Context::page() const {
  return {{"user", session.user},
          {"role", roleName(session.role)},
          {"clerk", session.role == Role::Clerk},
          {"csrf", session.csrf},
          {"loggedIn", !session.user.empty()}};
}

nlohmann::json Context::messages() const {
  nlohmann::json out = nlohmann::json::array();
  // The port is set just before the handler runs, so a request refused earlier has no messages.
  if (!port) return out;
  for (const auto& a : port->alerts()) {
    std::string text;
    // Joins the lines of one alert with single blanks after cutting trailing ones and skipping
    // empty lines: "Save  ", "" and "now? " give "Save now?".
    for (const auto& l : a.lines) {
      std::string line = utf8(l);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.empty()) continue;
      text += (text.empty() ? "" : " ") + line;
    }
    if (!text.empty()) out.push_back({{"text", text}, {"question", a.question()}});
  }
  return out;
}

void Context::html(const std::string& body, int status) {
  res.status = status;
  res.set_content(body, "text/html; charset=utf-8");
}

void Context::json(const nlohmann::ordered_json& body, int status) {
  res.status = status;
  res.set_content(body.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n",
                  "application/json; charset=utf-8");
}

// One handler serves both forms: an API request gets `data` as it is, and a page request gets it
// through the template. What a handler puts into `data` is thus visible to API clients.
void Context::reply(const std::string& tmpl, const std::string& title, const nlohmann::ordered_json& data, int status) {
  if (api) return json(data, status);
  html(renderPage(tmpl, title, data, page()), status);
}

App::App(httplib::Server& server, const ServeOptions& options, WebState& state, bool usersRequired)
    : server_(server), options_(options), state_(state), usersRequired_(usersRequired) {}

std::string App::cookieFor(const std::string& token) const {
  // A browser does not send a Secure cookie back over plain HTTP, so the mark is set only with a
  // certificate of our own or TLS in front.
  bool secure = options_.behindTls || !options_.certificate.empty();
  return std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict" + (secure ? "; Secure" : "") +
         "; Max-Age=" + std::to_string(options_.sessionMinutes * 60);
}

// The same handler serves the path and its twin under /api and tells them apart by c.api. The path
// is a regular expression, with its groups in req.matches. The routes keep `this`, so the App must
// live as long as the server answers requests.
void App::page(const std::string& path, Handler h) {
  server_.Get(path, [this, h](const httplib::Request& req, httplib::Response& res) { run(req, res, h, false, false); });
  server_.Get("/api" + path,
              [this, h](const httplib::Request& req, httplib::Response& res) { run(req, res, h, true, false); });
}

void App::action(const std::string& path, Handler h) {
  server_.Post(path, [this, h](const httplib::Request& req, httplib::Response& res) { run(req, res, h, false, true); });
  server_.Post("/api" + path,
               [this, h](const httplib::Request& req, httplib::Response& res) { run(req, res, h, true, true); });
}

void App::run(const httplib::Request& req, httplib::Response& res, const Handler& h, bool api, bool write) {
  Context c{req, res, {}, cookieValue(req, kCookie), api, nullptr};
  if (!usersRequired_) {
    // Without users the view serves only loopback; the local user may write.
    if (auto s = state_.findAnonymous(c.token)) {
      c.session = *s;
    } else {
      // A missing or unknown cookie gets the anonymous token. Setting the cookie lets the next
      // post find the same session, and with it the CSRF token that its form carries.
      c.token = state_.anonymousToken();
      c.session = *state_.findAnonymous(c.token);
      res.set_header("Set-Cookie", cookieFor(c.token));
    }
  } else if (auto s = state_.findSession(c.token)) {
    c.session = *s;
  } else {
    // An API client gets a plain 401, since a redirect to an HTML form would not help it. A
    // browser is sent to the login with the path it asked for; the query is not carried along.
    if (api) return c.json({{"error", "log in first"}}, 401);
    res.set_redirect("/login?next=" + httplib::detail::encode_query_param(req.path));
    return;
  }
  if (write) {
    // The role is checked before the token, so a user with the view role learns the true reason
    // even with a valid form.
    if (c.session.role != Role::Clerk)
      return c.reply("message", "Not allowed", {{"error", "your role (view) may not change anything"}}, 403);
    // Forms carry the token as the field "csrf", API clients as a header. Either must equal the
    // token of this session.
    std::string token = api ? req.get_header_value("X-CSRF-Token") : req.get_param_value("csrf");
    if (!sameToken(token, c.session.csrf))
      return c.reply("message", "Refused", {{"error", "the form is out of date (no valid CSRF token): reload the page"}},
                     403);
  }
  try {
    // The lock is taken before the message port is exchanged, as the handler must not meet another
    // request's port. Destruction runs backwards, so Restore puts the previous port back while the
    // lock is still held, also when the handler throws.
    std::lock_guard lock(moduleLock());
    c.port = std::make_shared<q6host::RecordingPort>();
    auto previous = q6host::setMessagePort(c.port);
    struct Restore {
      std::shared_ptr<q6host::MessagePort> p;
      ~Restore() { q6host::setMessagePort(p); }
    } restore{previous};
    h(c);
  } catch (const HttpError& e) {
    // The port has been put back by now, but c.port still holds the recording, so the messages
    // given before the failure go out with the error.
    c.reply("message", "Error", {{"error", e.what()}, {"messages", c.messages()}}, e.status);
  } catch (const q6cli::UserError& e) {
    // Code 2 is answered as a bad request (400), any other code as a conflict (409).
    c.reply("message", "Refused", {{"error", e.what()}, {"messages", c.messages()}}, e.code == 2 ? 400 : 409);
  } catch (const std::exception& e) {
    c.reply("message", "Error", {{"error", e.what()}, {"messages", c.messages()}}, 500);
  }
}

void serve(const ServeOptions& options, const std::function<void()>& openInstallation,
           const std::function<void(int port)>& ready) {
  // Read once at the start and handed to App: the choice between anonymous use and login holds
  // until the server is started again.
  bool users = haveUsers(options.home);
  // Without users App::run gives every visitor a session without asking for a login, so any
  // address but loopback is refused here.
  if (!loopback(options.address) && !users)
    throw std::runtime_error("serving " + options.address +
                             " needs users first: add one with 'q6aft serve adduser NAME --role clerk'");
  std::unique_ptr<httplib::Server> server;
  if (!options.certificate.empty() || !options.privateKey.empty()) {
    if (options.certificate.empty() || options.privateKey.empty())
      throw std::runtime_error("HTTPS needs both --cert and --key");
    auto tls = std::make_unique<httplib::SSLServer>(options.certificate.c_str(), options.privateKey.c_str());
    // The constructor does not throw on a bad certificate or key; is_valid() is the only sign of
    // it.
    if (!tls->is_valid()) throw std::runtime_error("cannot use the certificate " + options.certificate.string());
    server = std::move(tls);
  } else {
    server = std::make_unique<httplib::Server>();
  }
  WebState state(options.home, options.sessionMinutes);
  App app(*server, options, state, users);
  server->set_payload_max_length(options.maxRequestBytes);
  server->set_read_timeout(options.requestSeconds, 0);
  server->set_write_timeout(options.requestSeconds, 0);
  server->set_keep_alive_timeout(5);
  server->set_keep_alive_max_count(100);
  // A kept-alive connection holds a thread while it waits: enough threads
  // for many clients at once; the module's work runs one at a time in each
  // worker process.
  server->new_task_queue = [] { return new httplib::ThreadPool(32); };

  std::ofstream logFile;
  if (!options.accessLog.empty()) logFile.open(options.accessLog, std::ios::app);
  std::ostream& log = options.accessLog.empty() ? std::cerr : logFile;
  std::mutex logLock;
  server->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy", kPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "same-origin");
    res.set_header("X-Frame-Options", "DENY");
    // Keeps a value the handler has set, as the assets do with an hour; everything else must not
    // be stored, since pages hold session data.
    if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
  });
  // One line a request; neither a body nor a cookie is ever logged.
  server->set_logger([&](const httplib::Request& req, const httplib::Response& res) {
    char when[32];
    std::time_t t = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    std::lock_guard l(logLock);
    log << req.remote_addr << " " << when << " " << req.method << " " << req.path << " " << res.status << " "
        << res.body.size() << std::endl;
  });
  server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("internal error\n", "text/plain");
  });

  server->Get("/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"status\": \"ok\"}\n", "application/json");
  });
  server->Get(R"(/assets/([A-Za-z0-9_.-]+))", [](const httplib::Request& req, httplib::Response& res) {
    try {
      std::string name = req.matches[1];
      auto content = embedded(name);
      // Templates lie in the same table as the assets, so they are refused here as if they did not
      // exist.
      if (name.ends_with(".mustache")) throw std::out_of_range(name);
      res.set_content(std::string(content), contentType(name));
      res.set_header("Cache-Control", "max-age=3600");
    } catch (const std::out_of_range&) {
      res.status = 404;
    }
  });
  server->Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/list/02"); });
  addLoginPages(app);
  addListPages(app);
  addDocumentPages(app);
  addDeliveryPages(app);
  addCapacityPages(app);
  // The link gives the path of the program now running, so Jobs is handed this same executable.
  Jobs jobs(fs::read_symlink("/proc/self/exe"), options.home);
  addActionPages(app, jobs);

  // The library listens with a backlog of 5: clients connecting at once
  // would wait a second for their connection to be retried. The socket is
  // made to listen again with a full backlog once it is bound.
  int listening = -1;
  // The library calls this while binding, so `listening` is known before the second listen call
  // below.
  server->set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  int port = options.port;
  // With port 0 the system picks a free one, and `port` then holds the real number for ready().
  if (port == 0) {
    port = server->bind_to_any_port(options.address);
    if (port < 0) throw std::runtime_error("cannot listen on " + options.address);
  } else if (!server->bind_to_port(options.address, port)) {
    throw std::runtime_error("cannot listen on " + options.address + ":" + std::to_string(port) +
                             " (in use, or not an address of this machine)");
  }
  if (listening >= 0) ::listen(listening, SOMAXCONN);

  // The workers share the bound socket; the kernel hands each connection
  // to one of them. A worker dies with this process.
  pid_t parent = ::getpid();
  std::vector<pid_t> workers;
  // Returns only in the parent; the child leaves through _exit, so it never runs on into the
  // parent's loop or its destructors.
  auto startWorker = [&] {
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start a worker process");
    if (pid > 0) {
      workers.push_back(pid);
      // Takes the first free slot. A failed exchange writes the found pid into `none`, so it must
      // start at 0 again for each slot.
      for (auto& slot : workerPids) {
        pid_t none = 0;
        if (slot.compare_exchange_strong(none, pid)) break;
      }
      return;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent pid shows this.
    if (::getppid() != parent) ::_exit(0);
    try {
      // Opened after the fork, so each worker has its own installation. An exception here ends
      // this worker with code 1, and the parent counts it among the restarts.
      openInstallation();
      running = server.get();
      server->listen_after_bind();
    } catch (const std::exception& e) {
      std::cerr << "q6aft serve: worker " << ::getpid() << ": " << e.what() << std::endl;
      ::_exit(1);
    }
    ::_exit(0);
  };
  // At least one worker and no more than there are slots: 0 gives 1, and 100 gives 64.
  for (int i = 0; i < std::clamp(options.workers, 1, kMaxWorkers); ++i) startWorker();
  if (ready) ready(port);

  int restarts = 0;
  while (!stopping) {
    int status = 0;
    pid_t gone = ::waitpid(-1, &status, 0);
    if (gone < 0) {
      // A signal has interrupted the wait; going round again tests `stopping`.
      if (errno == EINTR) continue;
      // Other errors, such as having no child left, end the loop.
      break;
    }
    std::erase(workers, gone);
    for (auto& slot : workerPids) {
      // The exchange clears only the slot that holds this pid. `was` is set anew each time because
      // a failed exchange overwrites it.
      pid_t was = gone;
      slot.compare_exchange_strong(was, 0);
    }
    if (stopping) break;
    // A worker that died (not one asked to stop) is replaced, a few times.
    std::cerr << "q6aft serve: worker " << gone << " ended; " << (restarts < 20 ? "starting another" : "giving up")
              << std::endl;
    // Counts over the whole run, not for each worker: 20 ended workers are replaced, and the next
    // one to end leaves the loop, after which the remaining workers are stopped as well.
    if (restarts++ >= 20) break;
    startWorker();
  }
  for (pid_t w : workers) ::kill(w, SIGTERM);
  // Cleared before the workers are reaped: once reaped, a pid may belong to another process, and a
  // late stop() must not signal that.
  for (auto& slot : workerPids) slot = 0;
  // Waits for every remaining worker, so serve() returns only after they have ended; an
  // interrupted wait is repeated.
  for (pid_t w : workers)
    while (::waitpid(w, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Serves both kinds of process. In the parent `running` is null, so the flag and the signals do
// the work: the signal interrupts waitpid and the loop sees the flag. In a worker it ends
// listen_after_bind(), and the process then leaves with code 0.
void stop() {
  stopping = 1;
  if (auto* s = running.load()) s->stop();
  for (auto& slot : workerPids)
    if (pid_t w = slot.load(); w > 0) ::kill(w, SIGTERM);
}

}  // namespace q6web
