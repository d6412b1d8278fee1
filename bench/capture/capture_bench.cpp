// One capture of a realistic order into an order management of 10,000
// entries, against the record-manager calls that capture issues, made
// directly. The difference is the module's own work (settings, texts,
// tables, transfers, formatting).
#include "capture_documents.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kEntries = 10000;
const char* const kNumber = "B0005000";

// Tags the capture of an order reads from its document, in its order.
const char16_t* const kTags[] = {u"ADRESSE1    ", u"ADRESSE2    ", u"BEARBEITER  ", u"VERTRETER   ",
                                 u"TERMINE     ", u"GRUNDALLG   ", u"GRUNDHOLZ",    u"ABSCHLAG    "};
const short kLengths[] = {1972, 854, 372, 144, 650, 292, 2800, 3486};

B_String number(int i) {
  std::string s = std::to_string(i);
  return B_String::fromUtf8("B" + std::string(7 - s.size(), '0') + s);
}

struct World {
  std::filesystem::path dir;
  Q_Global context;

  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "q6capbench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    q6host::writeInstallation(dir);
    q6host::activate(dir, context);
    q6host::setMessagePort(std::make_shared<q6host::RecordingPort>());

    auto doc = q6host::DocumentFile::create(dir / "AUF" / "B0005000.DTA");
    for (const auto& r : capture_test::fullDocument()) doc.put(r);

    // The order management of a working installation.
    B_String name = omFile(), pb, art(u"02");
    short offen = 0, status = 0;
    P_auftdateiopen(name, pb, offen, status, art);
    auftverw02 satz{};
    B_BufferAddress adresse(satz);
    for (int i = 1; i <= kEntries; ++i) {
      B_SetChars(&satz, 0, sizeof satz / 2, B_String());
      satz.belegnr = number(i);
      satz.adrkenn[0] = B_String::fromUtf8("K" + std::to_string(i % 977));
      satz.adrzeile3 = B_String::fromUtf8("Kunde " + std::to_string(i * 7919 % kEntries));
      satz.belegstatus = u"1  ";
      B_String key = number(i);
      short length = sizeof satz;
      P_btrvfar(2, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    }
    P_auftdateiclose(name, pb, offen, status);

    B_String docName = B_String(q6host::areaPathText(dir / "AUF")) + B_String(u"B0005000.DTA ");
    short length = 0;
    P_btrvfar(0, status, context.GetPosBlockS().gA(1, 5), 0, 0, length, docName, 0, true);
  }
  ~World() {
    short status = 0, length = 0;
    B_String none;
    P_btrvfar(1, status, context.GetPosBlockS().gA(1, 5), 0, 0, length, none, 0, true);
    q6host::deactivate();
    std::filesystem::remove_all(dir);
  }
  B_String omFile() { return context.GetBereichS().gA(1, 2) + B_String(u"AUFTVE02.DTA "); }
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
