// Buffer addresses as 32-bit tokens split into two 16-bit halves.
//
// Pointers do not fit 32 bits here, so a buffer handed to the host is
// registered and named by a token. The host resolves the token back and gets
// nothing for a stale or unknown one, or for a length beyond the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace B_Address {

// Registers a buffer; the token is never 0 and never reused.
uint32_t registerBuffer(void* data, size_t bytes);
void release(uint32_t token);

inline short low(uint32_t token) { return static_cast<short>(token & 0xFFFFu); }
inline short high(uint32_t token) { return static_cast<short>(token >> 16); }
inline uint32_t join(short lo, short hi) {
  return static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
         (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16);
}

// The buffer behind a token if it holds at least `bytes` bytes, else nullptr.
void* resolve(uint32_t token, size_t bytes);
inline void* resolve(short lo, short hi, size_t bytes) { return resolve(join(lo, hi), bytes); }
// Registered size of a token's buffer, 0 if unknown.
size_t size(uint32_t token);
// Number of live tokens (for leak checks in tests).
size_t liveCount();

}  // namespace B_Address

// Scope-bound registration of a plain buffer: the token dies with the guard.
class B_BufferAddress {
 public:
  B_BufferAddress(void* data, size_t bytes) : token_(B_Address::registerBuffer(data, bytes)) {}
  template <class T>
  explicit B_BufferAddress(T& object) : B_BufferAddress(&object, sizeof(T)) {}
  ~B_BufferAddress() { B_Address::release(token_); }
  B_BufferAddress(const B_BufferAddress&) = delete;
  B_BufferAddress& operator=(const B_BufferAddress&) = delete;

  short lo() const { return B_Address::low(token_); }
  short hi() const { return B_Address::high(token_); }
  uint32_t token() const { return token_; }

 private:
  uint32_t token_;
};
