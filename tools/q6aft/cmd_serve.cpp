// serve: the web view of the installation (web/), and its users.
#include "cli.h"

#include <Q6Host/installation.h>
#include <q6web/serve.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace q6cli {
namespace {

// Shared by SIGINT and SIGTERM; the --for timer ends the server through the same stop call.
void onSignal(int) { q6web::stop(); }

// Splits at the last colon so that an IPv6 address keeps its own: "[::1]:8080" gives "[::1]" and
// "8080", and the brackets are then dropped. Port 0 is allowed and asks for a free port.
std::pair<std::string, int> parseListen(const std::string& listen) {
  size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == listen.size())
    throw UserError("--listen takes ADDR:PORT, e.g. 127.0.0.1:8080", 2);
  std::string addr = listen.substr(0, colon), port = listen.substr(colon + 1);
  if (addr.front() == '[' && addr.back() == ']') addr = addr.substr(1, addr.size() - 2);
  // The order keeps std::stoi from throwing: only digits, at most five of them, reach it, and
  // 99999 fits an int before the range is tested.
  if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 || std::stoi(port) > 65535)
    throw UserError("--listen: the port must be a number from 0 to 65535", 2);
  return {addr, std::stoi(port)};
}

// One line from standard input, not echoed on a terminal.
std::string readPassword() {
  // With piped input there is neither a prompt nor a change of terminal modes, so the command also
  // works in scripts.
  bool tty = isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    // The prompt goes to standard error and leaves standard output to the result.
    std::cerr << "password: " << std::flush;
    // The old modes are kept to be put back after the read; otherwise the shell would go on
    // without echo.
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // The Enter key was not echoed either, so the line break is supplied here.
    std::cerr << "\n";
  }
  // Input with CRLF line ends would otherwise make the carriage return part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

void addServeCommand(CLI::App& app, Session& s) {
  static std::string listen = "127.0.0.1:8080", cert, key, log, user, role = "view";
  static bool behindTls = false;
  static int workers = 4;
  static double forSeconds = 0;
  auto* c = app.add_subcommand("serve", "Serve the web view of the installation");
  c->add_option("--listen", listen, "Address and port; another address than loopback needs users")
      ->type_name("ADDR:PORT");
  c->add_option("--cert", cert, "TLS certificate (PEM): serve HTTPS")->type_name("FILE");
  c->add_option("--key", key, "TLS private key (PEM)")->type_name("FILE");
  c->add_flag("--behind-tls", behindTls, "A proxy in front ends TLS: cookies are marked Secure");
  c->add_option("--workers", workers, "Processes serving requests side by side (1 to 64)")->type_name("N");
  c->add_option("--for", forSeconds, "Stop after SECONDS (for scripts and checks); else until Ctrl-C")
      ->type_name("SECONDS")
      ->check(CLI::PositiveNumber);
  c->add_option("--access-log", log, "Append the access log to FILE instead of standard error")->type_name("FILE");
  c->footer("Open http://127.0.0.1:8080/ in a browser; Ctrl-C stops the server. Port 0 takes a free port,\n"
            "and the line the server prints names it. Without users only loopback is served (docs/web.md).\n\n"
            "Example:\n  q6aft serve --listen 127.0.0.1:0 --for 1");
  c->callback([&s, c] {
    // CLI11 runs this callback for "serve adduser" as well; without the return that command would
    // also start a server.
    if (c->get_subcommands().size() > 0) return;
    auto [addr, port] = parseListen(listen);
    if (workers < 1 || workers > 64) throw UserError("--workers takes 1 to 64", 2);
    // Each worker opens the installation itself; here it is only checked.
    fs::path home = s.homeDir();
    // Tested apart from loading, so that a wrong directory gets the hint about --home and a
    // damaged host.json the message below.
    if (!fs::exists(home / "host.json"))
      throw UserError("no installation in " + home.string() + " (host.json missing): name one with --home DIR");
    try {
      q6host::loadInstallation(home);
    } catch (const q6host::InstallationError& e) {
      throw UserError("broken installation in " + home.string() + ": " + e.what());
    }
    q6web::ServeOptions o;
    o.home = home;
    o.workers = workers;
    o.address = addr;
    o.port = port;
    o.certificate = cert;
    o.privateKey = key;
    o.behindTls = behindTls;
    o.accessLog = log;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
      // The second callback receives the port really bound, which is the only place to learn it
      // when port 0 was asked for.
      q6web::serve(o, [&s] { s.open(); }, [&](int bound) {
        // The time counts from the moment the server is bound, not from the start of the command.
        // The thread captures nothing, as forSeconds is static.
        if (forSeconds > 0)
          std::thread([] {
            std::this_thread::sleep_for(std::chrono::duration<double>(forSeconds));
            q6web::stop();
          }).detach();
        // An address with a colon gets back the brackets that parseListen removed. std::endl
        // flushes, so a script reading through a pipe sees the port at once.
        std::cout << "serving " << s.homeDir().string() << " on " << (cert.empty() ? "http" : "https") << "://"
                  << (addr.find(':') != std::string::npos ? "[" + addr + "]" : addr) << ":" << bound << "/"
                  << std::endl;
      });
    } catch (const std::runtime_error& e) {
      throw UserError(e.what());
    }
  });

  auto* add = c->add_subcommand("adduser", "Add a user of the web view, or set a user's password and role");
  add->add_option("NAME", user, "User name")->required();
  add->add_option("--role", role, "view (reads) or clerk (may also write)")->check(CLI::IsMember({"view", "clerk"}));
  add->footer("The password is read from standard input (not echoed on a terminal).\n\n"
              "Example:\n  echo 'a long password' | q6aft serve adduser meier --role clerk");
  add->callback([&s] {
    if (user.empty() || user.size() > 64 || user.find_first_of(" \t\r\n:/\\") != std::string::npos)
      throw UserError("a user name is 1 to 64 characters without blanks, ':' or slashes", 2);
    // Comes before addUser, whose arguments name no installation.
    s.open();
    try {
      q6web::addUser(user, readPassword(), q6web::parseRole(role));
    } catch (const std::invalid_argument& e) {
      throw UserError(e.what(), 2);
    }
    std::cout << "user " << user << " (" << role << ") can log in to the web view\n";
  });
}

}  // namespace q6cli
