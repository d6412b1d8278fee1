// The record manager on a local database server against raw libpq sending
// the same statements (taken from the server's view of the engine's own
// sessions, so they cannot drift apart) on the same records, and against
// the embedded files: 1640-byte records with the nine keys of an order file.
// The run starts a throwaway cluster of its own and prints a table of ratios
// at the end.
#include "cluster.h"
#include "order_records.h"
#include "raw_pg.h"

#include <recman/engine.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace recman;
using namespace order_records;
using namespace server_bench;

namespace {

constexpr int kRecords = 5000;
const char* const kName = "AUFTVE02.DTA";

// raw has no file kind of its own: it works on a file the engine made on the server, so the
// benchmarks pass side != Side::files as onServer.
enum class Side { files, server, raw };

// Points at main's local Cluster and is set before the benchmarks run; the OrderFile constructor
// uses it without a check.
Cluster* cluster = nullptr;

// An order file behind an engine: in a folder, or on its own database.
struct OrderFile {
  std::string dir, path, conninfo;
  // Stays null when no database could be made, which is why the destructor tests it.
  std::unique_ptr<Engine> engine;
  PositionBlock pb;
  int inserted = 0;
  std::string error;

  // Creates, opens and fills the file. A failure is kept in `error` instead of thrown, so the
  // object stays in the map and later runs under the same name report the same error without
  // trying the setup again.
  OrderFile(bool onServer, int records) : dir(tempFolder("q6srvbench")), path(dir + "/" + kName) {
    Options o;
    if (onServer) {
      conninfo = cluster->freshDatabase("bench");
      if (conninfo.empty()) {
        error = "no database on the server";
        return;
      }
      o.server = conninfo;
      // The engine is given the full path below this folder, while the catalogue row is looked up
      // by kName alone (see Anchor).
      o.serverRoot = dir;
    }
    engine = std::make_unique<Engine>(o);
    // A status of 0 is success, so the body of each if runs on failure only, and the file is
    // opened only when create worked.
    if (Status st = engine->create(path, orderSpec(), true)) error = "create: status " + std::to_string(st);
    else if (Status st2 = engine->open(pb, path)) error = "open: status " + std::to_string(st2);
    for (int i = 0; i < records && error.empty(); ++i)
      if (Status st = insertNext()) error = "fill: status " + std::to_string(st);
  }
  ~OrderFile() {
    // The order matters: the position block is closed while its engine still exists, and the
    // folder goes only after the engine has let go of its files.
    if (engine) engine->close(pb);
    engine.reset();
    std::system(("rm -rf " + dir).c_str());
  }
  Status insertNext() {
    // The counter is the number of the next record, and it moves on even if the insert fails. The
    // raw inserts draw from the same counter, so both writers can fill one file without producing
    // the same record twice.
    std::vector<uint8_t> r = record(inserted++);
    uint16_t len = uint16_t(r.size());
    std::u16string k;
    return engine->call(op::insert, pb, r.data(), len, k, 0);
  }
};

// Owns the order files by name. main empties it explicitly: a function-local static would
// otherwise live until after main's Cluster has stopped the server.
std::map<std::string, std::unique_ptr<OrderFile>>& files() {
  static std::map<std::string, std::unique_ptr<OrderFile>> all;
  return all;
}

// Made once per name, so that repeated runs of a benchmark share their setup.
OrderFile* orderFile(benchmark::State& state, const std::string& name, bool onServer, int records) {
  // The reference is to the map's own slot, so filling f below stores the new file under its name.
  auto& f = files()[name];
  if (!f) f = std::make_unique<OrderFile>(onServer, records);
  // Callers only have to return on nullptr, since the benchmark is already marked as skipped here.
  if (!f->error.empty()) {
    state.SkipWithError(f->error.c_str());
    return nullptr;
  }
  return f.get();
}

// The raw side: its own data and lock connections to an order file's database.
struct Anchor {
  // Two sessions, because an advisory lock belongs to the session that took it: lock statements
  // run on `locks`, record statements on `data`.
  RawPg data, locks;
  int32_t file = 0;
  explicit Anchor(const OrderFile& f) : data(f.conninfo), locks(f.conninfo) {
    // The id the server gave the file is the first parameter of most adopted statements. It stays
    // 0 when the row is not found, and ok() then fails.
    Result r = data.exec(std::string("SELECT id FROM recman_files WHERE name = '") + kName + "'");
    if (r && PQntuples(r.get()) == 1) file = int32_t(std::atoi(PQgetvalue(r.get(), 0, 0)));
  }
  bool ok() const { return data.ok() && locks.ok() && file != 0; }

  // The statement one of the engine's sessions ran last, found by a piece
  // of its text; prepared here under `name`.
  bool adopt(benchmark::State& state, const std::string& name, const char* marker, std::string* text = nullptr) {
    // The server's view holds just one statement per session, so the engine call that sends the
    // wanted statement has to come right before this, with no later call on that session in
    // between.
    std::string sql = sessionStatement(data.get(), marker);
    if (sql.empty()) {
      state.SkipWithError((std::string("the engine sent no statement with ") + marker).c_str());
      return false;
    }
    // Handed out for callers that prepare a changed variant of the statement.
    if (text) *text = sql;
    // Prepared on both connections, so that adopt need not know which of them will run it.
    if (!data.prepare(name, sql) || !locks.prepare(name, sql)) {
      state.SkipWithError(("cannot prepare " + sql).c_str());
      return false;
    }
    return true;
  }
};

// What a client computes for the nine key entries of a record.
std::vector<std::string> weightsOf(const FileSpec& spec, const std::vector<uint8_t>& rec) {
  // One byte string per key, in the order of spec.keys, with the segments of a key joined without
  // a separator. The raw inserts and updates bind them in this order.
  std::vector<std::string> out;
  for (const Key& k : spec.keys) {
    std::string w;
    // Segment positions start at 1 and count 16-bit units, not bytes. Position 1 with length 8
    // covers units 0 to 7, which are record bytes 0 to 15, and gives 16 bytes of weight.
    for (const Segment& s : k.segments)
      for (size_t i = s.position - 1u; i < size_t(s.position - 1u + s.length); ++i) {
        unsigned u = rec[2 * i] | rec[2 * i + 1] << 8;
        // Only units below 256 go through the collation table; 0x20AC, for example, keeps its
        // value and is stored as the bytes 20 AC. The record holds the low byte first, but the
        // weight is written high byte first, so that the bytewise order of bytea is the numeric
        // order of the units.
        if (u < 256) u = spec.acs->weights[u];
        w.push_back(char(u >> 8));
        w.push_back(char(u & 0xFF));
      }
    out.push_back(std::move(w));
  }
  return out;
}

// Sends one insert with everything the engine's statement takes: file id, record, then one weight
// per key. The weights are computed inside the call, so their cost counts for the raw side too.
bool rawInsert(Anchor& a, const FileSpec& spec, Params& p, int n) {
  std::vector<uint8_t> rec = record(n);
  std::vector<std::string> w = weightsOf(spec, rec);
  p.clear().int4(a.file).bytes(rec.data(), rec.size());
  for (const std::string& x : w) p.bytes(x);
  Result r = a.data.run("i", p);
  // The statement returns a row for the inserted record; a result without one counts as a failure.
  return r && PQntuples(r.get()) == 1;
}

// As the engine updates: is the record locked by another block, then the write.
bool rawUpdate(Anchor& a, const FileSpec& spec, Params& p, const char* statement, std::vector<uint8_t>& rec,
               int64_t id, int64_t& ver) {
  // Byte 1000 is the low half of unit 500, which no key covers, so the data changes and the
  // weights do not. The byte wraps from 255 to 0.
  rec[1000] = uint8_t(rec[1000] + 1);
  p.clear().int4(a.file).int4(int32_t(id));
  // The lock check goes over its own session, as a round trip separate from the write. The two-key
  // advisory lock functions take int4, hence the narrowed id.
  Result l = a.locks.run("lo", p);
  std::vector<std::string> w = weightsOf(spec, rec);
  // The order is file, id, data, version, weights, and it has to match the engine's statement.
  // Here the id is sent as int8, unlike in the lock check.
  p.clear().int4(a.file).int8(id).bytes(rec.data(), rec.size()).int8(ver);
  for (const std::string& x : w) p.bytes(x);
  Result r = a.data.run(statement, p);
  if (!l || !r || int8At(r.get(), 0, 0) != 1) return false;
  // The caller's version follows the row without reading it again: after a successful update sent
  // with 7, the next one sends 8. It stays as it is on failure.
  ++ver;
  return true;
}

// Id and version of record n, found by its key 0.
bool recordAt(Anchor& a, int n, int64_t& id, int64_t& ver) {
  // Builds the weight as a hex bytea literal, since exec takes no parameters. The unsigned char
  // keeps a byte such as 0xE4 at two digits, "e4", instead of a sign-extended value.
  std::string hex;
  for (unsigned char ch : weight0(n)) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", ch);
    hex += b;
  }
  Result cur = a.data.exec("SELECT r.id, r.ver FROM recman_records r JOIN recman_keys k ON k.file = r.file AND "
                           "k.id = r.id WHERE k.key = 0 AND k.w = '\\x" + hex + "'");
  if (!cur || PQntuples(cur.get()) != 1) return false;
  // exec returns text, so the numbers are parsed here; int8At is for the binary results of run.
  id = std::atoll(PQgetvalue(cur.get(), 0, 0));
  ver = std::atoll(PQgetvalue(cur.get(), 0, 1));
  return true;
}

void Insert(benchmark::State& state, Side side) {
  // Each side has a file of its own that starts empty, so one side's inserts do not enlarge the
  // file the next side is measured on.
  OrderFile* f = orderFile(state, side == Side::files    ? "insert/files"
                                  : side == Side::server ? "insert/server"
                                                         : "insert/raw",
                           side != Side::files, 0);
  if (!f) return;
  if (side != Side::raw) {
    for (auto _ : state)
      if (Status st = f->insertNext()) state.SkipWithError(("insert " + std::to_string(st)).c_str());
    return;
  }
  Anchor a(*f);
  // The operands run in this order on purpose: the engine inserts once so that its session shows
  // the INSERT, and only then can adopt find it. A status other than 0 ends the benchmark before
  // anything is adopted.
  if (!a.ok() || f->insertNext() || !a.adopt(state, "i", "INSERT INTO recman_records")) return;
  FileSpec spec = orderSpec();
  Params p;
  for (auto _ : state)
    if (!rawInsert(a, spec, p, f->inserted++)) state.SkipWithError(("raw insert: " + a.data.error()).c_str());
}

void GetEqual(benchmark::State& state, Side side) {
  // The server and raw sides read the same file, which no benchmark changes, so they can share it
  // and its 5000 records.
  OrderFile* f = orderFile(state, side == Side::files ? "reads/files" : "reads/server", side != Side::files, kRecords);
  if (!f) return;
  std::vector<uint8_t> buf(1640);
  auto engineRead = [&](int i) {
    std::u16string k = number(i, 8);
    uint16_t len = 1640;
    return f->engine->call(op::getEqual, f->pb, buf.data(), len, k, 0);
  };
  int n = 0;
  if (side != Side::raw) {
    for (auto _ : state)
      if (engineRead((n++ * 7919) % kRecords)) state.SkipWithError("get equal");
    return;
  }
  Anchor a(*f);
  // One read through the engine puts its get-equal statement into the server's view; the marker
  // picks the form that compares the weight with $3.
  if (!a.ok() || engineRead(1) || !a.adopt(state, "ke", "AND k.w = $3 ORDER BY")) return;
  Params p;
  for (auto _ : state) {
    int i = (n++ * 7919) % kRecords;
    // The parameters are file, key number and weight. Key 0 is the one weight0 computes.
    p.clear().int4(a.file).int2(0).bytes(weight0(i));
    Result r = a.data.run("ke", p);
    if (!r || PQntuples(r.get()) != 1) {
      state.SkipWithError("raw get equal");
      break;
    }
    // Copies the record out of the result, so that the raw side also delivers it into a caller's
    // buffer as the engine does. Column 2 is the record data.
    std::memcpy(buf.data(), PQgetvalue(r.get(), 0, 2), size_t(PQgetlength(r.get(), 0, 2)));
  }
}

// The key entry found on its own before its record is joined: a plan the
// server can keep (the joined form is planned afresh on every call).
const char* const kAfterInSubquery =
    "SELECT r.id, r.ver, r.data, k.w FROM (SELECT w, id FROM recman_keys WHERE file = $1 AND key = $2 AND "
    "(w, id) > ($3, $4) ORDER BY w, id LIMIT 1) k JOIN recman_records r ON r.file = $1 AND r.id = k.id";

// Walks a key one record per call; on the raw side `ahead` rows per round
// trip, or with the key entry in a subquery. Key 4 holds one value in every
// record.
void GetNext(benchmark::State& state, Side side, int ahead, int keyNum, bool subquery = false) {
  OrderFile* f = orderFile(state, side == Side::files ? "reads/files" : "reads/server", side != Side::files, kRecords);
  if (!f) return;
  std::vector<uint8_t> buf(1640);
  std::u16string key;
  // `key` lives outside the lambda, so that all steps of the walk work on the same key buffer.
  auto engineStep = [&](bool first) {
    uint16_t len = 1640;
    return f->engine->call(first ? op::getFirst : op::getNext, f->pb, buf.data(), len, key, keyNum);
  };
  // Starting at the end makes the first step a get-first. A status other than 0 sets it again, so
  // a walk that runs off the last record starts over, at the cost of one iteration without a
  // record.
  bool atEnd = true;
  if (side != Side::raw) {
    for (auto _ : state) atEnd = engineStep(atEnd) != 0;
    return;
  }
  Anchor a(*f);
  std::string after;
  // Each engine step comes directly before the adopt that needs its statement: get-first for "kf",
  // then get-next for the continuation. With `subquery` the engine's continuation goes under the
  // unused name "kx", because "ka" must stay free: a session cannot prepare the same name twice.
  if (!a.ok() || engineStep(true) || !a.adopt(state, "kf", "k.key = $2 ORDER BY k.w, k.id LIMIT 1") ||
      engineStep(false) || !a.adopt(state, subquery ? "kx" : "ka", "(k.w, k.id) > ($3, $4)", &after))
    return;
  if (subquery && !a.data.prepare("ka", kAfterInSubquery)) {
    state.SkipWithError("subquery statement");
    return;
  }
  if (ahead > 1) {
    // Searches from the back to hit the final LIMIT, whose 7 characters are replaced: with ahead
    // 8, "LIMIT 1" becomes "LIMIT 8". Everything else stays the engine's text.
    size_t at = after.rfind("LIMIT 1");
    if (at == std::string::npos || !a.data.prepare("kn", after.replace(at, 7, "LIMIT " + std::to_string(ahead)))) {
      state.SkipWithError("read-ahead statement");
      return;
    }
  }
  Params p;
  Result batch;
  int row = 0;
  // Weight and id of the last row handed out, copied because they must outlive the batch they came
  // from.
  std::string w;
  int64_t id = 0;
  for (auto _ : state) {
    // A round trip happens only when the batch is used up. With ahead 8, the first iteration
    // fetches one row with "kf", the second fetches eight with "kn", and the third to ninth take
    // theirs from memory.
    if (!batch || row >= PQntuples(batch.get())) {
      // The start statement takes just file and key number; the continuation also takes the
      // position. The id in it separates entries of equal weight, without which a walk of key 4,
      // where all weights are equal, could not advance.
      if (atEnd) p.clear().int4(a.file).int2(int16_t(keyNum));
      else p.clear().int4(a.file).int2(int16_t(keyNum)).bytes(w).int8(id);
      batch = a.data.run(atEnd ? "kf" : ahead > 1 ? "kn" : "ka", p);
      row = 0;
      if (!batch) {
        state.SkipWithError("raw get next");
        break;
      }
      // The end of the key is no error. Dropping the batch and setting atEnd makes the next
      // iteration start over with "kf", and this empty trip counts as an iteration, as it does on
      // the engine's side.
      if (PQntuples(batch.get()) == 0) {
        batch.reset();
        atEnd = true;
        continue;
      }
    }
    std::memcpy(buf.data(), PQgetvalue(batch.get(), row, 2), size_t(PQgetlength(batch.get(), row, 2)));
    id = int8At(batch.get(), row, 0);
    w.assign(PQgetvalue(batch.get(), row, 3), size_t(PQgetlength(batch.get(), row, 3)));
    atEnd = false;
    ++row;
  }
}

// Rewrites record 500 without changing its keys; `changedOnly` keeps the key
// entries whose weight stays as they are.
void Update(benchmark::State& state, Side side, bool changedOnly) {
  // One file per side, so that the row versions left by one side's updates do not slow down
  // another's.
  OrderFile* f = orderFile(state, side == Side::files    ? "update/files"
                                  : side == Side::server ? "update/server"
                                                         : "update/raw",
                           side != Side::files, 1000);
  if (!f) return;
  std::vector<uint8_t> rec = record(500);
  std::u16string key = number(500, 8);
  uint16_t len = 1640;
  // Reads the stored record into rec before the first update; the updates that follow on this
  // position block change rec and write it back.
  if (f->engine->call(op::getEqual, f->pb, rec.data(), len, key, 0)) {
    state.SkipWithError("get equal");
    return;
  }
  auto engineUpdate = [&] {
    rec[1000] = uint8_t(rec[1000] + 1);
    len = 1640;
    return f->engine->call(op::update, f->pb, rec.data(), len, key, 0);
  };
  if (side != Side::raw) {
    for (auto _ : state)
      if (engineUpdate()) state.SkipWithError("update");
    return;
  }
  Anchor a(*f);
  std::string sql;
  // A single engine update has to leave both statements in view. That works because the write and
  // the lock check are sent by different sessions, each showing its own last statement.
  if (!a.ok() || engineUpdate() || !a.adopt(state, "u", "UPDATE recman_records", &sql) ||
      !a.adopt(state, "lo", "THEN NOT pg_advisory_unlock"))
    return;
  // Adds a condition to the join of stored and new key entries, giving "AND k.key = v.key AND k.w
  // IS DISTINCT FROM v.w", so entries with an equal weight are not rewritten. If the engine's text
  // no longer contains the match, the benchmark is skipped.
  if (changedOnly) {
    const std::string match = "AND k.key = v.key";
    size_t at = sql.find(match);
    if (at == std::string::npos ||
        !a.data.prepare("uc", sql.insert(at + match.size(), " AND k.w IS DISTINCT FROM v.w"))) {
      state.SkipWithError("changed-keys statement");
      return;
    }
  }
  // Read after the engine's update above, which has already changed the version; a value fetched
  // earlier would be out of date.
  int64_t id = 0, ver = 0;
  if (!recordAt(a, 500, id, ver)) {
    state.SkipWithError("record 500");
    return;
  }
  FileSpec spec = orderSpec();
  Params p;
  for (auto _ : state)
    if (!rawUpdate(a, spec, p, changedOnly ? "uc" : "u", rec, id, ver)) {
      state.SkipWithError(("raw update: " + a.data.error()).c_str());
      break;
    }
}

// The engine's call (a status) and raw libpq's (true when it worked) by
// turns, each timed on its own.
template <class EngineCall, class RawCall>
void byTurns(benchmark::State& state, EngineCall engineCall, RawCall rawCall) {
  using Clock = std::chrono::steady_clock;
  // The braces matter: a duration declared without an initializer would hold an indeterminate
  // value.
  Clock::duration engineTime{}, rawTime{};
  for (auto _ : state) {
    // Three clock readings bound two calls, t1 being both the end of the engine's and the start of
    // libpq's. The benchmark's own time covers the pair, so the separate times are summed here.
    auto t0 = Clock::now();
    Status st = engineCall();
    auto t1 = Clock::now();
    bool raw = rawCall();
    auto t2 = Clock::now();
    engineTime += t1 - t0;
    rawTime += t2 - t1;
    if (st || !raw) {
      state.SkipWithError("a call by turns failed");
      break;
    }
  }
  // Avoids a division by zero when the loop ended without a counted iteration.
  double n = double(state.iterations() ? state.iterations() : 1);
  double e = std::chrono::duration<double, std::micro>(engineTime).count() / n;
  double r = std::chrono::duration<double, std::micro>(rawTime).count() / n;
  // Collector stores these under names such as "PairedWrites/insert#ratio". With 300 us for the
  // engine and 200 us for libpq, the ratio is 1.5.
  state.counters["recman_us"] = e;
  state.counters["libpq_us"] = r;
  state.counters["ratio"] = r > 0 ? e / r : 0;
}

// The engine and raw libpq by turns on one file, each timed on its own, so
// that the ratio holds while the load of a shared machine (and its disk)
// changes: inserts, or updates of two records.
void PairedWrites(benchmark::State& state, bool update) {
  OrderFile* f = orderFile(state, update ? "paired/update" : "paired/insert", true, update ? 1000 : 0);
  if (!f) return;
  Anchor a(*f);
  // The engine updates record 500 and libpq record 600. On a shared record, each engine update
  // would outdate the version that rawUpdate carries along.
  std::vector<uint8_t> mine = record(500), theirs = record(600);
  std::u16string key = number(500, 8);
  uint16_t len = 1640;
  auto engineWrite = [&] {
    if (!update) return f->insertNext();
    mine[1000] = uint8_t(mine[1000] + 1);
    len = 1640;
    return f->engine->call(op::update, f->pb, mine.data(), len, key, 0);
  };
  int64_t id = 0, ver = 0;
  // The engine must write once before adopt can find its statement, and for updates the record is
  // read before that. Only updates need the lock check and the id and version of record 600.
  if (!a.ok() || (update && f->engine->call(op::getEqual, f->pb, mine.data(), len, key, 0)) || engineWrite() ||
      !a.adopt(state, update ? "u" : "i", update ? "UPDATE recman_records" : "INSERT INTO recman_records") ||
      (update && (!a.adopt(state, "lo", "THEN NOT pg_advisory_unlock") || !recordAt(a, 600, id, ver))))
    return;
  FileSpec spec = orderSpec();
  Params p;
  byTurns(state, engineWrite, [&] {
    return update ? rawUpdate(a, spec, p, "u", theirs, id, ver) : rawInsert(a, spec, p, f->inserted++);
  });
}

// The statements of an open: the catalogue lookup and the file's shared mark.
bool adoptOpen(benchmark::State& state, OrderFile& f, Anchor& a) {
  // A second position block, as the file is already open on f.pb. Both statements are looked up
  // before the close, whose own statements could take their place in the view.
  PositionBlock pb;
  if (f.engine->open(pb, f.path)) return false;
  bool adopted = a.adopt(state, "fl", "FROM recman_files WHERE name") &&
                 a.adopt(state, "ls", "pg_try_advisory_lock_shared");
  f.engine->close(pb);
  return adopted;
}

// Lookup and shared lock stand for the open, the unlock for the close. The name can be bound in
// binary because the binary form of text is its bytes. Unlocking everything is enough, since this
// session holds no other locks.
bool rawOpenClose(Anchor& a, Params& p) {
  p.clear().bytes(std::string(kName));
  Result r = a.data.run("fl", p);
  p.clear().int4(a.file).int4(0);
  Result l = a.locks.run("ls", p);
  Result u = a.locks.exec("SELECT pg_advisory_unlock_all()");
  return r && PQntuples(r.get()) == 1 && l && u;
}

// Opening a file that is open on another block already and closing it again.
void OpenClose(benchmark::State& state, Side side) {
  OrderFile* f = orderFile(state, side == Side::files ? "open/files" : "open/server", side != Side::files, 10);
  if (!f) return;
  if (side != Side::raw) {
    for (auto _ : state) {
      // A new block for each round; f->pb keeps the file open throughout, so the close here is
      // never the last one.
      PositionBlock pb;
      if (f->engine->open(pb, f->path) || f->engine->close(pb)) state.SkipWithError("open/close");
    }
    return;
  }
  Anchor a(*f);
  if (!a.ok() || !adoptOpen(state, *f, a)) return;
  Params p;
  for (auto _ : state)
    if (!rawOpenClose(a, p)) {
      state.SkipWithError("raw open/close");
      break;
    }
}

// Open and close as in OpenClose, the engine and raw libpq by turns.
void PairedOpenClose(benchmark::State& state) {
  OrderFile* f = orderFile(state, "open/server", true, 10);
  if (!f) return;
  Anchor a(*f);
  if (!a.ok() || !adoptOpen(state, *f, a)) return;
  Params p;
  byTurns(
      state,
      [&] {
        PositionBlock pb;
        // The close runs only after a successful open, and the first status other than 0 is the
        // result.
        Status st = f->engine->open(pb, f->path);
        return st ? st : f->engine->close(pb);
      },
      [&] { return rawOpenClose(a, p); });
}

// Orientation: a bare round trip, and an advisory lock taken and given back.
void RoundTrip(benchmark::State& state) {
  // Borrows the file of the open benchmarks just for its database; the statement itself touches no
  // table.
  OrderFile* f = orderFile(state, "open/server", true, 10);
  if (!f) return;
  RawPg c(f->conninfo);
  if (!c.prepare("one", "SELECT 1")) return state.SkipWithError("prepare");
  Params p;
  for (auto _ : state)
    if (!c.run("one", p)) state.SkipWithError("round trip");
}

void AdvisoryLockPair(benchmark::State& state) {
  OrderFile* f = orderFile(state, "open/server", true, 10);
  if (!f) return;
  RawPg c(f->conninfo);
  // Both statements run on the same connection, as a session-level advisory lock can only be given
  // back by the session that holds it.
  if (!c.prepare("l", "SELECT pg_try_advisory_lock($1, $2)") || !c.prepare("u", "SELECT pg_advisory_unlock($1, $2)"))
    return state.SkipWithError("prepare");
  Params p;
  for (auto _ : state) {
    p.clear().int4(999).int4(7);
    Result l = c.run("l", p);
    Result u = c.run("u", p);
    if (!l || !u) state.SkipWithError("lock pair");
  }
}

// Keeps each run's time for the table at the end.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Colours only when standard output is a terminal, so that redirected output has no escape
  // codes.
  Collector() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // Failed runs and aggregates such as mean or median are left out of the table. With
    // repetitions, the last one's time stands.
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
        std::string name = r.benchmark_name();
        // Turns "Insert/files/real_time" into "Insert/files", the form in which printRatios looks
        // it up.
        size_t cut = name.find("/real_time");
        if (cut != std::string::npos) name.erase(cut);
        micros[name] = r.GetAdjustedRealTime();
        for (const auto& [counter, value] : r.counters) micros[name + "#" + counter] = value;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> micros;
};

void printRatios(const std::map<std::string, double>& t) {
  // A benchmark that was filtered out or skipped reads as 0, and the ratios test their divisor for
  // that.
  auto at = [&](const std::string& n) {
    auto it = t.find(n);
    return it == t.end() ? 0.0 : it->second;
  };
  std::printf("\n%-10s %10s %10s %10s %12s %12s\n", "operation", "files us", "server us", "libpq us", "server/libpq",
              "server/files");
  for (const char* op : {"Insert", "GetEqual", "GetNext", "GetNext4", "Update", "OpenClose"}) {
    std::string o = op, tail;
    // Key 4 has its own row label but no function of its own: its times are found under
    // "GetNext/files_key4", "GetNext/server_key4" and "GetNext/raw_libpq_key4".
    if (o == "GetNext4") o = "GetNext", tail = "_key4";
    double fi = at(o + "/files" + tail), s = at(o + "/server" + tail), r = at(o + "/raw_libpq" + tail);
    std::printf("%-10s %10.1f %10.1f %10.1f %11.2fx %11.2fx %s\n", op, fi, s, r, r > 0 ? s / r : 0.0,
                fi > 0 ? s / fi : 0.0, r > 0 && s / r <= 1.5 ? "" : "  over 1.5x");
  }
  std::printf("\nget next, raw libpq reading 8 rows per round trip: %.1f us per row (%.2fx of one row per trip)\n",
              at("GetNext/raw_libpq_read_ahead_8"),
              at("GetNext/raw_libpq") > 0 ? at("GetNext/raw_libpq_read_ahead_8") / at("GetNext/raw_libpq") : 0.0);
  // The empty suffix is key 0. Each subquery time is set against the joined form on the same key.
  for (const char* k : {"", "_key4"})
    std::printf("get next%s, raw libpq with the key entry in a subquery: %.1f us (%.2fx of the joined form)\n", k,
                at(std::string("GetNext/raw_libpq_subquery") + k),
                at(std::string("GetNext/raw_libpq") + k) > 0
                    ? at(std::string("GetNext/raw_libpq_subquery") + k) / at(std::string("GetNext/raw_libpq") + k)
                    : 0.0);
  std::printf("update, raw libpq writing only key entries whose weight changed: %.1f us (%.2fx)\n",
              at("Update/raw_libpq_changed_keys_only"),
              at("Update/raw_libpq") > 0 ? at("Update/raw_libpq_changed_keys_only") / at("Update/raw_libpq") : 0.0);
  for (const char* w : {"PairedWrites/insert", "PairedWrites/update", "PairedOpenClose"}) {
    std::string n = w;
    std::printf("%s by turns on one file: record manager %.1f us, libpq %.1f us, %.2fx\n", w,
                at(n + "#recman_us"), at(n + "#libpq_us"), at(n + "#ratio"));
  }
  std::printf("round trip %.1f us, advisory lock and unlock %.1f us\n", at("RoundTrip/raw_libpq"),
              at("AdvisoryLockPair/raw_libpq"));
}

// Real time: most of an operation is spent waiting for the server.
#define SERVER_BENCH(...) BENCHMARK_CAPTURE(__VA_ARGS__)->UseRealTime()->Unit(benchmark::kMicrosecond)

}  // namespace

// The second argument becomes part of the name, here "Insert/files". printRatios looks results up
// by these names, so a rename has to be made in both places.
SERVER_BENCH(Insert, files, Side::files);
SERVER_BENCH(Insert, server, Side::server);
SERVER_BENCH(Insert, raw_libpq, Side::raw);
SERVER_BENCH(GetEqual, files, Side::files);
SERVER_BENCH(GetEqual, server, Side::server);
SERVER_BENCH(GetEqual, raw_libpq, Side::raw);
// After the side come the rows per round trip and the key number; the engine sides ignore the
// former.
SERVER_BENCH(GetNext, files, Side::files, 1, 0);
SERVER_BENCH(GetNext, server, Side::server, 1, 0);
SERVER_BENCH(GetNext, raw_libpq, Side::raw, 1, 0);
SERVER_BENCH(GetNext, raw_libpq_read_ahead_8, Side::raw, 8, 0);
SERVER_BENCH(GetNext, raw_libpq_subquery, Side::raw, 1, 0, true);
SERVER_BENCH(GetNext, files_key4, Side::files, 1, 4);
SERVER_BENCH(GetNext, server_key4, Side::server, 1, 4);
SERVER_BENCH(GetNext, raw_libpq_key4, Side::raw, 1, 4);
SERVER_BENCH(GetNext, raw_libpq_subquery_key4, Side::raw, 1, 4, true);
SERVER_BENCH(Update, files, Side::files, false);
SERVER_BENCH(Update, server, Side::server, false);
SERVER_BENCH(Update, raw_libpq, Side::raw, false);
SERVER_BENCH(Update, raw_libpq_changed_keys_only, Side::raw, true);
SERVER_BENCH(PairedWrites, insert, false);
SERVER_BENCH(PairedWrites, update, true);
SERVER_BENCH(OpenClose, files, Side::files);
SERVER_BENCH(OpenClose, server, Side::server);
SERVER_BENCH(OpenClose, raw_libpq, Side::raw);
BENCHMARK(PairedOpenClose)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTrip)->Name("RoundTrip/raw_libpq")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AdvisoryLockPair)->Name("AdvisoryLockPair/raw_libpq")->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Checked before the cluster starts, so that a mistyped option ends the run at once.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Cluster c;
  if (!c.ok()) return 1;
  cluster = &c;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // Must come before c is destroyed at the end of main: closing the order files needs a running
  // server.
  files().clear();
  printRatios(collector.micros);
  benchmark::Shutdown();
  return 0;
}
