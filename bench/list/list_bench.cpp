// `q6aft list` beside `rmutil dump` of the same order-management file, at
// 1,000, 10,000 and 100,000 entries: the three commands by turns in rotating
// order, 5 rounds, output to /dev/null; the median wall-clock time of each
// and its largest resident memory.
//   list_bench [--sizes 1000,10000,100000] [--rounds 5]
#include "om_save_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The status stays -1 for a child that did not exit by itself, such as one killed by a signal, so
// must() reports it as a failure.
struct Run {
  double seconds = 0;
  long maxRssKb = 0;
  int status = -1;
};

// Runs argv with the environment entries added, standard output to `out`.
Run run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const char* out = "/dev/null") {
  // The clock starts before fork(), so the time covers creating the process, loading the program
  // and its exit, not just its work.
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 1);
    // putenv() keeps the pointer instead of copying the text. The strings in env outlive the
    // execv() below, and the change stays in the child.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execv(a[0], a.data());
    // Reached only when execv() fails. _exit() keeps the child from flushing stdio buffers
    // inherited from the parent, which would print their text twice.
    _exit(127);
  }
  Run r;
  struct rusage ru {};
  int st = 0;
  // wait4() gives the resource usage of this one child. getrusage(RUSAGE_CHILDREN) would give the
  // largest child so far and blur the commands together.
  wait4(pid, &st, 0, &ru);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.maxRssKb = ru.ru_maxrss;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Needs at least one value. An even count gives the upper of the two middle values: four sorted
// times give index 2.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool must(const Run& r, const char* what) {
  if (r.status == 0) return true;
  std::fprintf(stderr, "list_bench: %s failed (exit %d)\n", what, r.status);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  int rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    // At least one round, because median() reads an element of the times without checking for an
    // empty list.
    if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--sizes") {
      sizes.clear();
      std::stringstream s(argv[i + 1]);
      for (std::string n; std::getline(s, n, ',');) sizes.push_back(std::atoi(n.c_str()));
    }
  }
  const std::string q6 = Q6AFT_BIN, rmutil = RMUTIL_BIN;
  std::string tmpl = (fs::temp_directory_path() / "q6listbench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  fs::path dir = tmpl, inst = dir / "inst", file = inst / "AUFVW" / "AUFTVE02.DTA";
  const std::vector<std::string> home = {"Q6AFT_HOME=" + inst.string()};
  std::ofstream(dir / "one.json") << R"J({"belegnr":"1","kind":"02","records":[{"type":"adresse1",)J"
                                  << R"J("fields":{"zeile(3)":"Becker"}}]})J";
  // The order matters: each step works on what the one before left behind, and the || chain stops
  // at the first failure.
  if (!must(run({q6, "init", inst.string()}, {}), "q6aft init") ||
      !must(run({q6, "doc", "import", (dir / "one.json").string()}, home), "q6aft doc import") ||
      !must(run({q6, "capture", "1", "02"}, home), "q6aft capture") ||
      !must(run({rmutil, "save", file.string(), (dir / "one.save").string()}, {}), "rmutil save"))
    return 1;

  // Line buffering shows each finished row at once even when the output goes to a pipe. It has to
  // be set before the first printf.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%-8s %-26s %10s %10s %9s\n", "entries", "command", "median s", "x dump", "max MiB");
  for (int n : sizes) {
    std::fprintf(stderr, "loading %d entries\n", n);
    // Every size reloads the same file, hence --replace. The relaxed synchronous setting is passed
    // to this load only; the measured commands get just the home entry.
    if (!om_save::writeEntries((dir / "one.save").string(), (dir / "many.save").string(), n) ||
        !must(run({rmutil, "load", file.string(), (dir / "many.save").string(), "--replace"},
                  {"RECMAN_SYNCHRONOUS=OFF"}),
              "rmutil load"))
      return 1;
    struct Command {
      const char* name;
      std::vector<std::string> argv;
      std::vector<double> times;
      long rss = 0;
    };
    // The anchor has to stay first: cmds[0] is the divisor of the "x dump" column below.
    std::vector<Command> cmds = {{"rmutil dump (anchor)", {rmutil, "dump", file.string()}, {}},
                                 {"q6aft list 02", {q6, "list", "02"}, {}},
                                 {"q6aft list 02 --json", {q6, "list", "02", "--json"}, {}},
                                 {"q6aft list 02 --by name", {q6, "list", "02", "--by", "name"}, {}}};
    for (int r = 0; r < rounds; ++r)
      for (size_t k = 0; k < cmds.size(); ++k) {
        // With four commands, round 1 runs 1, 2, 3, 0 and round 2 runs 2, 3, 0, 1, so no command
        // always profits from what its predecessor left in the disk cache.
        Command& c = cmds[(k + size_t(r)) % cmds.size()];  // each round starts with the next command
        Run x = run(c.argv, home);
        if (!must(x, c.name)) return 1;
        c.times.push_back(x.seconds);
        c.rss = std::max(c.rss, x.maxRssKb);
      }
    double anchor = median(cmds[0].times);
    for (const Command& c : cmds)
      std::printf("%-8d %-26s %10.3f %9.2fx %9.1f\n", n, c.name, median(c.times), median(c.times) / anchor,
                  double(c.rss) / 1024);
  }
  fs::remove_all(dir);
  return 0;
}
