// One capture of a realistic order into an order management of 10,000
// entries, against the record-manager calls that capture issues, made
// directly. The difference is the module's own work (settings, texts,
// tables, transfers, formatting).
#include "bench_installation.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/order_management.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kEntries = 10000;
const char* const kNumber = "B0005000";

// Tags the capture of an order reads from its document, in its order.
const char16_t* const kTags[] = {u"ADRESSE1    ", u"ADRESSE2    ", u"BEARBEITER  ", u"VERTRETER   ",
                                 u"TERMINE     ", u"GRUNDALLG   ", u"GRUNDHOLZ",    u"ABSCHLAG    "};
const short kLengths[] = {1972, 854, 372, 144, 650, 292, 2800, 3486};

struct World : capture_test::BenchInstallation {
  // The order management of a working installation, and the order open.
  World() : BenchInstallation("q6capbench") {
    fill<auftverw02>("02", kEntries);
    openDocument("B0005000.DTA", capture_test::fullDocument());
  }
  B_String omFile() { return BenchInstallation::omFile("02"); }
};

World& world() {
  static World w;
  return w;
}

void BM_Capture(benchmark::State& state) {
  World& w = world();
  B_String nr = B_String::fromUtf8(kNumber), art(u"02");
  for (auto _ : state) P_auftdateierfassen(nr, art);
  state.counters["captures/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  (void)w;
}

// The twelve calls of one capture of an existing order without change marks:
// open, locked read, eight document reads, update, close.
void BM_RecordManagerCalls(benchmark::State& state) {
  World& w = world();
  auftverw02 satz{};
  std::vector<unsigned char> puffer(3486);
  B_BufferAddress adresse(satz), dokument(puffer.data(), puffer.size());
  B_String name = w.omFile(), none;
  B_String& block5 = w.context.GetPosBlockS().gA(1, 5);
  for (auto _ : state) {
    B_String pb(u' ', 128);
    short status = 0, length = 0;
    P_btrvfar(0, status, pb, 0, 0, length, name, 0, true);
    B_String key = B_String::fromUtf8(kNumber);
    length = sizeof satz;
    P_btrvfar(205, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    for (size_t i = 0; i < std::size(kTags); ++i) {
      B_String tag(kTags[i]);
      short l = kLengths[i], st = 0;
      P_btrvfar(5, st, block5, dokument.lo(), dokument.hi(), l, tag, 0, true);
    }
    length = sizeof satz;
    P_btrvfar(3, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    length = 0;
    P_btrvfar(1, status, pb, 0, 0, length, none, 0, true);
    benchmark::DoNotOptimize(status);
  }
  state.counters["rounds/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordManagerCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
