/*
 * Hands out 32-bit tokens for memory buffers, so that a buffer can be found again by number.
 * Registering stores the pointer and size under the next token, resolving looks them up, and
 * releasing drops the entry without freeing the memory. Each call takes the same mutex, since map
 * and counter are shared.
 */
#include <Pevra/B_Address.h>

#include <mutex>
#include <unordered_map>

namespace {

struct Entry {
  void* data;
  size_t bytes;
};

struct Registry {
  std::mutex m;
  std::unordered_map<uint32_t, Entry> live;
  uint32_t next = 1;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every static table
  return *r;
}

}  // namespace

namespace B_Address {

uint32_t registerBuffer(void* data, size_t bytes) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  uint32_t t = r.next++;
  if (r.next == 0) r.next = 1;  // after 2^32 registrations; stale tokens are long gone
  r.live[t] = {data, bytes};
  return t;
}

void release(uint32_t token) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  r.live.erase(token);
}

void* resolve(uint32_t token, size_t bytes) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  auto it = r.live.find(token);
  // Asking for 8 bytes of a 4-byte buffer gives null, just as an unknown token does.
  if (it == r.live.end() || bytes > it->second.bytes) return nullptr;
  return it->second.data;
}

size_t size(uint32_t token) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  auto it = r.live.find(token);
  return it == r.live.end() ? 0 : it->second.bytes;
}

size_t liveCount() {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  return r.live.size();
}

}  // namespace B_Address
