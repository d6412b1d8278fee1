// The record manager against raw SQLite running the same statements on the
// same records: 1640-byte records with the nine keys of an order file.
#include "order_records.h"

#include <recman/engine.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace recman;
using namespace order_records;

namespace {

constexpr int kRecords = 5000;

// A temporary folder with one empty order file, open on pb. Setup errors are only printed, so a
// failed create or open shows up later as failing calls in the benchmark.
struct Fixture {
  std::string dir, path;
  Engine engine;
  PositionBlock pb;

  explicit Fixture(Sync sync = Sync::Full) : engine(options(sync)) {
    // mkdtemp() overwrites the X characters in place, so the template has to be a writable array
    // and not a string literal.
    char t[] = "/tmp/recbenchXXXXXX";
    dir = mkdtemp(t);
    path = dir + "/AUFTVE02.DTA";
    if (Status st = engine.create(path, orderSpec(), true)) std::fprintf(stderr, "create: status %d\n", st);
    if (Status st = engine.open(pb, path)) std::fprintf(stderr, "open: status %d\n", st);
  }
  static Options options(Sync sync) {
    Options o;
    o.synchronous = sync;
    return o;
  }
  // Records 0..n-1, written without waiting for the disk (only the
  // measured operations run under the fixture's setting).
  void fill(int n) {
    // A second engine with a position block of its own, so neither the setting nor the position of
    // the measured engine is touched. Record i is the (i+1)th one inserted.
    Engine quick(options(Sync::Off));
    PositionBlock b;
    if (Status st = quick.open(b, path)) std::fprintf(stderr, "open: status %d\n", st);
    for (int i = 0; i < n; ++i) {
      std::vector<uint8_t> r = record(i);
      uint16_t len = uint16_t(r.size());
      std::u16string k;
      quick.call(op::insert, b, r.data(), len, k, 0);
    }
    quick.close(b);
  }
  ~Fixture() {
    // The block is closed before the folder is removed, so the engine does not hold the file open
    // through it while it is deleted.
    engine.close(pb);
    std::system(("rm -rf " + dir).c_str());
  }
};

// The anchor: a plain connection to the same file with the engine's
// statements, in write-ahead-log mode at the same synchronous level. Only
// the raw side switches the file; the engine's side keeps its own mode.
struct Raw {
  sqlite3* db = nullptr;
  explicit Raw(const std::string& path, const char* sync, bool wal) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The synchronous level belongs to the connection, so it does not affect the engine's own
    // connection to the file.
    sqlite3_exec(db, (std::string("PRAGMA synchronous=") + sync).c_str(), nullptr, nullptr, nullptr);
    // Write-ahead-log mode is stored in the database file and would apply to every later
    // connection, which is why the engine's side passes false here.
    if (wal) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  }
  // sqlite3_close_v2() accepts a null handle and, if a statement is still unfinalized, puts off
  // the real close until it is.
  ~Raw() { sqlite3_close_v2(db); }
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and reused many times. If
    // preparing fails, s stays null and sqlite3_step() on it returns an error, which the loops
    // report.
    sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    return s;
  }
};

// The engine outside a run (every commit durable in the file), the engine
// in a run (durable at its end), raw SQLite in write-ahead-log mode.
enum Side { engine, engine_run, raw_sqlite_wal };

// The benchmark argument picks the durability for both sides: 1 is full, 0 is normal. Each call
// builds a new fixture, so inserts start from an empty file.
void Insert(benchmark::State& state, Side side) {
  const bool raw = side == raw_sqlite_wal;
  Fixture f(state.range(0) ? Sync::Full : Sync::Normal);
  // Opened for the engine's side too, but there it only prepares a statement that is never
  // stepped. Being declared after f, it is closed before f removes the folder.
  Raw r(f.path, state.range(0) ? "FULL" : "NORMAL", raw);
  if (side == engine_run) {
    // The block opened before the run: open it again inside.
    f.engine.close(f.pb);
    f.engine.beginRun();
    f.engine.open(f.pb, f.path);
  }
  // Parameter 1 is the record and key column k takes parameter k + 2, so k0 is ?2 and k8 is ?10.
  std::string cols = "ver, data", vals = "0, ?1";
  for (int k = 0; k < 9; ++k) {
    cols += ", k" + std::to_string(k);
    vals += ", ?" + std::to_string(k + 2);
  }
  sqlite3_stmt* ins = r.prepare("INSERT INTO recman_rec(" + cols + ") VALUES(" + vals + ")");
  int n = 0;
  std::vector<std::string> w(9);
  for (auto _ : state) {
    std::vector<uint8_t> rec = record(n);
    if (raw) {
      // All nine columns get the weight of key 0 with the column number appended, so they differ
      // from each other. The strings live outside the loop because SQLITE_STATIC makes SQLite read
      // them in place during the step.
      for (int k = 0; k < 9; ++k) w[size_t(k)] = weight0(n) + std::to_string(k);
      sqlite3_bind_blob(ins, 1, rec.data(), int(rec.size()), SQLITE_STATIC);
      for (int k = 0; k < 9; ++k) sqlite3_bind_blob(ins, k + 2, w[size_t(k)].data(), int(w[size_t(k)].size()), SQLITE_STATIC);
      // SkipWithError() does not leave the round: the rest of the body still runs, and the loop
      // ends at its next test.
      if (sqlite3_step(ins) != SQLITE_DONE) state.SkipWithError("raw insert");
      sqlite3_reset(ins);
    } else {
      uint16_t len = uint16_t(rec.size());
      std::u16string k;
      if (Status st = f.engine.call(op::insert, f.pb, rec.data(), len, k, 0)) state.SkipWithError(("insert " + std::to_string(st)).c_str());
    }
    ++n;
  }
  if (side == engine_run) f.engine.endRun();  // its durable point counts
  sqlite3_finalize(ins);
}

void GetEqual(benchmark::State& state, Side side) {
  const bool raw = side == raw_sqlite_wal;
  Fixture f;
  f.fill(kRecords);
  Raw r(f.path, "FULL", raw);
  sqlite3_stmt* q = r.prepare("SELECT id, ver, data, k0 FROM recman_rec WHERE k0 = ?1 ORDER BY k0, id LIMIT 1");
  std::vector<uint8_t> buf(1640);
  int n = 0;
  for (auto _ : state) {
    // 7919 shares no factor with 5000, so the first 5000 rounds read each record once in scattered
    // order: 0, 2919, 838 and so on. Neighbouring reads would mostly hit the same pages.
    int i = (n++ * 7919) % kRecords;
    if (raw) {
      std::string w = weight0(i);
      sqlite3_bind_blob(q, 1, w.data(), int(w.size()), SQLITE_STATIC);
      if (sqlite3_step(q) != SQLITE_ROW) state.SkipWithError("raw get");
      // The engine hands the record over in the caller's buffer, so the raw side copies it as
      // well. The copy has to come before the reset, which invalidates the column pointer.
      std::memcpy(buf.data(), sqlite3_column_blob(q, 2), size_t(sqlite3_column_bytes(q, 2)));
      sqlite3_reset(q);
    } else {
      std::u16string k = number(i, 8);
      uint16_t len = 1640;
      if (f.engine.call(op::getEqual, f.pb, buf.data(), len, k, 0)) state.SkipWithError("get equal");
    }
  }
  sqlite3_finalize(q);
}

// The walk along key 0 (unique) or key 1 (groups of about 50 duplicates),
// starting again at the end.
void GetNext(benchmark::State& state, bool raw) {
  Fixture f;
  f.fill(kRecords);
  Raw r(f.path, "FULL", raw);
  const int key = int(state.range(0));
  const std::string c = "k" + std::to_string(key);
  const std::string head = "SELECT id, ver, data, " + c + " FROM recman_rec ";
  // The id breaks ties, so duplicates of a key have a fixed order and the walk can resume after
  // any of them.
  const std::string up = " ORDER BY " + c + ", id LIMIT 1";
  // The engine's statements: a unique key has no further duplicates to look at.
  sqlite3_stmt* next =
      key == 0 ? r.prepare(head + "WHERE " + c + " > ?1" + up)
               : r.prepare("SELECT * FROM (" + head + "WHERE " + c + " = ?1 AND id > ?2 ORDER BY id LIMIT 1) UNION ALL " +
                           "SELECT * FROM (" + head + "WHERE " + c + " > ?1" + up + ") LIMIT 1");
  sqlite3_stmt* first = r.prepare(head + up);
  std::vector<uint8_t> buf(1640);
  std::u16string k;
  std::string w;
  int64_t id = 0;
  // Starting at the end makes the first round fetch the first record on both sides.
  bool atEnd = true;
  for (auto _ : state) {
    if (raw) {
      sqlite3_stmt* q = atEnd ? first : next;
      if (!atEnd) {
        sqlite3_bind_blob(next, 1, w.data(), int(w.size()), SQLITE_STATIC);
        // Key 0 needs only the last key value. For key 1, after value A at id 7, the first half of
        // the union looks for A with an id above 7; only if there is none does LIMIT 1 let the
        // next greater value through.
        if (key != 0) sqlite3_bind_int64(next, 2, id);
      }
      // Running off the end counts as a round without a record. With 5000 records, round 5001
      // finds nothing and round 5002 starts over.
      if (sqlite3_step(q) != SQLITE_ROW) {
        sqlite3_reset(q);
        atEnd = true;
        continue;
      }
      id = sqlite3_column_int64(q, 0);
      std::memcpy(buf.data(), sqlite3_column_blob(q, 2), size_t(sqlite3_column_bytes(q, 2)));
      // The key value is copied out before the reset, because the next round binds it as the place
      // to continue from.
      w.assign(static_cast<const char*>(sqlite3_column_blob(q, 3)), size_t(sqlite3_column_bytes(q, 3)));
      sqlite3_reset(q);
      atEnd = false;
    } else {
      uint16_t len = 1640;
      Status st = f.engine.call(atEnd ? op::getFirst : op::getNext, f.pb, buf.data(), len, k, key);
      // Any nonzero status, not only the end of the file, sends the next round back to getFirst.
      // Like the raw side, the end costs one round without a record.
      atEnd = st != 0;
    }
  }
  for (sqlite3_stmt* s : {next, first}) sqlite3_finalize(s);
}

void Update(benchmark::State& state, bool raw) {
  Fixture f;
  f.fill(1000);
  Raw r(f.path, "FULL", raw);
  // Parameter 1 is the record, 2 to 10 are the keys, 11 the id and 12 the version. The row is
  // written only if its version is still the one just read.
  std::string sql = "UPDATE recman_rec SET ver = ver + 1, data = ?1";
  for (int k = 0; k < 9; ++k) sql += ", k" + std::to_string(k) + " = ?" + std::to_string(k + 2);
  sql += " WHERE id = ?11 AND ver = ?12";
  sqlite3_stmt* up = r.prepare(sql);
  sqlite3_stmt* ver = r.prepare("SELECT ver FROM recman_rec WHERE id = ?1");
  std::vector<uint8_t> rec = record(500);
  std::u16string key = number(500, 8);
  uint16_t len = 1640;
  // This read makes record 500 the current one of the position block. The updates in the loop work
  // on that position, so it has to come before them; it also fills rec with the stored bytes.
  f.engine.call(op::getEqual, f.pb, rec.data(), len, key, 0);
  std::vector<std::string> w(9);
  for (auto _ : state) {
    // One byte changes each round, so no update writes the data it finds. The value wraps from 255
    // to 0.
    rec[1000] = uint8_t(rec[1000] + 1);
    if (raw) {
      // Records count from 0 and row ids from 1, so record 500 is row 501.
      sqlite3_bind_int64(ver, 1, 501);
      sqlite3_step(ver);
      // The version has to be fetched before the reset, after which the column can no longer be
      // read.
      int64_t v = sqlite3_column_int64(ver, 0);
      sqlite3_reset(ver);
      for (int k = 0; k < 9; ++k) w[size_t(k)] = weight0(500) + std::to_string(k);
      sqlite3_bind_blob(up, 1, rec.data(), int(rec.size()), SQLITE_STATIC);
      for (int k = 0; k < 9; ++k) sqlite3_bind_blob(up, k + 2, w[size_t(k)].data(), int(w[size_t(k)].size()), SQLITE_STATIC);
      sqlite3_bind_int64(up, 11, 501);
      sqlite3_bind_int64(up, 12, v);
      if (sqlite3_step(up) != SQLITE_DONE) state.SkipWithError("raw update");
      sqlite3_reset(up);
    } else {
      len = 1640;
      if (f.engine.call(op::update, f.pb, rec.data(), len, key, 0)) state.SkipWithError("update");
    }
  }
  sqlite3_finalize(up);
  sqlite3_finalize(ver);
}

// Deletes the first record by key 0, durable one by one.
void Delete(benchmark::State& state, bool raw) {
  // Each round removes one record for good, so the file needs more records than a measurement has
  // rounds. Once it is empty, the read of the first record fails and ends the benchmark with an
  // error.
  constexpr int kDeletable = 20000;
  Fixture f;
  f.fill(kDeletable);
  Raw r(f.path, "FULL", raw);
  sqlite3_stmt* first = r.prepare("SELECT id, ver FROM recman_rec ORDER BY k0, id LIMIT 1");
  sqlite3_stmt* del = r.prepare("DELETE FROM recman_rec WHERE id = ?1 AND ver = ?2");
  std::vector<uint8_t> buf(1640);
  for (auto _ : state) {
    if (raw) {
      if (sqlite3_step(first) != SQLITE_ROW) state.SkipWithError("raw first");
      // Id and version are bound straight from the current row, so the reset of the select has to
      // wait until both are taken.
      sqlite3_bind_int64(del, 1, sqlite3_column_int64(first, 0));
      sqlite3_bind_int64(del, 2, sqlite3_column_int64(first, 1));
      sqlite3_reset(first);
      if (sqlite3_step(del) != SQLITE_DONE) state.SkipWithError("raw delete");
      sqlite3_reset(del);
    } else {
      std::u16string k;
      uint16_t len = 1640;
      // The read makes the record current and erase then removes the current record, which is why
      // it gets no buffer. If the read fails, || skips the erase.
      if (f.engine.call(op::getFirst, f.pb, buf.data(), len, k, 0) || f.engine.call(op::erase, f.pb, nullptr, len, k, 0))
        state.SkipWithError("delete");
    }
  }
  sqlite3_finalize(first);
  sqlite3_finalize(del);
}

void OpenClose(benchmark::State& state, bool raw) {
  // The fixture's own block stays open throughout, so the engine opens a file it already has in
  // use. OpenReadClose closes that block first.
  Fixture f;
  f.fill(10);
  for (auto _ : state) {
    if (raw) {
      // What an uncached open costs: connect, read the specification, close.
      Raw r(f.path, "FULL", false);
      sqlite3_stmt* s = r.prepare("SELECT format, version, spec FROM recman_file");
      sqlite3_step(s);
      sqlite3_finalize(s);
    } else {
      PositionBlock pb;
      if (f.engine.open(pb, f.path) || f.engine.close(pb)) state.SkipWithError("open/close");
    }
  }
}

// What the module does most: open a file, read one record by key, close it.
void OpenReadClose(benchmark::State& state, bool raw) {
  Fixture f;
  f.fill(kRecords);
  f.engine.close(f.pb);  // each round is the file's only use
  std::vector<uint8_t> buf(1640);
  int n = 0;
  for (auto _ : state) {
    int i = (n++ * 7919) % kRecords;
    if (raw) {
      Raw r(f.path, "FULL", false);
      sqlite3_stmt* q = r.prepare("SELECT id, ver, data, k0 FROM recman_rec WHERE k0 = ?1 ORDER BY k0, id LIMIT 1");
      std::string w = weight0(i);
      sqlite3_bind_blob(q, 1, w.data(), int(w.size()), SQLITE_STATIC);
      if (sqlite3_step(q) != SQLITE_ROW) state.SkipWithError("raw get");
      // Finalized before r goes out of scope, so the connection really closes within the round and
      // its cost is measured.
      sqlite3_finalize(q);
    } else {
      PositionBlock pb;
      std::u16string k = number(i, 8);
      uint16_t len = 1640;
      if (f.engine.open(pb, f.path) || f.engine.call(op::getEqual, pb, buf.data(), len, k, 0) || f.engine.close(pb))
        state.SkipWithError("open/get/close");
    }
  }
}

// The second field of statm is the resident size in pages. With 4096-byte pages the factor is 4,
// so 250 pages are 1000 KiB. If the file cannot be read, the result is 0.
long residentKb() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The high-water mark of the process, in KiB on Linux. It never falls, so it also shows a peak
// between two readings that residentKb() would miss.
long maxResidentKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A million calls the way the module makes them (open, locking read, next,
// unlock, close) over four files: memory after them is what it was after a
// warm-up.
void MemoryOverAMillionCalls(benchmark::State& state) {
  Fixture f;
  f.fill(200);
  std::vector<std::string> paths{f.path};
  // Three more files beside the fixture's, each with the same 200 records, written through the
  // measured engine itself.
  for (int i = 1; i < 4; ++i) {
    paths.push_back(f.dir + "/F" + std::to_string(i) + ".DTA");
    PositionBlock pb;
    if (f.engine.create(paths.back(), orderSpec(), true) || f.engine.open(pb, paths.back()))
      state.SkipWithError("create");
    for (int n = 0; n < 200; ++n) {
      std::vector<uint8_t> r = record(n);
      uint16_t len = uint16_t(r.size());
      std::u16string k;
      f.engine.call(op::insert, pb, r.data(), len, k, 0);
    }
    f.engine.close(pb);
  }
  std::vector<uint8_t> buf(1640);
  // Makes five calls and returns their statuses combined by OR: zero means that all succeeded, but
  // a nonzero value need not be the code of a single call.
  auto round = [&](int n) {
    PositionBlock pb;
    // Since 4 divides 200, each file sees only 50 of its records: file 0 gets 0, 4, 8 and so on,
    // file 3 gets 3, 7 up to 199.
    const std::string& p = paths[size_t(n % 4)];
    // For the open call the path travels in the key argument. The same string is then reused for
    // the record key.
    std::u16string key(p.begin(), p.end());
    key += u" ";
    uint16_t len = 0;
    Status st = f.engine.call(op::open, pb, nullptr, len, key, 0);
    key = number(n % 200, 8);
    len = 1640;
    st |= f.engine.call(op::getEqual + op::lockNoWait, pb, buf.data(), len, key, 0);
    len = 1640;
    Status next = f.engine.call(op::getNext, pb, buf.data(), len, key, 0);
    // Status 9 is accepted because the record read may be the last one by key 0, which has no next
    // record.
    if (next != 9) st |= next;
    len = 0;
    st |= f.engine.call(op::unlock, pb, nullptr, len, key, 0);
    st |= f.engine.call(op::close, pb, nullptr, len, key, 0);
    return st;
  };
  constexpr int kCallsPerRound = 5, kRounds = 1000000 / kCallsPerRound;
  for (auto _ : state) {
    // The warm-up is 20000 rounds, or 100000 calls, 5000 rounds per file, so caches and the
    // allocator can reach their steady size before the first reading. Its statuses are ignored.
    for (int n = 0; n < 20000; ++n) round(n);
    long before = residentKb(), maxBefore = maxResidentKb();
    Status st = 0;
    // 200000 rounds of five calls make the million.
    for (int n = 0; n < kRounds; ++n) st |= round(n);
    if (st) state.SkipWithError("a call failed");
    // The readings are only reported. Growth does not fail the benchmark, so the before and after
    // counters have to be compared by the reader.
    state.counters["rss_kb_before"] = double(before);
    state.counters["rss_kb_after"] = double(residentKb());
    state.counters["max_rss_kb_before"] = double(maxBefore);
    state.counters["max_rss_kb_after"] = double(maxResidentKb());
    state.counters["calls"] = double(kRounds * kCallsPerRound);
  }
}

}  // namespace

// The second macro argument is just the name shown in the report; the third is passed to the
// function as its side.
BENCHMARK_CAPTURE(Insert, recman, engine)->Arg(1)->Arg(0)->ArgName("full")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Insert, recman_run, engine_run)->Arg(1)->Arg(0)->ArgName("full")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Insert, raw_sqlite_wal, raw_sqlite_wal)->Arg(1)->Arg(0)->ArgName("full")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GetEqual, recman, engine)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GetEqual, raw_sqlite_wal, raw_sqlite_wal)->Unit(benchmark::kMicrosecond);
// Here the argument selects the key to walk: 0 for the unique one, 1 for the one with duplicates.
BENCHMARK_CAPTURE(GetNext, recman, false)->Arg(0)->Arg(1)->ArgName("key")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GetNext, raw_sqlite_wal, true)->Arg(0)->Arg(1)->ArgName("key")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Update, recman, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Update, raw_sqlite_wal, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Delete, recman, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Delete, raw_sqlite_wal, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenClose, recman_cached, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenClose, raw_sqlite_uncached, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenReadClose, recman_cached, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenReadClose, raw_sqlite_uncached, true)->Unit(benchmark::kMicrosecond);
// One iteration is enough, because the body makes its million calls itself.
BENCHMARK(MemoryOverAMillionCalls)->Iterations(1)->Unit(benchmark::kMillisecond);
