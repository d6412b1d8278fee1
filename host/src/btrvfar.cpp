// The host's record-manager call: runtime strings and address tokens in,
// byte buffers and 16-bit key characters to the engine.
#include <Q6Aft/frame/host.h>

#include "host_state.h"

#include <Pevra/B_Address.h>
#include <Pevra/B_File.h>
#include <Q6Host/record_run.h>
#include <Q6Host/record_writes.h>
#include <recman/engine.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace q6host::detail {

namespace {

// Holds the one engine of the process. It stays empty until recordManager() or
// useRecordManagerOf() fills it, so code that only wants to know whether there is an engine tests
// slot() and does not create one.
std::unique_ptr<recman::Engine>& slot() {
  static std::unique_ptr<recman::Engine> e;
  return e;
}

bool onServer(const std::string& path) { return recordManager().exists(path); }

// What the record manager wrote is durable before a plain file changes.
bool durablePoint() {
  // Without an engine this process has written no records, so the barrier passes at once;
  // otherwise only an ok status lets the plain file change go on.
  return !slot() || slot()->durable() == recman::status::ok;
}

}  // namespace

recman::Options recordManagerOptions(const Installation& installation) {
  // The environment supplies the starting values. An installation without a server leaves the
  // environment's server in place, whereas root, workstation and user are overwritten in either
  // case.
  recman::Options o = recman::Options::fromEnvironment();
  if (!installation.server.empty()) o.server = installation.server;
  o.serverRoot = installation.home.string();
  // Who holds this process's locks, as other workstations are told.
  o.workstation = installation.workstation.empty() ? defaultWorkstationName() : installation.workstation;
  o.user = B_String(installation.user).trim().utf8();
  return o;
}

recman::Options recordManagerOptions() {
  const Installation* inst = installation();
  return inst ? recordManagerOptions(*inst) : recman::Options::fromEnvironment();
}

// Describes a file with a single key made of one segment that starts at position 1. keyChars goes
// into the segment length unconverted.
recman::FileSpec oneKeySpec(uint16_t recordLength, uint16_t keyChars, uint16_t fileFlags) {
  recman::FileSpec spec;
  spec.recordLength = recordLength;
  spec.pageSize = 4096;
  spec.fileFlags = fileFlags;
  recman::Segment seg;
  seg.position = 1;
  seg.length = keyChars;
  seg.flags = recman::keyflag::modifiable | recman::keyflag::extendedType;
  spec.keys.push_back(recman::Key{{seg}});
  return spec;
}

// Creates the engine on first use and registers the durable barrier with it. Do not keep the
// reference across useRecordManagerOf(), which may replace the engine and destroy the one referred
// to.
recman::Engine& recordManager() {
  if (!slot()) {
    slot() = std::make_unique<recman::Engine>(recordManagerOptions());
    B_setDurableBarrier(durablePoint);
  }
  return *slot();
}

void useRecordManagerOf(const Installation& installation) {
  recman::Options o = recordManagerOptions();
  // Points into the engine now in the slot, so it must not be used once the slot has been assigned
  // below.
  const recman::Options* had = slot() ? &slot()->options() : nullptr;
  if (!had || had->server != o.server || had->serverRoot != o.serverRoot || had->workstation != o.workstation ||
      had->user != o.user)
    slot() = std::make_unique<recman::Engine>(o);
  B_setDurableBarrier(durablePoint);
  // A null lookup clears the one an earlier installation with a server may have set.
  B_setFileLookup(o.server.empty() ? nullptr : onServer);
  useShopFilesOf(installation);
}

}  // namespace q6host::detail

std::string q6host::detail::unreadyText(short status, const std::string& lastError) {
  std::string why = lastError.empty() ? "record-manager status " + std::to_string(status) : lastError;
  const std::string reach = "cannot reach the server: ";
  // The engine's text may already start with the same phrase. rfind(reach, 0) == 0 tests for that
  // prefix, so "cannot reach the server: timed out" becomes "cannot reach the record-manager
  // server: timed out" instead of saying it twice.
  if (status == recman::status::serverUnavailable)
    return "cannot reach the record-manager server: " + (why.rfind(reach, 0) == 0 ? why.substr(reach.size()) : why);
  if (status == recman::status::accessDenied) return "the record-manager server refuses this workstation: " + why;
  return "the record-manager server cannot be used: " + why;
}

q6host::RecordRun::RecordRun() { detail::recordManager().beginRun(); }
q6host::RecordRun::~RecordRun() {
  // A destructor has no way to report a failed sync, so the status is dropped here; a caller that
  // must know calls finish() first.
  if (!finished_) detail::recordManager().endRun();
}

void q6host::RecordRun::finish() {
  if (finished_) return;
  // Set before endRun(), so that the destructor does not end the run a second time when this
  // function throws.
  finished_ = true;
  if (detail::recordManager().endRun() != recman::status::ok)
    throw std::runtime_error(
        "the system could not write the run's records to the disk (a sync failed): what the run did last may be "
        "lost; check the disk and run it again");
}

bool q6host::recordManagerReady(std::string& why) {
  recman::Engine& e = detail::recordManager();
  recman::Status st = e.ready();
  if (st == recman::status::ok) return true;
  // The reason is written only on failure; after a true result the caller's string is unchanged.
  why = detail::unreadyText(st, e.lastError());
  return false;
}

std::string q6host::shownFileName(const std::filesystem::path& path) {
  const Installation* inst = detail::installation();
  if (!inst || inst->server.empty()) return path.string();
  std::error_code ec;
  // With home /srv/shop, the path /srv/shop/a/../x.dat is shown as "x.dat on the shop's server". A
  // path outside the home gives a relative path that is empty or starts with "..", and is then
  // shown whole.
  std::filesystem::path rel = std::filesystem::absolute(path, ec).lexically_normal().lexically_relative(inst->home);
  std::string name = !rel.empty() && *rel.begin() != ".." ? rel.generic_string() : path.generic_string();
  return name + " on the shop's server";
}

std::string q6host::recordManagerTrouble(short status) {
  recman::Engine& e = detail::recordManager();
  std::string words;
  switch (status) {
    case recman::status::serverUnavailable:
    case recman::status::accessDenied:
    case recman::status::ioError:
    case recman::status::diskFull:
      // Without a server these statuses are reported by number alone; the lock statuses below name
      // the holder in both kinds of installation.
      if (!e.options().server.empty()) words = e.lastError();
      break;
    case recman::status::recordLocked:
    case recman::status::fileLocked:
      if (std::string who = e.lockHolder(); !who.empty()) words = "locked by " + who;
      break;
    default: break;
  }
  return "record-manager status " + std::to_string(status) + (words.empty() ? "" : ": " + words);
}

std::vector<std::string> q6host::recordManagerFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  detail::recordManager().list(folder.string(), names);
  return names;
}

namespace {

recman::Engine& engine() { return q6host::detail::recordManager(); }

q6host::RecordWrites writes;
// Keeps the count and the holder of the latest conflict even after later calls succeed; only
// conflictPending goes back to false.
q6host::LockConflict conflict;
bool conflictPending = false;  // the last call met a lock: the next alert is about it

void count(short operation, short status) {
  if (status != recman::status::ok) return;
  // The hundreds carry the lock bias of a record-manager call, so 203 is counted like 3.
  switch (operation % 100) {
    case recman::op::insert: ++writes.inserts; break;
    case recman::op::update: ++writes.updates; break;
    case recman::op::erase: ++writes.deletes; break;
    default: break;
  }
}

// The block holds the engine's handle in its first four characters and a
// check character after them; anything else (128 blanks) names no file.
constexpr size_t kBlockChars = 128;
// Start value of the check. Blanks cancel out in the four exclusive-ors, which leaves 0x5A5A, and
// as the fifth blank is 0x0020 a blank block is rejected.
constexpr char16_t kCheck = 0x5A5A;

recman::PositionBlock decode(const B_String& block) {
  const std::u16string& s = block.str();
  recman::PositionBlock pb;
  if (s.size() < 5) return pb;
  char16_t check = kCheck;
  uint64_t h = 0;
  for (int i = 0; i < 4; ++i) {
    check ^= s[size_t(i)];
    // Lowest 16 bits first, as encode() writes them: handle 0x00010002 is stored as 2, 1, 0, 0
    // with the check character 0x5A59.
    h |= uint64_t(s[size_t(i)]) << (16 * i);
  }
  if (check == s[4]) pb.handle = h;
  return pb;
}

void encode(B_String& block, recman::PositionBlock pb) {
  std::u16string s(kBlockChars, u' ');
  char16_t check = kCheck;
  for (int i = 0; i < 4; ++i) {
    s[size_t(i)] = char16_t(pb.handle >> (16 * i));
    check ^= s[size_t(i)];
  }
  s[4] = check;
  // Replaces the whole string, so the caller's block has 128 characters afterwards whatever its
  // length was before.
  block.str() = std::move(s);
}

// Close, unlock of the single lock, and the session calls take no data
// buffer; callers may pass any length with them (the module's unlock passes
// its record length with address 0), so nothing is resolved for them.
bool usesData(short operation, short keyNumber) {
  switch (operation % 100) {
    case recman::op::close:
    case 19: case 20: case 21: case 25: case 28:
      return false;
    case recman::op::unlock:
      return keyNumber == -1;  // -1 names the record by its 4-byte position
    default:
      return true;
  }
}

}  // namespace

void P_btrvfar(short operation, short& status, B_String& posBlock, short addrLo, short addrHi,
               short& dataLength, B_String& key, short keyNumber, bool /*final*/) {
  const bool withData = usesData(operation, keyNumber);
  // The caller's signed short carries an unsigned length: 40000 arrives as -25536 and is turned
  // back here. The cast near the end does the reverse.
  auto length = withData ? static_cast<uint16_t>(dataLength) : uint16_t{0};
  void* data = nullptr;
  if (length > 0) {
    // Refused before any memory is touched: an unknown or stale token gives
    // 2, a length beyond the registered buffer 22.
    uint32_t token = B_Address::join(addrLo, addrHi);
    size_t size = B_Address::size(token);
    if (size == 0) {
      status = recman::status::ioError;
      return;
    }
    if (length > size) {
      status = recman::status::bufferTooShort;
      return;
    }
    data = B_Address::resolve(token, length);
  }
  recman::PositionBlock pb = decode(posBlock);
  status = engine().call(operation, pb, data, length, key.str(), keyNumber);
  count(operation, status);
  // Set anew by each call that reaches the engine, so a success after a conflict clears it and the
  // next alert names no holder.
  conflictPending = status == recman::status::recordLocked || status == recman::status::fileLocked;
  if (conflictPending) {
    ++conflict.count;
    conflict.holder = engine().lockHolder();
  }
  // Calls without a data buffer went to the engine with length 0; the caller's own length must not
  // be overwritten with that.
  if (withData) dataLength = static_cast<short>(length);
  // Only a successful open writes the block, so a failed one leaves the caller's block as it was.
  if (operation == recman::op::open && status == recman::status::ok) encode(posBlock, pb);
}

q6host::RecordWrites q6host::recordWrites() { return writes; }

q6host::LockConflict q6host::lastLockConflict() { return conflict; }

// Gives the holder only while the last engine call is the one that met the lock, so that an
// unrelated alert does not name an old holder.
std::string q6host::detail::pendingLockHolder() { return conflictPending ? conflict.holder : std::string(); }
