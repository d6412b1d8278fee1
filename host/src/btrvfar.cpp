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

namespace q6host::detail {

namespace {

std::unique_ptr<recman::Engine>& slot() {
  static std::unique_ptr<recman::Engine> e;
  return e;
}

bool onServer(const std::string& path) { return recordManager().exists(path); }

// What the record manager wrote is durable before a plain file changes.
void durablePoint() {
  if (slot()) slot()->durable();
}

}  // namespace

recman::Options recordManagerOptions(const Installation& installation) {
  recman::Options o = recman::Options::fromEnvironment();
  if (!installation.server.empty()) o.server = installation.server;
  o.serverRoot = installation.home.string();
  return o;
}

recman::Options recordManagerOptions() {
  const Installation* inst = installation();
  return inst ? recordManagerOptions(*inst) : recman::Options::fromEnvironment();
}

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

recman::Engine& recordManager() {
  if (!slot()) {
    slot() = std::make_unique<recman::Engine>(recordManagerOptions());
    B_setDurableBarrier(durablePoint);
  }
  return *slot();
}

void useRecordManagerOf(const Installation&) {
  recman::Options o = recordManagerOptions();
  if (!slot() || slot()->options().server != o.server || slot()->options().serverRoot != o.serverRoot)
    slot() = std::make_unique<recman::Engine>(o);
  B_setDurableBarrier(durablePoint);
  B_setFileLookup(o.server.empty() ? nullptr : onServer);
}

}  // namespace q6host::detail

q6host::RecordRun::RecordRun() { detail::recordManager().beginRun(); }
q6host::RecordRun::~RecordRun() { detail::recordManager().endRun(); }

bool q6host::recordManagerReady(std::string& why) {
  recman::Engine& e = detail::recordManager();
  if (e.ready() == recman::status::ok) return true;
  why = e.lastError();
  return false;
}

std::vector<std::string> q6host::recordManagerFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  detail::recordManager().list(folder.string(), names);
  return names;
}

namespace {

recman::Engine& engine() { return q6host::detail::recordManager(); }

q6host::RecordWrites writes;

void count(short operation, short status) {
  if (status != recman::status::ok) return;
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
constexpr char16_t kCheck = 0x5A5A;

recman::PositionBlock decode(const B_String& block) {
  const std::u16string& s = block.str();
  recman::PositionBlock pb;
  if (s.size() < 5) return pb;
  char16_t check = kCheck;
  uint64_t h = 0;
  for (int i = 0; i < 4; ++i) {
    check ^= s[size_t(i)];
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
  if (withData) dataLength = static_cast<short>(length);
  if (operation == recman::op::open && status == recman::status::ok) encode(posBlock, pb);
}

q6host::RecordWrites q6host::recordWrites() { return writes; }
