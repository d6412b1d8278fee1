// A dunning run over 10,000 invoices, against the same record-manager calls
// made directly: open, a locked read and an update per invoice, close. The
// rest is the module's own work (frame, module table, checks, fields).
//
// The disk is shared with whatever else runs, so the two benchmarks can see
// different disks. The share of the run in the record manager is therefore
// also measured inside each run: this program defines P_btrvfar itself,
// before the host library, times every call and hands it on.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

double secondsInRecordManager = 0;

}  // namespace

void P_btrvfar(short operation, short& status, B_String& posBlock, short addrLo, short addrHi, short& dataLength,
               B_String& key, short keyNumber, bool final) {
  using Call = void (*)(short, short&, B_String&, short, short, short&, B_String&, short, bool);
  static const Call host = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "_Z9P_btrvfarsRsR8B_StringssS_S1_sb"));
  if (!host) std::abort();
  auto start = std::chrono::steady_clock::now();
  host(operation, status, posBlock, addrLo, addrHi, dataLength, key, keyNumber, final);
  secondsInRecordManager += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {

constexpr int kInvoices = 10000;

// Runs `body` once per iteration and reports the share of its wall time
// spent in record-manager calls.
template <class F>
void timed(benchmark::State& state, F&& body) {
  double total = 0, inside = 0;
  for (auto _ : state) {
    secondsInRecordManager = 0;
    auto start = std::chrono::steady_clock::now();
    body();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    inside += secondsInRecordManager;
  }
  state.counters["invoices/s"] =
      benchmark::Counter(double(state.iterations()) * kInvoices, benchmark::Counter::kIsRate);
  state.counters["in recman %"] = total > 0 ? 100.0 * inside / total : 0;
}

B_String number(int i) {
  std::string s = std::to_string(i);
  return B_String::fromUtf8("R" + std::string(7 - s.size(), '0') + s);
}

struct World {
  std::filesystem::path dir;
  Q_Global context;
  std::vector<B_String> numbers;

  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "q6dunbench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    q6host::writeInstallation(dir);
    q6host::activate(dir, context);
    q6host::setMessagePort(std::make_shared<q6host::RecordingPort>());

    B_String name = fileName(), pb, art(u"05");
    short offen = 0, status = 0;
    P_auftdateiopen(name, pb, offen, status, art);
    auftverw05 satz{};
    B_BufferAddress adresse(satz);
    for (int i = 1; i <= kInvoices; ++i) {
      B_SetChars(&satz, 0, sizeof satz / 2, B_String());
      satz.belegnr = number(i);
      satz.adrzeile3 = B_String::fromUtf8("Kunde " + std::to_string(i * 7919 % kInvoices));
      satz.belegstatus = u"1  ";
      B_String key = number(i);
      short length = sizeof satz;
      P_btrvfar(2, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
      numbers.push_back(key);
    }
    P_auftdateiclose(name, pb, offen, status);
  }
  ~World() {
    q6host::deactivate();
    std::filesystem::remove_all(dir);
  }
  B_String fileName() { return context.GetBereichS().gA(1, 2) + B_String(u"AUFTVE05.DTA "); }
};

World& world() {
  static World w;
  return w;
}

// One iteration is a whole run: the first call opens, the caller closes.
void BM_DunningRun(benchmark::State& state) {
  World& w = world();
  B_String name = w.fileName();
  B_String zeichen2(u"1"), zeichen1(u"M"), text8(u"20240601"), text15(u"1. Mahnung");
  timed(state, [&] {
    B_String pb;
    short offen = 0, status = 0;
    for (B_String& nr : w.numbers) P_auftdateimahnung(pb, offen, status, nr, zeichen2, zeichen1, text8, text15);
    P_auftdateiclose(name, pb, offen, status);
    benchmark::DoNotOptimize(status);
  });
}

// The record-manager calls of that run, made directly on a buffer of the
// caller's.
void BM_RecordManagerCalls(benchmark::State& state) {
  World& w = world();
  auftverw05 satz{};
  B_BufferAddress adresse(satz);
  B_String name = w.fileName(), none;
  timed(state, [&] {
    B_String pb(u' ', 128);
    short status = 0, length = 0;
    P_btrvfar(0, status, pb, 0, 0, length, name, 0, true);
    for (B_String& nr : w.numbers) {
      B_String key = nr;
      length = sizeof satz;
      P_btrvfar(205, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
      satz.mahnzeichen1 = u"M";
      satz.mahnzeichen2 = u"1";
      satz.mahntext15 = u"1. Mahnung";
      length = sizeof satz;
      P_btrvfar(3, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    }
    length = 0;
    P_btrvfar(1, status, pb, 0, 0, length, none, 0, true);
    benchmark::DoNotOptimize(status);
  });
}

// The disk is shared with whatever else runs: the median of five runs each.
BENCHMARK(BM_DunningRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()->ReportAggregatesOnly();
BENCHMARK(BM_RecordManagerCalls)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()->ReportAggregatesOnly();

// Prints the runs as usual and then the ratio of the two medians.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      const bool run = r.benchmark_name().rfind("BM_DunningRun", 0) == 0;
      const bool calls = r.benchmark_name().rfind("BM_RecordManagerCalls", 0) == 0;
      if (run) {
        module_ = r.GetAdjustedRealTime();
        moduleCpu_ = r.GetAdjustedCPUTime();
        if (r.counters.count("in recman %")) share_ = r.counters.at("in recman %");
      } else if (calls) {
        recman_ = r.GetAdjustedRealTime();
        recmanCpu_ = r.GetAdjustedCPUTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (module_ > 0 && recman_ > 0)
      std::printf("dunning run / record-manager calls (medians, wall time): %.2fx\n", module_ / recman_);
    if (moduleCpu_ > 0 && recmanCpu_ > 0) std::printf("the same in CPU time: %.2fx\n", moduleCpu_ / recmanCpu_);
    if (share_ > 0) std::printf("share of the dunning run in record-manager calls, timed inside it: %.1f%%\n", share_);
  }

 private:
  double module_ = 0, recman_ = 0, moduleCpu_ = 0, recmanCpu_ = 0, share_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
