// Placeholder until the server's shared store lands: every call reports
// that the server cannot be reached.
#include <recman/shared.h>

namespace recman {

struct SharedStore::Impl {};

SharedStore::SharedStore(const Options&) {}
SharedStore::~SharedStore() = default;
// The output vector is left as the caller passed it, so its contents mean nothing after this
// status.
Status SharedStore::read(const std::string&, const std::string&, std::vector<uint8_t>&) { return status::serverUnavailable; }
Status SharedStore::write(const std::string&, const std::string&, const void*, size_t) { return status::serverUnavailable; }
Status SharedStore::remove(const std::string&, const std::string&) { return status::serverUnavailable; }
Status SharedStore::rename(const std::string&, const std::string&, const std::string&, const std::string&, bool) {
  return status::serverUnavailable;
}
// With no Status to return, false here also covers an unreachable server, so it does not prove
// that the name is free.
bool SharedStore::exists(const std::string&, const std::string&) { return false; }
Status SharedStore::list(const std::string&, const std::string&, std::vector<std::string>&) {
  return status::serverUnavailable;
}
// The Hold pointer is not assigned, so a caller must test the status before using it.
Status SharedStore::hold(const std::string&, const std::string&, bool, std::unique_ptr<Hold>&) {
  return status::serverUnavailable;
}
// Fixed text, the same before and after any call.
std::string SharedStore::lastError() const { return "the shared store is not built yet"; }

}  // namespace recman
