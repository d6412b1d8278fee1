// Workstations capturing into one order management on a database server at
// once: each a process with an installation folder of its own, capturing
// documents of its own. Prints captures per second and the spread of one
// capture, first of new documents (the entry is inserted), then of the same
// documents again (the entry is read with a lock and rewritten).
//
// "sessions" is the most server sessions a workstation saw open (of all
// workstations) at the end of a pass.
//
// Each workstation sets itself up with q6aft init at the same moment as the
// others (joining the shop the prefill created); the peak of server sessions
// is sampled through the whole run. Beside each run, the anchor: as many raw
// libpq clients inserting rows of the same size into a plain table.
//
// Usage: capture_workstations [--workers 1,8] [--captures 100] [--entries 2000]
// Starts a throwaway cluster unless Q6_BENCH_SERVER names a server.
#include "capture_documents.h"
#include "cluster.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <libpq-fe.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Measures how fast several processes capture into one server, and checks the number of entries
// they leave there. main fills the order management in a child process, then calls runWorkers for
// each worker count. That forks the workstations, lets them go together over two pipes and merges
// the result files they write. Times from different processes are compared with each other, which
// works because they share the machine's steady clock. The children leave through _exit, so the
// cluster and the temporary folder are cleaned up by the parent alone.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// "B", the run, the workstation (two digits) and four digits: one number per
// document, up to 100 workstations.
std::string documentNumber(int run, int worker, int i) {
  char b[16];
  std::snprintf(b, sizeof b, "B%d%02d%04d", run % 10, worker % 100, i % 10000);
  return b;
}

// Returns a reference, so a call given this block changes the context's own.
B_String& block(Q_Global& context, long i) { return context.GetPosBlockS().gA(1, i); }

B_String orderManagement(Q_Global& context) {
  return context.GetBereichS().gA(1, 2) + B_String(u"AUFTVE02.DTA ");
}

// The order management of a working installation: `entries` entries.
int prefill(const fs::path& dir, const std::string& server, int entries) {
  q6host::InstallOptions o;
  o.server = server;
  q6host::writeInstallation(dir, o);
  Q_Global context;
  q6host::activate(dir, context);
  q6host::setMessagePort(std::make_shared<q6host::RecordingPort>());
  B_String name = orderManagement(context), pb, art(u"02");
  short offen = 0, status = 0;
  P_auftdateiopen(name, pb, offen, status, art);
  if (status != 0) {
    std::fprintf(stderr, "open of the order management: status %d\n", status);
    return 1;
  }
  auftverw02 satz{};
  B_BufferAddress adresse(satz);
  for (int i = 1; i <= entries; ++i) {
    B_SetChars(&satz, 0, sizeof satz / 2, B_String());
    satz.belegnr = B_String::fromUtf8(documentNumber(9, 99, i));
    satz.adrkenn[0] = B_String::fromUtf8("K" + std::to_string(i % 977));
    satz.adrzeile3 = B_String::fromUtf8("Kunde " + std::to_string(i * 7919 % entries));
    satz.belegstatus = u"1  ";
    B_String key = satz.belegnr.str();
    short length = sizeof satz;
    P_btrvfar(2, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    if (status != 0) {
      std::fprintf(stderr, "prefill: status %d\n", status);
      return 1;
    }
  }
  P_auftdateiclose(name, pb, offen, status);
  return 0;
}

// The q6aft beside this build (bench/server/.. /../tools/q6aft).
fs::path q6aftProgram() {
  return fs::canonical("/proc/self/exe").parent_path() / ".." / ".." / "tools" / "q6aft" / "q6aft";
}

// `q6aft init DIR --server S --workstation NAME`, its output to /dev/null.
int runInit(const fs::path& dir, const std::string& server, const std::string& name) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    const std::string program = q6aftProgram().string(), folder = dir.string();
    execl(program.c_str(), program.c_str(), "init", folder.c_str(), "--server", server.c_str(), "--workstation",
          name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

// Holds one workstation's pass or, in runWorkers, the merged pass of all of them. Start and end
// are in seconds, with one entry in micros per document.
struct Pass {
  double start = 0, end = 0;
  std::vector<double> micros;
  long long sessions = 0;  // on the server when the pass ended, all workstations
};

long long serverSessions(const std::string& conninfo) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  // The 1 taken off is this query's own connection. A failed query gives -1.
  PGresult* r = PQexec(c, "SELECT count(*) - 1 FROM pg_stat_activity WHERE datname = current_database()");
  long long n = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoll(PQgetvalue(r, 0, 0)) : -1;
  PQclear(r);
  PQfinish(c);
  return n;
}

// What a workstation that failed before it was ready exits with.
constexpr int kNotReady = 3;

// One workstation: builds its documents, says so on `ready`, waits for a
// byte on `go`, captures each document twice over and writes its timings.
int workstation(const fs::path& dir, const std::string& server, int run, int worker, int captures, int setup, int ready,
                int go, const fs::path& out) {
  // Every workstation is set up at the same moment, each by the real init.
  char byte = 's';
  if (read(setup, &byte, 1) != 1) return kNotReady;
  const std::string name = "ws" + std::to_string(run) + "-" + std::to_string(worker);
  if (int rc = runInit(dir, server, name)) {
    std::fprintf(stderr, "%s: q6aft init gave %d\n", name.c_str(), rc);
    return kNotReady;
  }
  Q_Global context;
  q6host::activate(dir, context);
  auto port = std::make_shared<q6host::RecordingPort>();
  q6host::setMessagePort(port);
  std::vector<std::string> numbers;
  try {
    for (int i = 0; i < captures; ++i) {
      numbers.push_back(documentNumber(run, worker, i));
      auto doc = q6host::DocumentFile::create(dir / "AUF" / (numbers.back() + ".DTA"));
      for (const auto& r : capture_test::fullDocument()) doc.put(r);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: documents not written: %s\n", name.c_str(), e.what());
    return kNotReady;
  }
  B_String folder = B_String(q6host::areaPathText(dir / "AUF")), art(u"02"), none;
  byte = 'r';
  if (write(ready, &byte, 1) != 1 || read(go, &byte, 1) != 1) return 1;
  Pass passes[2];
  int failed = 0, firstStatus = 0;
  for (Pass& pass : passes) {
    pass.start = now();
    for (const std::string& n : numbers) {
      // The host holds the document open on block 5 while it captures.
      B_String docName = folder + B_String::fromUtf8(n + ".DTA ");
      short status = 0, length = 0;
      P_btrvfar(0, status, block(context, 5), 0, 0, length, docName, 0, true);
      if (status != 0 && !failed++) firstStatus = status;
      B_String nr = B_String::fromUtf8(n);
      double t = now();
      P_auftdateierfassen(nr, art);
      pass.micros.push_back((now() - t) * 1e6);
      P_btrvfar(1, status, block(context, 5), 0, 0, length, none, 0, true);
      block(context, 5) = B_String(u' ', 128);
    }
    pass.end = now();
    pass.sessions = serverSessions(server);
  }
  std::ofstream f(out);
  f.precision(17);
  f << port->alerts().size() << ' ' << failed << ' ' << firstStatus << '\n';
  for (const Pass& p : passes) {
    f << p.start << ' ' << p.end << ' ' << p.sessions << ' ' << p.micros.size();
    for (double m : p.micros) f << ' ' << m;
    f << '\n';
  }
  return f ? 0 : 1;
}

// Takes a copy because it sorts. The rank is rounded to the nearest: for 100 values and 0.99,
// 98.01 gives index 98, the second largest.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = size_t(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Counts the rows in the server's tables directly, without going through the record calls being
// measured. Returns -1 if the query fails.
long long countEntries(const std::string& conninfo) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  PGresult* r = PQexec(c,
                       "SELECT count(*) FROM recman_records r JOIN recman_files f ON f.id = r.file "
                       "WHERE f.name = 'AUFVW/AUFTVE02.DTA'");
  long long n = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoll(PQgetvalue(r, 0, 0)) : -1;
  PQclear(r);
  PQfinish(c);
  return n;
}

struct Anchor {
  double rate = 0;
  std::vector<double> micros;
};

// The independent anchor: as many raw libpq clients as workstations, each
// inserting as many rows of an order-management entry's size as it captures,
// one durable statement each, into a plain table with a key column and its
// index.
Anchor anchor(const std::string& server, int run, int workers, int captures) {
  const std::string table = "anchor" + std::to_string(run);
  PGconn* c = PQconnectdb(server.c_str());
  PQclear(PQexec(c, ("CREATE TABLE " + table + "(k text NOT NULL, data bytea NOT NULL); CREATE INDEX ON " + table +
                     "(k)").c_str()));
  PQfinish(c);
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::vector<pid_t> pids;
  for (int w = 0; w < workers; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      PGconn* conn = PQconnectdb(server.c_str());
      PQclear(PQexec(conn, "SET synchronous_commit = on"));
      PQclear(PQprepare(conn, "ins", ("INSERT INTO " + table + " VALUES ($1, $2)").c_str(), 2, nullptr));
      std::string data(sizeof(auftverw02), 'x');
      std::string out;
      double start = now();
      for (int i = 0; i < captures; ++i) {
        std::string k = documentNumber(run, w, i);
        const char* values[] = {k.c_str(), data.data()};
        int lengths[] = {int(k.size()), int(data.size())}, formats[] = {1, 1};
        double t = now();
        PGresult* r = PQexecPrepared(conn, "ins", 2, values, lengths, formats, 1);
        double us = (now() - t) * 1e6;
        if (PQresultStatus(r) != PGRES_COMMAND_OK) _exit(1);
        PQclear(r);
        out += std::to_string(us) + " ";
      }
      out = std::to_string(start) + " " + std::to_string(now()) + " " + out + "\n";
      if (write(fds[1], out.data(), out.size()) != ssize_t(out.size())) _exit(1);
      PQfinish(conn);
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(fds[1]);
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
  close(fds[0]);
  for (pid_t p : pids) waitpid(p, nullptr, 0);
  Anchor a;
  double first = 0, last = 0;
  std::istringstream lines(all);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    double s0 = 0, e0 = 0;
    in >> s0 >> e0;
    first = first == 0 ? s0 : std::min(first, s0);
    last = std::max(last, e0);
    for (double us; in >> us;) a.micros.push_back(us);
  }
  a.rate = last > first ? double(a.micros.size()) / (last - first) : 0;
  return a;
}

// Runs `workers` workstations at once; false when one of them failed.
bool runWorkers(const fs::path& base, const std::string& server, int run, int workers, int captures) {
  int setup[2], ready[2], go[2];
  if (pipe(setup) != 0 || pipe(ready) != 0 || pipe(go) != 0) return false;
  std::vector<pid_t> pids;
  for (int w = 0; w < workers; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      close(setup[1]);
      close(ready[0]);
      close(go[1]);
      fs::path out = base / ("run" + std::to_string(run) + "-" + std::to_string(w) + ".txt");
      int rc = workstation(base / ("ws" + std::to_string(run) + "-" + std::to_string(w)), server, run, w, captures,
                           setup[0], ready[1], go[0], out);
      // One that failed before it was ready says so, so nobody waits for it.
      if (rc == kNotReady && write(ready[1], "f", 1) != 1) rc = 1;
      _exit(rc);
    }
    pids.push_back(pid);
  }
  close(setup[0]);
  close(ready[1]);
  close(go[0]);
  // Sessions on the server, sampled while the workstations set up and capture.
  std::atomic<bool> done{false};
  std::atomic<long long> peak{0};
  std::thread sampler([&] {
    PGconn* c = PQconnectdb(server.c_str());
    while (!done) {
      PGresult* r = PQexec(c, "SELECT count(*) - 1 FROM pg_stat_activity WHERE datname = current_database()");
      if (PQresultStatus(r) == PGRES_TUPLES_OK) peak = std::max(peak.load(), std::atoll(PQgetvalue(r, 0, 0)));
      PQclear(r);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    PQfinish(c);
  });
  std::string bytes(size_t(workers), 's');
  bool ok = write(setup[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(setup[1]);
  double setupStart = now();
  char byte = 0;
  int arrived = 0;
  int failedSetups = 0;
  while (arrived < workers && read(ready[0], &byte, 1) == 1) {
    ++arrived;
    failedSetups += byte == 'f';
  }
  if (failedSetups) std::fprintf(stderr, "%d workstations could not be set up\n", failedSetups);
  double setupSeconds = now() - setupStart;
  bytes.assign(size_t(workers), 'g');
  ok = ok && arrived == workers && write(go[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(go[1]);
  close(ready[0]);
  for (pid_t p : pids) {
    int st = 0;
    waitpid(p, &st, 0);
    ok = ok && WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }
  done = true;
  sampler.join();
  if (!ok) {
    std::fprintf(stderr, "a workstation failed\n");
    return false;
  }

  Pass total[2];
  size_t alerts = 0, failed = 0;
  int firstStatus = 0;
  for (int w = 0; w < workers; ++w) {
    std::ifstream in(base / ("run" + std::to_string(run) + "-" + std::to_string(w) + ".txt"));
    size_t a = 0, f = 0;
    int s0 = 0;
    in >> a >> f >> s0;
    if (s0 && !firstStatus) firstStatus = s0;
    alerts += a;
    failed += f;
    for (Pass& t : total) {
      double s = 0, e = 0;
      long long sessions = 0;
      size_t n = 0;
      in >> s >> e >> sessions >> n;
      t.sessions = std::max(t.sessions, sessions);
      t.start = t.start == 0 ? s : std::min(t.start, s);
      t.end = std::max(t.end, e);
      for (size_t i = 0; i < n; ++i) {
        double m = 0;
        in >> m;
        t.micros.push_back(m);
      }
    }
  }
  const char* names[] = {"new documents", "captured again"};
  for (int i = 0; i < 2; ++i) {
    const Pass& t = total[i];
    double wall = t.end - t.start;
    std::printf("%8d  %-15s %9zu %12.0f %10.1f %10.1f %10.1f %9lld\n", workers, names[i], t.micros.size(),
                wall > 0 ? double(t.micros.size()) / wall : 0.0, percentile(t.micros, 0.5) / 1000,
                percentile(t.micros, 0.99) / 1000, percentile(t.micros, 1.0) / 1000, t.sessions);
  }
  std::printf("          set up at once by q6aft init: %.2f s to ready; peak server sessions %lld\n", setupSeconds,
              peak.load());
  Anchor a = anchor(server, run, workers, captures);
  const Pass& fresh = total[0];
  double rate = fresh.end > fresh.start ? double(fresh.micros.size()) / (fresh.end - fresh.start) : 0;
  std::printf("%8d  %-15s %9zu %12.0f %10.1f %10.1f %10.1f %9s\n", workers, "anchor (libpq)", a.micros.size(), a.rate,
              percentile(a.micros, 0.5) / 1000, percentile(a.micros, 0.99) / 1000, percentile(a.micros, 1.0) / 1000,
              "");
  std::printf("          new documents against the anchor: %.2fx its rate (target 0.5x), p99 %.2fx (target 3x)\n",
              a.rate > 0 ? rate / a.rate : 0.0,
              percentile(a.micros, 0.99) > 0 ? percentile(fresh.micros, 0.99) / percentile(a.micros, 0.99) : 0.0);
  if (alerts || failed)
    std::printf("          messages shown: %zu, documents that did not open: %zu (status %d)\n", alerts, failed,
                firstStatus);
  return alerts == 0 && failed == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> workerCounts{1, 8};
  int captures = 100, entries = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--workers") {
      workerCounts.clear();
      std::stringstream s(v);
      for (std::string n; std::getline(s, n, ',');) workerCounts.push_back(std::max(1, std::atoi(n.c_str())));
    } else if (a == "--captures") {
      captures = std::clamp(std::atoi(v.c_str()), 1, 9999);
    } else if (a == "--entries") {
      entries = std::clamp(std::atoi(v.c_str()), 0, 9999);
    } else {
      std::fprintf(stderr, "usage: %s [--workers 1,8] [--captures 100] [--entries 2000]\n", argv[0]);
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s [--workers 1,8] [--captures 100] [--entries 2000]\n", argv[0]);
    return 2;
  }
  server_bench::Cluster cluster;
  std::string server = cluster.freshDatabase("capture");
  if (server.empty()) return 1;
  fs::path base = server_bench::tempFolder("q6capws");
  std::fflush(stdout);
  pid_t setup = fork();
  if (setup == 0) _exit(prefill(base / "setup", server, entries));
  int st = 0;
  waitpid(setup, &st, 0);
  bool ok = WIFEXITED(st) && WEXITSTATUS(st) == 0;
  long long before = ok ? countEntries(server) : -1;
  if (ok) {
    std::printf("order management of %d entries on one server; %d documents per workstation\n\n", entries, captures);
    std::printf("%8s  %-15s %9s %12s %10s %10s %10s %9s\n", "workers", "capture", "captures", "captures/s", "p50 ms",
                "p99 ms", "max ms", "sessions");
  }
  long long added = 0;
  for (size_t r = 0; ok && r < workerCounts.size(); ++r) {
    std::fflush(stdout);
    ok = runWorkers(base, server, int(r), workerCounts[r], captures);
    added += (long long)workerCounts[r] * captures;
  }
  if (ok) {
    long long after = countEntries(server);
    std::printf("\nentries added: %lld of %lld expected\n", after - before, added);
    ok = after - before == added;
  }
  fs::remove_all(base);
  return ok ? 0 : 1;
}
