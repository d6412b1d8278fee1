// Walks that read ahead: where a read costs a round trip, get-next,
// get-previous, step-next and step-previous fetch several rows at once and
// deliver them one by one. Rows read ahead are delivered as they were when
// they arrived, as if the walk had read each of them then: an update or
// delete of one that another workstation changed or deleted since gives 80,
// as for any record changed after it was read. A write through the engine,
// or any call that moves the block's position elsewhere, drops them.
#include "engine_impl.h"

#include <algorithm>
#include <utility>

namespace recman::detail {

namespace {

// The first round trip of a walk asks for a few rows (a walk may stop after
// one or two); each further one for twice as many, up to the backend's most.
constexpr size_t kFirstBatch = 8;
// And never more than about this much record data at once.
constexpr size_t kBatchBytes = 512 * 1024;

}  // namespace

Status Store::keyRun(size_t key, KeyQuery q, const std::string& weight, int64_t id, size_t, std::vector<Row>& rows) {
  rows.resize(1);
  rows[0].weight.clear();
  Status st = this->key(key, q, &weight, id, rows[0]);
  if (st != status::ok) rows.clear();
  return st == kNoRow ? status::ok : st;
}

Status Store::stepRun(StepQuery q, int64_t id, size_t, std::vector<Row>& rows) {
  rows.resize(1);
  Status st = step(q, id, rows[0]);
  if (st != status::ok) rows.clear();
  return st == kNoRow ? status::ok : st;
}

Status readAhead(Engine::Impl& e, Cursor& c, ReadAhead::Walk walk, int key, Row& row, bool& used) {
  size_t most = e.backend->readAhead();
  used = most > 0;
  if (!used) return status::ok;
  ReadAhead& a = c.ahead;
  if (a.walk != walk || a.key != key || a.writes != e.writes) a.drop();
  if (a.at < a.rows.size()) {
    std::swap(row, a.rows[a.at++]);
    return status::ok;
  }
  size_t record = std::max<size_t>(c.file->spec.recordLength, 1);
  size_t limit = a.walk == ReadAhead::Walk::none ? kFirstBatch : a.batch * 2;
  limit = std::clamp<size_t>(limit, 1, std::max<size_t>(1, std::min(most, kBatchBytes / record)));
  Store& store = c.file->store();
  Status st = status::ok;
  switch (walk) {
    case ReadAhead::Walk::keyNext:
      st = store.keyRun(size_t(key), KeyQuery::After, c.posWeight, c.posId, limit, a.rows);
      break;
    case ReadAhead::Walk::keyPrevious:
      st = store.keyRun(size_t(key), KeyQuery::Before, c.posWeight, c.posId, limit, a.rows);
      break;
    case ReadAhead::Walk::stepNext: st = store.stepRun(StepQuery::Next, c.phys, limit, a.rows); break;
    case ReadAhead::Walk::stepPrevious: st = store.stepRun(StepQuery::Previous, c.phys, limit, a.rows); break;
    case ReadAhead::Walk::none: break;
  }
  if (st != status::ok || a.rows.empty()) {
    a.drop();
    return st == status::ok ? kNoRow : st;
  }
  a.walk = walk;
  a.key = key;
  a.writes = e.writes;
  a.batch = limit;
  a.at = 1;
  std::swap(row, a.rows[0]);
  return status::ok;
}

}  // namespace recman::detail
