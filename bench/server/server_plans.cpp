// The server's plans for the record manager's get-next statement on skewed
// keys of an order file, among the records of 2,000 small document files:
// EXPLAIN (ANALYZE, BUFFERS) of the row-value form the engine sends and of
// the split form, each as a custom and as a generic plan. Then the plan of
// an update of one record rewritten many times over.
#include "cluster.h"
#include "order_records.h"
#include "raw_pg.h"

#include <recman/engine.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace recman;
using namespace order_records;
using namespace server_bench;

namespace {

constexpr int kRecords = 10000;

// Writes bytes as an SQL literal: 00 41 becomes '\x0041'::bytea. The cast to uint8_t keeps bytes
// above 7F at two digits where char is signed.
std::string hex(const char* p, size_t n) {
  std::string s = "'\\x";
  for (size_t i = 0; i < n; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", unsigned(uint8_t(p[i])));
    s += b;
  }
  return s + "'::bytea";
}

// Reports the failing statement together with the server's message, so that main can chain calls
// with || and simply return.
bool run(RawPg& c, const std::string& sql) {
  if (c.exec(sql)) return true;
  std::fprintf(stderr, "%s\n%s\n", sql.c_str(), c.error().c_str());
  return false;
}

// Prints the plan; true when the scan of the key entries seeks to the
// position (the row comparison is an index condition, not a filter).
bool explain(RawPg& c, const std::string& label, const std::string& statement, bool checkSeek = true) {
  // ANALYZE really executes the statement, so a writing one has to be wrapped in a transaction by
  // the caller. COSTS OFF leaves out the estimates.
  Result r = c.exec("EXPLAIN (ANALYZE, BUFFERS, COSTS OFF) " + statement);
  if (!r) {
    std::fprintf(stderr, "%s\n", c.error().c_str());
    return false;
  }
  // Two findings from the plan's text: `seek` when an index condition holds the position, either
  // as a row comparison or as an id comparison, and `filtered` when rows were thrown away or
  // sorted. A good plan has the first without the second, since an index condition alone does not
  // rule out a sort.
  bool seek = false, filtered = false;
  std::printf("-- %s\n", label.c_str());
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    std::string line = PQgetvalue(r.get(), i, 0);
    std::printf("   %s\n", line.c_str());
    bool cond = line.find("Index Cond") != std::string::npos;
    if (cond && (line.find("ROW(w, id) >") != std::string::npos || line.find("(id > ") != std::string::npos))
      seek = true;
    if (line.find("Rows Removed by Filter") != std::string::npos || line.find("Sort Key") != std::string::npos)
      filtered = true;
  }
  if (!checkSeek) return true;
  std::printf("   => %s\n\n", seek && !filtered ? "index seek to the position, no sort"
                                                 : "no straight seek: rows scanned, filtered or sorted");
  return seek && !filtered;
}

}  // namespace

int main() {
  // Declared first and so destroyed last, after the engine and the connection below have gone.
  Cluster cluster;
  std::string db = cluster.freshDatabase("plans");
  if (db.empty()) return 1;
  std::string dir = tempFolder("q6plans");
  Options o;
  o.server = db;
  o.serverRoot = dir;
  Engine engine(o);
  PositionBlock pb;
  std::string path = dir + "/AUFTVE02.DTA";
  if (engine.create(path, orderSpec(), true) || engine.open(pb, path)) return 1;
  std::printf("filling an order file of %d records ...\n", kRecords);
  for (int i = 0; i < kRecords; ++i) {
    std::vector<uint8_t> r = record(i);
    uint16_t len = uint16_t(r.size());
    std::u16string k;
    if (engine.call(op::insert, pb, r.data(), len, k, 0)) return 1;
  }
  // Connects to the same database as the engine, because sessionStatement only looks at sessions
  // of the current database.
  RawPg c(db);
  // The engine's own statements, as its sessions sent them.
  std::vector<uint8_t> buf(1640);
  std::u16string key;
  uint16_t len = 1640;
  // Get-first sets the position that get-next continues from. The get-next comes last, so its
  // statement is the one the session still shows.
  engine.call(op::getFirst, pb, buf.data(), len, key, 4);
  len = 1640;
  engine.call(op::getNext, pb, buf.data(), len, key, 4);
  std::string after = sessionStatement(c.get(), "(k.w, k.id) > ($3, $4)");
  if (after.empty()) return 1;
  std::string split = after;
  // 22 is the length of the replaced text. The two forms are not equivalent: the split one stays
  // within entries of the same weight, while the row comparison also goes on to the next weight.
  split.replace(split.find("(k.w, k.id) > ($3, $4)"), 22, "k.w = $3 AND k.id > $4");

  // The key entry found first on its own, then its record: no join order
  // for a generic plan to get wrong.
  const std::string nested =
      "SELECT r.id, r.ver, r.data, k.w FROM (SELECT w, id FROM recman_keys WHERE file = $1 AND key = $2 AND "
      "(w, id) > ($3, $4) ORDER BY w, id LIMIT 1) k JOIN recman_records r ON r.file = $1 AND r.id = k.id";

  Result fr = c.exec("SELECT id FROM recman_files WHERE name = 'AUFTVE02.DTA'");
  // Kept as text, since it is only pasted into further statements.
  std::string file = PQgetvalue(fr.get(), 0, 0);
  std::printf("adding 2,000 document files of 10 records each ...\n\n");
  // The chain stops at the first failure, and its order matters: files, then records, then key
  // entries, and ANALYZE after the filling so that the planner knows the final tables. New ids are
  // 1000000000 + file * 100 + row number, so row 3 of file 7 gets 1000000703. With ten rows per
  // file these ids cannot meet, and the key entries use the same formula to match their records.
  if (!run(c, "INSERT INTO recman_files(name, spec) SELECT 'AUF/D' || g || '.DTA', spec FROM recman_files, "
              "generate_series(1, 2000) g WHERE id = " + file) ||
      !run(c, "CREATE TEMP TABLE src AS SELECT row_number() OVER (ORDER BY id) AS rn, id, data FROM recman_records "
              "WHERE file = " + file + " ORDER BY id LIMIT 10") ||
      !run(c, "INSERT INTO recman_records(file, id, ver, data) SELECT f.id, 1000000000 + f.id::int8 * 100 + s.rn, 0, "
              "s.data FROM recman_files f, src s WHERE f.id <> " + file) ||
      !run(c, "INSERT INTO recman_keys(file, key, w, id, uniq) SELECT f.id, k.key, k.w, 1000000000 + f.id::int8 * 100 "
              "+ s.rn, k.uniq FROM recman_files f, src s JOIN recman_keys k ON k.file = " + file +
              " AND k.id = s.id WHERE f.id <> " + file) ||
      !run(c, "ANALYZE") || !run(c, "PREPARE ka(int4, int2, bytea, int8) AS " + after) ||
      !run(c, "PREPARE ks(int4, int2, bytea, int8) AS " + split) ||
      !run(c, "PREPARE kn(int4, int2, bytea, int8) AS " + nested))
    return 1;

  std::printf("get next, as the engine sends it:\n   %s\n\nthe key entry in a subquery:\n   %s\n\n", after.c_str(),
              nested.c_str());
  int seeks = 0, cases = 0;
  for (int k : {0, 2, 3, 4}) {
    // The number of distinct weights shows how skewed the key is; 1 means that only the id tells
    // entries apart.
    Result d = c.exec("SELECT count(DISTINCT w) FROM recman_keys WHERE file = " + file + " AND key = " +
                      std::to_string(k));
    // Skips 5000 entries in key order. From there, a plan that scans from the start of the key has
    // to pass over half of the file, which shows in its row and buffer counts.
    Result pos = c.exec("SELECT w, id FROM recman_keys WHERE file = " + file + " AND key = " + std::to_string(k) +
                        " ORDER BY w, id OFFSET " + std::to_string(kRecords / 2) + " LIMIT 1");
    if (!d || !pos || PQntuples(pos.get()) != 1) return 1;
    // The weight comes back as text (\x...); as a literal it is the same.
    std::string w = std::string("'") + PQgetvalue(pos.get(), 0, 0) + "'::bytea";
    // EXECUTE takes its values as SQL text: file, key, weight and id, in the order of $1 to $4.
    std::string args = "(" + file + ", " + std::to_string(k) + ", " + w + ", " + PQgetvalue(pos.get(), 0, 1) + ")";
    std::printf("==== key %d: %s distinct values, position in the middle of the file\n\n", k,
                PQgetvalue(d.get(), 0, 0));
    // auto: what a session that ran the statement ten times gets, as the engine's does.
    for (const char* mode : {"force_custom_plan", "force_generic_plan", "auto"}) {
      // A forced custom plan is made with the actual values, a forced generic one without them, so
      // the first two modes show both extremes and "auto" the server's own choice.
      if (!run(c, std::string("SET plan_cache_mode = ") + mode)) return 1;
      // Ten runs go past the five custom plans PostgreSQL makes before it considers a generic one.
      for (int i = 0; i < 10 && std::string(mode) == "auto"; ++i)
        if (!run(c, "EXECUTE ka" + args) || !run(c, "EXECUTE ks" + args) || !run(c, "EXECUTE kn" + args)) return 1;
      // explain returns true for a seek, which adds 1. Four keys, three modes and three statements
      // make 36 cases.
      seeks += explain(c, std::string("row-value form, ") + mode, "EXECUTE ka" + args);
      seeks += explain(c, std::string("split form (k.w = $3 AND k.id > $4), ") + mode, "EXECUTE ks" + args);
      seeks += explain(c, std::string("row-value form, key entry in a subquery of its own, ") + mode,
                       "EXECUTE kn" + args);
      cases += 3;
    }
  }
  run(c, "RESET plan_cache_mode");
  std::printf("seeks in %d of %d plans\n\n", seeks, cases);

  // One record rewritten over and over with its keys unchanged: what each
  // update leaves behind in the key entries.
  std::u16string k0 = number(500, 8);
  // Set again before the call, as the variable has been through earlier calls.
  len = 1640;
  if (engine.call(op::getEqual, pb, buf.data(), len, k0, 0)) return 1;
  // Three rounds timed apart, so that a slowdown from piled-up row versions shows as a rising
  // average. They are printed as updates 1 to 500, 501 to 1000 and 1001 to 1500.
  for (int round = 0; round < 3; ++round) {
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < 500; ++i) {
      buf[1000] = uint8_t(buf[1000] + 1);
      len = 1640;
      if (engine.call(op::update, pb, buf.data(), len, k0, 0)) return 1;
    }
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count() / 500;
    std::printf("updates %4d to %4d of one record: %.0f us each\n", round * 500 + 1, round * 500 + 500, us);
  }
  // Taken right after the loop, while the session still shows the update as its last statement.
  std::string update = sessionStatement(c.get(), "UPDATE recman_records");
  // Reads id, version and data after the 1500 updates, so that the explained update carries the
  // current version and finds its row.
  Result cur = c.exec("SELECT r.id, r.ver, encode(r.data, 'hex') FROM recman_records r JOIN recman_keys k ON "
                      "k.file = r.file AND k.id = r.id WHERE k.file = " + file + " AND k.key = 0 AND k.w = " +
                      hex(weight0(500).data(), weight0(500).size()));
  if (update.empty() || !cur || PQntuples(cur.get()) != 1) return 1;
  // Sorted by key number, because the weights are appended below as consecutive parameters in key
  // order.
  Result keys = c.exec("SELECT encode(w, 'hex') FROM recman_keys WHERE file = " + file + " AND id = " +
                       PQgetvalue(cur.get(), 0, 0) + " ORDER BY key");
  // The order is that of the engine's statement: file, id, data, version, then one weight per key.
  std::string args = "(" + file + ", " + PQgetvalue(cur.get(), 0, 0) + ", '\\x" + PQgetvalue(cur.get(), 0, 2) +
                     "'::bytea, " + PQgetvalue(cur.get(), 0, 1);
  for (int i = 0; i < PQntuples(keys.get()); ++i) args += std::string(", '\\x") + PQgetvalue(keys.get(), i, 0) + "'::bytea";
  args += ")";
  std::printf("\nupdate, as the engine sends it:\n   %s\n\n", update.c_str());
  // The transaction is opened here because explain executes the update; the rollback below then
  // leaves the record as it was.
  if (!run(c, "PREPARE u AS " + update) || !run(c, "BEGIN")) return 1;
  explain(c, "update of that record (rolled back)", "EXECUTE u" + args, false);
  run(c, "ROLLBACK");
  // HOT updates are those that needed no new index entries. Set against all updates and the dead
  // rows, they show what the rewriting cost each table.
  Result stats = c.exec("SELECT relname, n_tup_upd, n_tup_hot_upd, n_dead_tup FROM pg_stat_user_tables WHERE relname "
                        "LIKE 'recman_%' ORDER BY relname");
  for (int i = 0; stats && i < PQntuples(stats.get()); ++i)
    std::printf("%-16s updated %8s, of them HOT %8s, dead rows %8s\n", PQgetvalue(stats.get(), i, 0),
                PQgetvalue(stats.get(), i, 1), PQgetvalue(stats.get(), i, 2), PQgetvalue(stats.get(), i, 3));
  engine.close(pb);
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
