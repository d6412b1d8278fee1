// A walk of 10,000 records on the server: the record manager (get-first,
// then get-next on key 0 to the end) against hand-written libpq statements
// on a plain table of the same rows (a key column with a unique index, the
// record beside it): `k > $1 ORDER BY k LIMIT n`, one row and 64 rows a round
// trip. The sides run by turns in alternating order, 7 rounds; the figures
// are the medians of wall-clock time per row.
//   walk_bench [--records N] [--rounds N]
#include "cluster.h"
#include "order_records.h"
#include "raw_pg.h"

#include <recman/engine.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace recman;
using namespace order_records;
using namespace server_bench;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The record manager's walk; rows read, or -1 on a failure.
long engineWalk(Engine& e, PositionBlock& pb) {
  std::vector<uint8_t> buf(1640);
  std::u16string key;
  long rows = 0;
  for (int op = op::getFirst;; op = op::getNext) {
    uint16_t len = uint16_t(buf.size());
    Status st = e.call(op, pb, buf.data(), len, key, 0);
    if (st == status::endOfFile) return rows;
    if (st) return -1;
    ++rows;
  }
}

// The anchor's walk, `ahead` rows a round trip.
long rawWalk(RawPg& c, int ahead) {
  std::vector<uint8_t> buf(1640);
  Params p;
  std::string last;
  long rows = 0;
  const std::string name = "w" + std::to_string(ahead);
  for (bool first = true;; first = false) {
    p.clear();
    if (!first) p.bytes(last);
    Result r = c.run(first ? name + "f" : name, p);
    if (!r) return -1;
    int n = PQntuples(r.get());
    if (n == 0) return rows;
    for (int i = 0; i < n; ++i) {
      std::memcpy(buf.data(), PQgetvalue(r.get(), i, 1), size_t(PQgetlength(r.get(), i, 1)));
      ++rows;
    }
    last.assign(PQgetvalue(r.get(), n - 1, 0), size_t(PQgetlength(r.get(), n - 1, 0)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int records = 10000, rounds = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--records") records = std::atoi(argv[i + 1]);
    else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
  }
  Cluster cluster;
  if (!cluster.ok()) return 1;
  std::string conninfo = cluster.freshDatabase("walk"), dir = tempFolder("q6walk"), path = dir + "/AUFTVE02.DTA";
  Options o;
  o.server = conninfo;
  o.serverRoot = dir;
  Engine e{o};
  PositionBlock pb;
  if (e.create(path, orderSpec(), true) || e.open(pb, path)) {
    std::fprintf(stderr, "walk_bench: cannot create the file on the server\n");
    return 1;
  }
  RawPg raw(conninfo);
  if (!raw.ok() || !raw.exec("CREATE TABLE plain(k bytea NOT NULL, data bytea NOT NULL)") ||
      !raw.exec("CREATE UNIQUE INDEX plain_k ON plain(k)") || !raw.exec("BEGIN") ||
      !raw.prepare("ins", "INSERT INTO plain VALUES ($1, $2)")) {
    std::fprintf(stderr, "walk_bench: %s\n", raw.error().c_str());
    return 1;
  }
  std::fprintf(stderr, "filling %d records\n", records);
  Params p;
  for (int i = 0; i < records; ++i) {
    std::vector<uint8_t> r = record(i);
    uint16_t len = uint16_t(r.size());
    std::u16string k;
    if (e.call(op::insert, pb, r.data(), len, k, 0)) return 1;
    p.clear().bytes(weight0(i)).bytes(r.data(), r.size());
    if (!raw.run("ins", p)) return 1;
  }
  for (int ahead : {1, 64}) {
    std::string n = std::to_string(ahead);
    if (!raw.prepare("w" + n + "f", "SELECT k, data FROM plain ORDER BY k LIMIT " + n) ||
        !raw.prepare("w" + n, "SELECT k, data FROM plain WHERE k > $1 ORDER BY k LIMIT " + n))
      return 1;
  }
  // Both sides as autovacuum leaves a server after a fill: statistics made,
  // the visibility map set.
  if (!raw.exec("COMMIT") || !raw.exec("VACUUM ANALYZE")) return 1;

  std::vector<double> module, anchor64, anchor1;
  auto timed = [&](auto walk, std::vector<double>& into) {
    auto t0 = Clock::now();
    long rows = walk();
    double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    if (rows != records) {
      std::fprintf(stderr, "walk_bench: a walk read %ld rows of %d\n", rows, records);
      std::exit(1);
    }
    into.push_back(us / rows);
  };
  for (int r = 0; r < rounds; ++r) {
    auto m = [&] { timed([&] { return engineWalk(e, pb); }, module); };
    auto a = [&] { timed([&] { return rawWalk(raw, 64); }, anchor64); };
    if (r % 2) m(), a();
    else a(), m();
    timed([&] { return rawWalk(raw, 1); }, anchor1);
  }
  double mm = median(module), a64 = median(anchor64), a1 = median(anchor1);
  std::printf("walk of %d records on key 0, median of %d rounds (wall clock)\n", records, rounds);
  std::printf("%-46s %9s %12s\n", "side", "us/row", "rows/s");
  std::printf("%-46s %9.2f %12.0f\n", "record manager, get-first + get-next", mm, 1e6 / mm);
  std::printf("%-46s %9.2f %12.0f\n", "anchor: libpq, plain table, 64 rows a trip", a64, 1e6 / a64);
  std::printf("%-46s %9.2f %12.0f\n", "anchor: libpq, plain table, 1 row a trip", a1, 1e6 / a1);
  std::printf("record manager / anchor at 64 rows a trip: %.2fx\n", a64 > 0 ? mm / a64 : 0.0);
  e.close(pb);
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
