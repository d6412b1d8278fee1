// The booking run over 10,000 delivery-date records for 1,000 orders (ten
// each, interleaved, so every record opens another document), with durable
// writes unless RECMAN_SYNCHRONOUS says otherwise. Side by side in one run:
// the record-manager calls the run makes, made directly, and the document
// opens among them; each reports its share of the run's time.
#include "capture_documents.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Aft/records/delivery.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kOrders = 1000;
constexpr int kRecords = 10000;

// Pads the number with zeros to seven digits after the L, so 42 gives L0000042. The number may
// have at most seven digits, because the unsigned subtraction 7 - s.size() would wrap around for a
// longer one.
std::string number(int i) {
  std::string s = std::to_string(i);
  return "L" + std::string(7 - s.size(), '0') + s;
}

struct World {
  std::filesystem::path dir;
  Q_Global context;
  double runSecondsPerRecord = 0;  // set by the run, read by the anchors

  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "q6ltbench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so the pattern must be a modifiable
    // string that outlives the call.
    dir = ::mkdtemp(pattern.data());
    q6host::InstallOptions options;
    options.kapaBookingMode = 2;
    q6host::writeInstallation(dir, options);
    q6host::activate(dir, context);
    q6host::setMessagePort(std::make_shared<q6host::RecordingPort>());

    B_String name = omFile(), pb, art(u"02");
    short offen = 0, status = 0;
    P_auftdateiopen(name, pb, offen, status, art);
    auftverw02 satz{};
    B_BufferAddress adresse(satz);
    for (int i = 1; i <= kOrders; ++i) {
      auto doc = q6host::DocumentFile::create(dir / "AUF" / (number(i) + ".AUF"));
      doc.put(capture_test::record("bearbeiter").set("name", "Erika Mustermann"));
      doc.put(capture_test::record("termine"));
      // The count is in two-byte characters, hence half the byte size. This covers the whole
      // record, so the number can only be set afterwards.
      B_SetChars(&satz, 0, sizeof satz / 2, B_String());
      satz.belegnr = B_String::fromUtf8(number(i));
      // Key and length are set anew for each insert because P_btrvfar takes both by reference.
      B_String key = satz.belegnr.str();
      short length = sizeof satz;
      P_btrvfar(2, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    }
    P_auftdateiclose(name, pb, offen, status);
  }
  ~World() {
    // The host lets go of the installation before its directory is deleted.
    q6host::deactivate();
    std::filesystem::remove_all(dir);
  }
  B_String omFile() { return context.GetBereichS().gA(1, 2) + B_String(u"AUFTVE02.DTA "); }
  B_String docName(int i) {
    return B_String(q6host::areaPathText(dir / "AUF")) + B_String::fromUtf8(number(i) + ".AUF ");
  }
  // Maps records 0 to 9999 onto orders 1 to 1000: records 0, 1000 and 2000 belong to order 1,
  // record 999 to order 1000. Neighbouring records therefore never share a document.
  int order(int record) const { return record % kOrders + 1; }

  void writeDeliveryFile() {
    // Opening for output truncates the file, so each call starts again with one header record
    // followed by the delivery records.
    std::ofstream out(dir / "AUF" / "AUFTRLT.DAT", std::ios::binary);
    auftrltversion kopf{};
    out.write(reinterpret_cast<const char*>(&kopf), sizeof kopf);
    for (int r = 0; r < kRecords; ++r) {
      auftrlt s{};
      s.auftragsnr = B_String::fromUtf8(number(order(r)));
      s.jahr = u"2024";
      s.monattag = u"0612";
      // Records of the same order lie 1000 apart and so have the same parity: all ten of order 1
      // carry week 25, all ten of order 2 week 24.
      s.woche = r % 2 ? u"24" : u"25";
      s.ltkennung = 5;
      out.write(reinterpret_cast<const char*>(&s), sizeof s);
    }
  }
  // The run's document change: close what block 5 holds, open the next alone.
  void nextDocument(int record) {
    B_String& block5 = context.GetPosBlockS().gA(1, 5);
    short st = 0, len = 0;
    B_String none;
    // The close must come first because the open reuses the same position block. On the very first
    // record no document is open yet; the status of this close is not tested, and the loop goes
    // on.
    P_btrvfar(1, st, block5, 0, 0, len, none, 0, true);
    B_String doc = docName(order(record));
    // For an open, the key number argument carries the open mode; -4 asks for exclusive access.
    P_btrvfar(0, st, block5, 0, 0, len, doc, -4, true);
    benchmark::DoNotOptimize(st);
  }
  void closeBlock5() {
    short status = 0, length = 0;
    B_String none;
    P_btrvfar(1, status, context.GetPosBlockS().gA(1, 5), 0, 0, length, none, 0, true);
    // Blanks the 128 characters so that the next benchmark starts with an unused position block.
    context.GetPosBlockS().gA(1, 5) = B_String(u' ', 128);
  }
};

World& world() {
  // Built on the first call, before that benchmark's timing starts, then shared by all benchmarks
  // and destroyed at program exit.
  static World w;
  return w;
}

void perRecord(benchmark::State& state, double seconds) {
  state.counters["records/s"] = benchmark::Counter(double(kRecords) * double(state.iterations()) / seconds);
}
// Compares the time per record with that of the booking run: 40 s over two iterations is 2 ms per
// record, and against a run of 4 ms the share is 0.5. If the booking run was filtered out, its
// time stays 0 and no share is reported.
void shareOfRun(benchmark::State& state, double seconds) {
  World& w = world();
  if (w.runSecondsPerRecord > 0)
    state.counters["share_of_run"] = seconds / (double(kRecords) * double(state.iterations())) / w.runSecondsPerRecord;
}

// Times each iteration itself and hands the result to the library, as UseManualTime requires. The
// sum is returned because the counters are computed from it.
template <class F>
double timed(benchmark::State& state, F&& body) {
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    body();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  return total;
}

void BM_BookingRun(benchmark::State& state) {
  World& w = world();
  double total = 0;
  for (auto _ : state) {
    // Written anew before the clock starts, since a completed run leaves no delivery file behind.
    w.writeDeliveryFile();
    auto t0 = std::chrono::steady_clock::now();
    short frei = 0;
    P_auftrlt_lieferterminauskapabuchen(frei);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
    w.closeBlock5();
    // A file that still exists means the run did not book everything, so its time would not stand
    // for the full number of records.
    if (std::filesystem::exists(w.dir / "AUF" / "AUFTRLT.DAT")) state.SkipWithError("records were kept");
  }
  w.runSecondsPerRecord = total / (double(kRecords) * double(state.iterations()));
  perRecord(state, total);
}

// Per record: the document closed and the next opened exclusively, its
// delivery record read and updated, the order management opened, the entry
// read and updated, the file closed.
void BM_RecordManagerCalls(benchmark::State& state) {
  World& w = world();
  termine t{};
  auftverw02 e{};
  B_BufferAddress ta(t), ea(e);
  B_String& block5 = w.context.GetPosBlockS().gA(1, 5);
  B_String om = w.omFile(), none;
  double total = timed(state, [&] {
    for (int r = 0; r < kRecords; ++r) {
      w.nextDocument(r);
      short st = 0, len = 0;
      B_String tag(u"TERMINE     ");
      len = sizeof t;
      P_btrvfar(5, st, block5, ta.lo(), ta.hi(), len, tag, 0, true);
      // Year and week joined, with the same parity rule as the delivery file: odd records get
      // 202424, even ones 202425.
      t.ltwoche1 = r % 2 ? u"202424" : u"202425";
      len = sizeof t;
      // An update applies to the record the position block last read, so it has to follow the read
      // on the same block.
      P_btrvfar(3, st, block5, ta.lo(), ta.hi(), len, tag, 0, true);
      // Four blanks extend the eight-character number to a key of twelve characters.
      B_String pb(u' ', 128), key = B_String::fromUtf8(number(w.order(r)) + "    ");
      len = 0;
      P_btrvfar(0, st, pb, 0, 0, len, om, 0, true);
      len = sizeof e;
      P_btrvfar(5, st, pb, ea.lo(), ea.hi(), len, key, 0, true);
      e.terminwoche1 = t.ltwoche1.str();
      len = sizeof e;
      P_btrvfar(3, st, pb, ea.lo(), ea.hi(), len, key, 0, true);
      len = 0;
      P_btrvfar(1, st, pb, 0, 0, len, none, 0, true);
      benchmark::DoNotOptimize(st);
    }
  });
  w.closeBlock5();
  perRecord(state, total);
  shareOfRun(state, total);
}

// Only the document opens of the run: close the last, open the next.
void BM_OpenDocuments(benchmark::State& state) {
  World& w = world();
  double total = timed(state, [&] {
    for (int r = 0; r < kRecords; ++r) w.nextDocument(r);
  });
  w.closeBlock5();
  perRecord(state, total);
  shareOfRun(state, total);
}

// Must be registered first: benchmarks run in this order, and the other two need the time per
// record it stores. The fixed count of two iterations keeps the library from choosing its own.
BENCHMARK(BM_BookingRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RecordManagerCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenDocuments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
