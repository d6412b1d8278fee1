// A dunning run over 10,000 invoices, against the same record-manager calls
// made directly: open, a locked read and an update per invoice, close. The
// ratio of the two is the share of the run spent in the record manager; the
// rest is the module's own work (frame, module table, checks, fields).
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kInvoices = 10000;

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
  for (auto _ : state) {
    B_String pb;
    short offen = 0, status = 0;
    for (B_String& nr : w.numbers) P_auftdateimahnung(pb, offen, status, nr, zeichen2, zeichen1, text8, text15);
    P_auftdateiclose(name, pb, offen, status);
    benchmark::DoNotOptimize(status);
  }
  state.counters["invoices/s"] =
      benchmark::Counter(double(state.iterations()) * kInvoices, benchmark::Counter::kIsRate);
}

// The record-manager calls of that run, made directly on a buffer of the
// caller's.
void BM_RecordManagerCalls(benchmark::State& state) {
  World& w = world();
  auftverw05 satz{};
  B_BufferAddress adresse(satz);
  B_String name = w.fileName(), none;
  for (auto _ : state) {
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
  }
  state.counters["invoices/s"] =
      benchmark::Counter(double(state.iterations()) * kInvoices, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DunningRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecordManagerCalls)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the runs as usual and then the ratio of the two.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      double perRun = r.GetAdjustedRealTime();
      if (r.benchmark_name().rfind("BM_DunningRun", 0) == 0) module_ = perRun;
      if (r.benchmark_name().rfind("BM_RecordManagerCalls", 0) == 0) recman_ = perRun;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (module_ > 0 && recman_ > 0)
      std::printf("dunning run / record-manager calls: %.2fx; share of the run in the record manager: %.0f%%\n",
                  module_ / recman_, 100.0 * recman_ / module_);
  }

 private:
  double module_ = 0, recman_ = 0;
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
