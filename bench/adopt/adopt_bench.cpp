// One adoption of an order into an invoice, in an order management of
// 10,000 orders and 10,000 invoices, against the record-manager calls that
// adoption issues, made directly. The difference is the module's own work
// (settings, texts, tables, transfers, formatting, the marks).
#include "bench_installation.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/order_management.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 10000;
const char* const kOrder = "B0005000";
const char* const kInvoice = "B0007000";

// Tags the capture of an invoice reads from its document, in its order.
const char16_t* const kTags[] = {u"ADRESSE1    ", u"ADRESSE2    ", u"BEARBEITER  ", u"VERTRETER   ", u"TERMINE     ",
                                 u"GRUNDALLG   ", u"GRUNDHOLZ",    u"ABSCHLAG    ", u"FIBU        "};
const short kLengths[] = {1972, 854, 372, 144, 650, 292, 2800, 3486, 200};

struct World : capture_test::BenchInstallation {
  // Orders and invoices of a working installation, and the invoice open.
  World() : BenchInstallation("q6adoptbench") {
    fill<auftverw02>("02", kEntries);
    fill<auftverw05>("05", kEntries);
    openDocument("B0007000.REC", capture_test::fullDocument());
  }
};

World& world() {
  static World w;
  return w;
}

void BM_Adopt(benchmark::State& state) {
  world();
  B_String zn = B_String::fromUtf8(kInvoice), qn = B_String::fromUtf8(kOrder), za(u"05"), qa(u"02"), code(u"1");
  short mark = 1;
  for (auto _ : state) P_auftdateiuebernehmen(zn, qn, za, qa, mark, code);
  state.counters["adoptions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// One file's open, locked read, update and close.
void markEntry(const B_String& file, const char* number, B_BufferAddress& buffer, short length) {
  B_String pb(u' ', 128), name = file, key = B_String::fromUtf8(number), none;
  short status = 0, l = 0;
  P_btrvfar(0, status, pb, 0, 0, l, name, 0, true);
  l = length;
  P_btrvfar(205, status, pb, buffer.lo(), buffer.hi(), l, key, 0, true);
  l = length;
  P_btrvfar(3, status, pb, buffer.lo(), buffer.hi(), l, key, 0, true);
  l = 0;
  P_btrvfar(1, status, pb, 0, 0, l, none, 0, true);
  benchmark::DoNotOptimize(status);
}

// The twenty-one calls of one adoption of an order into an existing
// invoice: the order marked (4), the invoice captured (open, locked read,
// nine document reads, update, close), the invoice stamped (4).
void BM_RecordManagerCalls(benchmark::State& state) {
  World& w = world();
  auto order = std::make_unique<auftverw02>();
  auto invoice = std::make_unique<auftverw05>();
  std::vector<unsigned char> puffer(3486);
  B_BufferAddress orderAddress(*order), invoiceAddress(*invoice), dokument(puffer.data(), puffer.size());
  const B_String orders = w.omFile("02"), invoices = w.omFile("05");
  B_String none;
  for (auto _ : state) {
    markEntry(orders, kOrder, orderAddress, sizeof(auftverw02));

    B_String pb(u' ', 128), name = invoices, key = B_String::fromUtf8(kInvoice);
    short status = 0, length = 0;
    P_btrvfar(0, status, pb, 0, 0, length, name, 0, true);
    length = sizeof(auftverw05);
    P_btrvfar(205, status, pb, invoiceAddress.lo(), invoiceAddress.hi(), length, key, 0, true);
    for (size_t i = 0; i < std::size(kTags); ++i) {
      B_String tag(kTags[i]);
      short l = kLengths[i], st = 0;
      P_btrvfar(5, st, w.block5(), dokument.lo(), dokument.hi(), l, tag, 0, true);
    }
    length = sizeof(auftverw05);
    P_btrvfar(3, status, pb, invoiceAddress.lo(), invoiceAddress.hi(), length, key, 0, true);
    length = 0;
    P_btrvfar(1, status, pb, 0, 0, length, none, 0, true);

    markEntry(invoices, kInvoice, invoiceAddress, sizeof(auftverw05));
  }
  state.counters["rounds/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Adopt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordManagerCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
