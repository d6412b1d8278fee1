// The web view under load, beside the command line on the same data, in one
// run with alternating rounds (median of the rounds):
//  - walking a whole order list page by page (50 and 200 rows a page, following the
//    next links) against `q6aft list 02` of the same rows;
//  - a document page against `q6aft doc show`;
//  - requests per second and the 99th percentile of one request with 1 and
//    16 clients at once, for the first list page, a deep list page and the
//    document page.
// Usage: web_bench [--entries 1000,100000] [--rounds 5] [--requests 400]
#include "bench_installation.h"
#include "line_process.h"
#include "run_tool.h"

#include <Q6Aft/records/order_management.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
// Takes its samples by value, so sorting leaves the caller's vector in round order. Needs at least
// one sample; with an even count it returns the upper of the two middle values, so the third
// smallest of four.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Splits at the commas, so "1000,100000" gives {1000, 100000}. An item that does not start with a
// number, or an empty one between two commas, makes std::stoi throw.
std::vector<int> numbers(const std::string& list) {
  std::vector<int> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
  return out;
}

// Puts the binary and --home ahead of the caller's words, so a call passes just the subcommand,
// such as {"list", "02"}. A failure of the tool shows in the returned exit code, which the caller
// has to check.
ToolResult q6(const fs::path& home, std::vector<std::string> args) {
  args.insert(args.begin(), {Q6AFT_BINARY, "--home", home.string()});
  return runTool(args, home.string(), {"Q6AFT_HOME="});
}

// A web server on the given folder for as long as the object lives. Port 0 lets the system choose
// a free port, so the real one must be read from the first line the process prints; the
// constructor waits for that line, and no request can go out before the port is known.
struct Server {
  explicit Server(const fs::path& home)
      : process({Q6AFT_BINARY, "--home", home.string(), "serve", "--listen", "127.0.0.1:0", "--access-log", "/dev/null"}) {
    std::smatch m;
    std::string line = process.readLine();
    // The match points into `line`, which therefore has to be a named string that outlives `m`.
    if (!std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+)/)"))) throw std::runtime_error("serve: " + line);
    port = std::stoi(m[1]);
  }
  ~Server() { process.kill(); }
  LineProcess process;
  int port = 0;
};

// Every page of the list, following the next links; returns the rows seen.
size_t walkList(int port, int perPage) {
  httplib::Client c("127.0.0.1", port);
  std::string path = "/api/list/02?by=number&rows=" + std::to_string(perPage);
  size_t rows = 0;
  while (!path.empty()) {
    auto r = c.Get(path);
    if (!r || r->status != 200) throw std::runtime_error("list page failed: " + path);
    auto j = nlohmann::json::parse(r->body);
    rows += j["entries"].size();
    // The link names the HTML route, and the /api prefix turns it into the JSON one for the next
    // request. A page without a link leaves the path empty, which ends the walk.
    path = j.contains("nextLink") ? "/api" + j["nextLink"].get<std::string>() : "";
  }
  return rows;
}

struct Load {
  double perSecond, p99ms;
};
// Splits the requests evenly and drops the remainder: 400 over 16 clients is 25 each, 100 over 16
// is 6 each, 96 in all. The rate is worked out from the requests really made. Needs at least as
// many requests as clients, or there is no latency to pick from.
Load load(int port, const std::string& path, int clients, int requests) {
  std::vector<std::vector<double>> lat(static_cast<size_t>(clients));
  auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t)
    threads.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", port);
      for (int i = 0; i < requests / clients; ++i) {
        auto s = Clock::now();
        auto r = c.Get(path);
        if (!r || r->status != 200)
          throw std::runtime_error("request failed: " + path + (r ? " " + std::to_string(r->status) + " " + r->body.substr(0, 300) : ""));
        // Each thread appends to its own vector, and the outer one keeps its size while they run,
        // so no lock is needed.
        lat[static_cast<size_t>(t)].push_back(seconds(Clock::now() - s) * 1000);
      }
    });
  for (auto& t : threads) t.join();
  double total = seconds(Clock::now() - start);
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // With 400 latencies the index is 396, the 397th smallest, leaving three slower ones above it.
  return {static_cast<double>(all.size()) / total, all[std::min(all.size() - 1, all.size() * 99 / 100)]};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes{1000, 100000};
  int rounds = 5, requests = 400;
  // Options come in pairs: an unknown name is skipped with its value, and a last name without a
  // value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--entries") sizes = numbers(argv[i + 1]);
    else if (a == "--rounds") rounds = std::stoi(argv[i + 1]);
    else if (a == "--requests") requests = std::stoi(argv[i + 1]);
  }
  std::printf("%-34s %12s %12s %8s\n", "what", "web", "cli", "web/cli");
  for (int n : sizes) {
    fs::path home;
    {
      capture_test::BenchInstallation inst("q6webbench");
      inst.fill<auftverw02>("02", n);
      home = inst.dir;
      q6host::deactivate();
      // The benchmark keeps the folder: copy it before the installation's destructor removes it.
      fs::copy(home, home.string() + "-kept", fs::copy_options::recursive);
    }
    // Only now may the name change, since the block above still needed the original folder as the
    // source of the copy.
    home = home.string() + "-kept";
    q6(home, {"doc", "import", std::string(Q6AFT_DEMO_DIR) + "/documents/24000311.json"});
    q6(home, {"capture", "24000311", "02"});
    Server server(home);

    std::vector<double> webWalk, webWalk200, cliList, webDoc, cliDoc;
    size_t rows = 0;
    for (int r = 0; r < rounds; ++r) {
      auto s = Clock::now();
      rows = walkList(server.port, 50);
      webWalk.push_back(seconds(Clock::now() - s));
      s = Clock::now();
      walkList(server.port, 200);
      webWalk200.push_back(seconds(Clock::now() - s));
      s = Clock::now();
      // The command line's time includes starting a process for each call, while the web side
      // talks to a server that is already up.
      if (q6(home, {"list", "02"}).exitCode != 0) throw std::runtime_error("q6aft list failed");
      cliList.push_back(seconds(Clock::now() - s));
      httplib::Client c("127.0.0.1", server.port);
      s = Clock::now();
      if (auto res = c.Get("/doc/24000311"); !res || res->status != 200) throw std::runtime_error("doc page failed");
      webDoc.push_back(seconds(Clock::now() - s));
      s = Clock::now();
      q6(home, {"doc", "show", "24000311"});
      cliDoc.push_back(seconds(Clock::now() - s));
    }
    std::string label = std::to_string(n) + " entries";
    // The row count comes from the last walk at 50 rows a page, not from the requested size. A
    // ratio below 1 means the web side was faster.
    std::printf("%-34s %10.1fms %10.1fms %8.2f\n", ("list walk, " + label + " (" + std::to_string(rows) + " rows)").c_str(),
                median(webWalk) * 1000, median(cliList) * 1000, median(webWalk) / median(cliList));
    std::printf("%-34s %10.1fms %10.1fms %8.2f\n", "  the same, 200 rows a page", median(webWalk200) * 1000,
                median(cliList) * 1000, median(webWalk200) / median(cliList));
    std::printf("%-34s %10.1fms %10.1fms %8.2f\n", ("document page, " + label).c_str(), median(webDoc) * 1000,
                median(cliDoc) * 1000, median(webDoc) / median(cliDoc));

    httplib::Client c("127.0.0.1", server.port);
    auto deep = nlohmann::json::parse(c.Get("/api/list/02?by=number&after=" + std::to_string(n / 2 + 1))->body);
    // For 1000 entries this asks for the page after number 501.
    std::string deepPath = "/list/02?by=number&after=" + std::to_string(n / 2 + 1);
    (void)deep;
    for (const auto& [what, path] : std::vector<std::pair<std::string, std::string>>{
             {"first list page", "/list/02"}, {"list page at the middle", deepPath}, {"document page", "/doc/24000311"}})
      for (int clients : {1, 16}) {
        Load l = load(server.port, path, clients, requests);
        std::printf("%-34s %8.0f req/s, p99 %6.1f ms (%d client%s)\n", (what + ", " + label).c_str(), l.perSecond,
                    l.p99ms, clients, clients == 1 ? "" : "s");
      }
    // The copy lies outside what the installation's destructor removes, so it is deleted here,
    // before the next size is filled.
    fs::remove_all(home);
  }
}
