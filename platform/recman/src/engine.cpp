/*
 * Dispatches record operations and manages the open files beneath them. A call finds its cursor by
 * handle and passes it to the record functions; an open goes through acquire, which serves a File
 * from the cache or asks the backend for one. A File is in use, pending (closed during a run),
 * idle or retired (no longer current at its path but still open), and releaseFile decides where it
 * goes after its last close. Runs collect pending files until flush makes them durable. The Impl
 * functions here take no lock: they count on the public method that calls them to hold the mutex.
 */
#include "engine_impl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace recman {

using namespace detail;

namespace {

// Counted in 16-bit characters of the key buffer, before hostPath turns them into UTF-8, so the
// path may have more bytes.
constexpr size_t kMaxNameChars = 255;

// Whether an operation may carry a lock bias: the reads by key, by address and in physical order.
// So 205 passes, while 202 (insert) and 215 (stat) are refused with status 1.
bool lockable(int base) {
  return (base >= op::getEqual && base <= op::getLast) || base == op::getDirect || base == op::stepNext ||
         base == op::stepFirst || base == op::stepLast || base == op::stepPrevious;
}

}  // namespace

Options Options::fromEnvironment() {
  Options o;
  // Text that is no number becomes 0 here, and with 0 evict() keeps no closed file at all.
  if (const char* v = std::getenv("RECMAN_CACHE_FILES")) o.cacheFiles = std::strtoul(v, nullptr, 10);
  if (const char* v = std::getenv("RECMAN_LOCK_WAIT_MS")) o.lockWaitMs = std::atoi(v);
  if (const char* v = std::getenv("RECMAN_SYNCHRONOUS")) {
    std::string s(v);
    // The cast matters: toupper is undefined for negative values, which a plain char can hold.
    for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // FULL needs no branch, since it is the default; an unknown word leaves that default as well.
    if (s == "OFF") o.synchronous = Sync::Off;
    else if (s == "NORMAL") o.synchronous = Sync::Normal;
    else if (s == "EXTRA") o.synchronous = Sync::Extra;
  }
  if (const char* v = std::getenv("RECMAN_SERVER")) o.server = v;
  if (o.lockWaitMs < 0) o.lockWaitMs = 0;
  return o;
}

// Converts UTF-16 to UTF-8 by hand, stopping at the first blank or NUL. U+00E4, for example,
// becomes the two bytes C3 A4.
std::string hostPath(std::u16string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    if (c == u' ' || c == 0) break;
    if (c == u'\\') c = u'/';
    // Joins a surrogate pair into one code point and skips its second half through ++i: D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as four bytes.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

Engine::Impl::~Impl() {
  // The order matters: the abort needs the transaction's block, and the flush collects raw
  // pointers from files and retired, so both must run before anything is cleared.
  abortTransaction();  // never committed by an engine that goes
  if (backend && (runs > 0 || !pending.empty())) flush();
  // Blocks first: their lock sets may hand connections back to the backend.
  cursors.clear();
  retired.clear();
  files.clear();
}

// Creates the backend on first need, so constructing an Engine touches no storage. While backend
// is still null, the next call tries again; lastError() then reads backendError.
Status Engine::Impl::storage() {
  if (backend) return status::ok;
  if (options.server.empty()) {
    backend = sqliteBackend(options);
    return status::ok;
  }
  Status st = status::ok;
  backend = serverBackend(options, st, backendError);
  return st;
}

Cursor* Engine::Impl::find(const PositionBlock& block) {
  auto it = cursors.find(block.handle);
  return it == cursors.end() ? nullptr : &it->second;
}

// Gives the File for a path without counting the new block: the caller must raise openBlocks and
// later call releaseFile. A cached File is checked against its path first and taken off the
// pending or idle list, so neither flush nor evict can drop it while it is in use.
Status Engine::Impl::acquire(File*& out, const std::string& path) {
  auto it = files.find(path);
  if (it != files.end()) {
    Cached& c = it->second;
    Status st = status::ok;
    // A file closed in this run is in use until the durable point, and is
    // checked as such.
    bool current = backend->stillCurrent(*c.file, st);
    if (c.file->pending) {
      pending.erase(std::find(pending.begin(), pending.end(), c.file.get()));
      c.file->pending = false;
    }
    if (current) {
      if (c.isIdle) {
        idleOrder.erase(c.idle);
        c.isIdle = false;
      }
      out = c.file.get();
      return status::ok;
    }
    // Replaced, renamed, deleted or changed on disk: never serve the old
    // database. One still in use stays open for its blocks until they close.
    if (c.isIdle) idleOrder.erase(c.idle);
    // Cursors hold raw File pointers, so a File with open blocks moves to retired instead of being
    // destroyed; releaseFile deletes it after the last close.
    if (c.file->openBlocks > 0) retired.push_back(std::move(c.file));
    files.erase(it);
    if (st != status::ok) return st;
  }
  std::unique_ptr<File> f;
  if (Status st = backend->open(path, f)) return st;
  out = f.get();
  files[path].file = std::move(f);
  return status::ok;
}

// Drops one block's claim on a File. After the last one, f may already be destroyed when this
// returns, so callers must not touch it again.
void Engine::Impl::releaseFile(File* f) {
  if (--f->openBlocks > 0) return;
  for (auto it = retired.begin(); it != retired.end(); ++it)
    if (it->get() == f) {
      retired.erase(it);
      return;
    }
  auto it = files.find(f->path);
  // The path may meanwhile belong to another File; the pointer comparison keeps that one from
  // being released by mistake.
  if (it == files.end() || it->second.file.get() != f) return;
  if (runs > 0) {
    // Made whole at the run's next durable point, with the others.
    f->pending = true;
    pending.push_back(f);
    return;
  }
  // Made whole at its path; what is kept is the database for the next
  // open, if the path still names it.
  if (!backend->keepClosed(*f)) {
    files.erase(it);
    return;
  }
  keepIdle(it->second);
  evict();
}

// The front of idleOrder is the most recently closed file. The saved iterator lets acquire and
// dropCached take the entry out without a search.
void Engine::Impl::keepIdle(Cached& c) {
  idleOrder.push_front(c.file->path);
  c.idle = idleOrder.begin();
  c.isIdle = true;
}

// Drops the files idle longest until the limit holds: with cacheFiles at 64, a 65th idle file
// pushes out the oldest. Open and pending files are not in idleOrder, so they neither count nor
// get evicted.
void Engine::Impl::evict() {
  while (idleOrder.size() > options.cacheFiles) {
    files.erase(idleOrder.back());
    idleOrder.pop_back();
  }
}

// Lets go of a closed file before its path is replaced, renamed or removed. A file still open here
// stays, and the backend answers for it.
void Engine::Impl::dropCached(const std::string& path) {
  auto it = files.find(path);
  if (it != files.end() && it->second.file->pending) {
    flush();  // whole at its path before anyone moves it
    // flush() may have erased this entry or made it idle, so the earlier iterator cannot be used
    // any more.
    it = files.find(path);
  }
  if (it == files.end() || !it->second.isIdle) return;
  idleOrder.erase(it->second.idle);
  files.erase(it);
}

// A durable point: syncs the cached and retired files, then moves each pending one to the idle
// list or out of the cache, as the backend's keep flags say.
Status Engine::Impl::flush() {
  if (!backend) return status::ok;
  std::vector<File*> all;
  for (auto& [path, c] : files) all.push_back(c.file.get());
  for (auto& f : retired) all.push_back(f.get());
  std::vector<File*> closed;
  // Taking the list over leaves pending empty for the closes that follow; keep[i] answers for
  // closed[i].
  closed.swap(pending);
  std::vector<bool> keep;
  Status st = backend->durable(all, closed, keep);
  // The first failure sticks until the outermost endRun() takes it, so a later good sync cannot
  // hide it.
  if (st && runFailure == status::ok) runFailure = st;
  for (size_t i = 0; i < closed.size(); ++i) {
    File* f = closed[i];
    f->pending = false;
    auto it = files.find(f->path);
    if (it == files.end() || it->second.file.get() != f) continue;
    if (keep[i]) keepIdle(it->second);
    else files.erase(it);
  }
  evict();
  groupStart = std::chrono::steady_clock::now();
  return st;
}

void Engine::Impl::groupDone() {
  // A group stays short: what it closed is whole again soon, and a power
  // cut takes back little.
  constexpr auto kGroup = std::chrono::milliseconds(50);
  constexpr size_t kGroupFiles = 128;
  // No timer is involved: open, close and call ask here as they pass, so a run that pauses gets
  // its durable point with its next call. 128 files waiting trigger one even before the 50 ms are
  // over.
  if (runs > 0 && (pending.size() >= kGroupFiles || std::chrono::steady_clock::now() - groupStart >= kGroup)) flush();
}

Status Engine::Impl::openBlock(PositionBlock& block, const std::string& path, int openMode) {
  bool readOnly = openMode == mode::readOnly;
  bool exclusive = openMode == mode::exclusive;
  if (openMode != mode::normal && openMode != mode::accelerated && openMode != mode::verify && !readOnly &&
      !exclusive)
    return status::invalidOperation;
  if (path.empty()) return status::invalidFileName;
  if (Status st = storage()) return st;
  File* f = nullptr;
  if (Status st = acquire(f, path)) return st;
  // Counted before the locks are tried, so the failure path below can undo it with an ordinary
  // releaseFile.
  ++f->openBlocks;
  std::unique_ptr<LockSet> locks;
  Status st = status::ok;
  if (!f->idleLocks.empty()) {
    locks = std::move(f->idleLocks.back());
    f->idleLocks.pop_back();
  } else {
    st = backend->newLocks(*f, locks);
  }
  if (st == status::ok && exclusive && locks->readOnly()) st = status::accessDenied;
  if (st == status::ok) {
    // Item 0 stands for the file: shared for ordinary opens, exclusive for mode -4. Two normal
    // opens therefore coexist, while an exclusive one conflicts with either kind.
    st = locks->tryLock(0, exclusive);
    if (st == status::recordLocked) {
      holder = locks->holder(0);
      st = status::fileLocked;
    }
  }
  if (st != status::ok) {
    // The lock set goes first, because releaseFile may destroy the File it was made for.
    locks.reset();
    releaseFile(f);
    return st;
  }
  Cursor c;
  c.file = f;
  c.locks = std::move(locks);
  c.lockReadOnly = c.locks->readOnly();
  c.readOnly = readOnly || f->readOnlyFile;
  // beginRun only reaches files already open, so a file opened during the run is switched here.
  if (runs > 0) backend->runLevel(*f, true);
  block.handle = ++nextHandle;
  cursors.emplace(block.handle, std::move(c));
  return status::ok;
}

Status Engine::Impl::closeBlock(PositionBlock& block) {
  auto it = cursors.find(block.handle);
  if (it == cursors.end()) return status::notOpen;
  // An unfinished transaction must be taken back while its cursor still exists.
  if (transaction == block.handle) abortTransaction();
  Cursor& c = it->second;
  // A set kept for reuse must hold nothing, or the next block would start with this one's locks.
  c.locks->unlockAll();
  File* f = c.file;
  if (f->idleLocks.size() < backend->idleLockSets()) f->idleLocks.push_back(std::move(c.locks));
  cursors.erase(it);
  releaseFile(f);
  return status::ok;
}

Status Engine::Impl::createFile(const std::string& path, const FileSpec& spec, bool replace) {
  if (path.empty()) return status::invalidFileName;
  if (transaction) return status::transactionActive;  // on a server it would commit it
  if (Status st = storage()) return st;
  if (replace) dropCached(path);
  ++writes;
  return backend->create(path, spec, replace);
}

Engine::Engine(Options options) : impl_(std::make_unique<Impl>(options)) {}
Engine::~Engine() = default;

const Options& Engine::options() const { return impl_->options; }

size_t Engine::openBlocks() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->cursors.size();
}

// Counts the open, pending and idle files, but not the retired ones.
size_t Engine::cachedFiles() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->files.size();
}

Status Engine::create(const std::string& path, const FileSpec& spec, bool replace) {
  // Encoding and parsing again puts a typed specification through the same checks as a classic
  // create buffer; the parsed copy is what gets created.
  std::vector<uint8_t> buffer = encodeSpec(spec);
  FileSpec checked;
  if (Status st = parseSpec(buffer.data(), buffer.size(), checked)) return st;
  std::lock_guard lock(impl_->mutex);
  return impl_->createFile(path, checked, replace);
}

Status Engine::open(PositionBlock& block, const std::string& path, int openMode) {
  std::lock_guard lock(impl_->mutex);
  impl_->groupDone();
  return impl_->openBlock(block, path, openMode);
}

Status Engine::close(PositionBlock& block) {
  std::lock_guard lock(impl_->mutex);
  Status st = impl_->closeBlock(block);
  impl_->groupDone();
  return st;
}

void Engine::beginRun() {
  std::lock_guard lock(impl_->mutex);
  // The run is counted even when the storage cannot be reached, so endRun() stays balanced. Only
  // the outermost run goes on to set the level.
  if (impl_->runs++ > 0 || impl_->storage() != status::ok) return;
  impl_->groupStart = std::chrono::steady_clock::now();
  for (auto& [path, c] : impl_->files)
    if (c.file->openBlocks > 0) impl_->backend->runLevel(*c.file, true);
}

Status Engine::endRun() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->runs == 0) return status::ok;
  if (--impl_->runs > 0) return impl_->runFailure;
  // The result can be ignored: flush() records a failure in runFailure, which the next line takes
  // and resets for the next run.
  impl_->flush();
  Status failed = std::exchange(impl_->runFailure, status::ok);
  if (impl_->backend)
    for (auto& [path, c] : impl_->files) impl_->backend->runLevel(*c.file, false);
  return failed;
}

Status Engine::durable() {
  std::lock_guard lock(impl_->mutex);
  impl_->flush();
  // Gives the run's first failure, not just this flush's: if a 50 ms point failed earlier, a good
  // sync now still yields that status.
  return impl_->runFailure;
}

Status Engine::ready() {
  std::lock_guard lock(impl_->mutex);
  return impl_->storage();
}

bool Engine::exists(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  // Storage that cannot be reached also reads as false; ready() tells the two cases apart.
  return !path.empty() && impl_->storage() == status::ok && impl_->backend->exists(path);
}

Status Engine::list(const std::string& folder, std::vector<std::string>& names) {
  std::lock_guard lock(impl_->mutex);
  if (Status st = impl_->storage()) return st;
  return impl_->backend->list(folder, names);
}

Status Engine::rename(const std::string& from, const std::string& to) {
  std::lock_guard lock(impl_->mutex);
  if (from.empty() || to.empty()) return status::invalidFileName;
  if (impl_->transaction) return status::transactionActive;
  if (Status st = impl_->storage()) return st;
  // Both names may have an idle File in the cache; each is let go before the backend moves
  // anything.
  impl_->dropCached(from);
  impl_->dropCached(to);
  ++impl_->writes;
  return impl_->backend->rename(from, to);
}

Status Engine::remove(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  if (path.empty()) return status::invalidFileName;
  if (impl_->transaction) return status::transactionActive;
  if (Status st = impl_->storage()) return st;
  impl_->dropCached(path);
  ++impl_->writes;
  return impl_->backend->remove(path);
}

std::string Engine::lastError() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->backend ? impl_->backend->lastError() : impl_->backendError;
}

std::string Engine::lockHolder() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->holder;
}

Status Engine::spec(const PositionBlock& block, FileSpec& out, uint64_t& records) {
  std::lock_guard lock(impl_->mutex);
  Cursor* c = impl_->find(block);
  if (!c) return status::notOpen;
  out = c->file->spec;
  uint16_t len = 0;
  return statFile(*c, nullptr, len, &records);
}

Status Engine::call(int operation, PositionBlock& block, void* dataPtr, uint16_t& length, std::u16string& key,
                    int keyNumber) {
  if (operation < 0 || operation >= 500) return status::invalidOperation;
  // For 206 this gives base 6 (getNext) and bias 200, a lock without waiting.
  int base = operation % 100;
  int bias = operation - base;
  if (bias && !lockable(base)) return status::invalidOperation;
  auto* data = static_cast<uint8_t*>(dataPtr);
  // Without a buffer the length becomes 0, in the caller's variable too, so no operation below
  // sees a size with nothing behind it.
  if (!data) length = 0;

  std::lock_guard lock(impl_->mutex);
  impl_->groupDone();
  if (base == op::open || base == op::create) {
    std::u16string_view name(key);
    // The explicit length 2 keeps the NUL in the search set, where a plain literal would end
    // before it. A name without blank or NUL gives npos, which min() cuts to its full size.
    size_t end = std::min(name.find_first_of(std::u16string_view(u" \0", 2)), name.size());
    if (end == 0 || end > kMaxNameChars) return status::invalidFileName;
    std::string path = hostPath(name);
    if (base == op::create) {
      if (keyNumber != 0 && keyNumber != -1) return status::invalidOperation;
      FileSpec spec;
      if (Status st = parseSpec(data, length, spec)) return st;
      // Key number 0 replaces an existing file; -1 leaves it alone and gives 59.
      return impl_->createFile(path, spec, keyNumber == 0);
    }
    // A block that still names an open file is closed first, so its locks
    // and its place in the file do not outlive the reopen.
    if (impl_->find(block)) impl_->closeBlock(block);
    length = 0;
    return impl_->openBlock(block, path, keyNumber);
  }

  Cursor* c = impl_->find(block);
  if (!c) return status::notOpen;
  if (base == op::insert || base == op::update || base == op::erase) ++impl_->writes;
  // Rows read ahead serve only the walk that read them; a locking read
  // reads afresh.
  bool walk = !bias && (base == op::getNext || base == op::getPrevious || base == op::stepNext ||
                        base == op::stepPrevious);
  // A biased getNext such as 206 is no walk here and drops the rows too. getPosition, stat and
  // unlock keep them, so they can come between two steps of a walk.
  if (!walk && base != op::getPosition && base != op::stat && base != op::unlock) c->ahead.drop();
  switch (base) {
    case op::close: return impl_->closeBlock(block);
    case op::insert: return impl_->wrote(insertRecord(*impl_, *c, data, length, key, keyNumber));
    case op::update: return impl_->wrote(updateRecord(*impl_, *c, data, length, key, keyNumber));
    case op::erase: return impl_->wrote(deleteRecord(*impl_, *c, keyNumber));
    case op::getEqual:
    case op::getNext:
    case op::getPrevious:
    case op::getGreater:
    case op::getGreaterOrEqual:
    case op::getLess:
    case op::getLessOrEqual:
    case op::getFirst:
    case op::getLast: return readByKey(*impl_, *c, base, bias, data, length, key, keyNumber);
    case op::stat: return statFile(*c, data, length);
    case op::getPosition: return getPosition(*c, data, length);
    case op::getDirect: return getDirect(*impl_, *c, bias, data, length, key, keyNumber);
    case op::stepNext:
    case op::stepFirst:
    case op::stepLast:
    case op::stepPrevious: return readPhysical(*impl_, *c, base, bias, data, length);
    case op::unlock: return unlockRecords(*c, data, length, keyNumber);
    default: return status::invalidOperation;
  }
}

}  // namespace recman
