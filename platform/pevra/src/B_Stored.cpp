// Plain files a host's store keeps: the contents this process has open, one
// per path, shared by the numbers that have it open.
#include "FileSystem.h"

#include <Pevra/B_Error.h>

#include <map>
#include <mutex>

namespace pevra {

namespace {

// The mutex m guards both the installed store and the map of open contents. The map holds weak
// pointers, so it never keeps a content alive once the last owner lets go.
struct Registry {
  std::mutex m;
  std::shared_ptr<B_FileStore> store;
  std::map<std::string, std::weak_ptr<Stored>> open;
};

Registry& registry() {
  static Registry* r = new Registry;  // usable from other statics' destructors
  return *r;
}

}  // namespace

[[noreturn]] void raiseStored(int err, const std::string& path) { B_raiseFile(err, path); }

std::shared_ptr<B_FileStore> storeFor(const std::string& path) {
  auto& r = registry();
  std::shared_ptr<B_FileStore> s;
  {
    // The pointer is copied under the lock and claims runs after it is released, so the store's
    // own code is not called with m held, and the copy keeps the store alive if another is
    // installed meanwhile.
    std::lock_guard lock(r.m);
    s = r.store;
  }
  return s && s->claims(path) ? s : nullptr;
}

std::shared_ptr<Stored> openStored(const std::shared_ptr<B_FileStore>& store, const std::string& path, bool create,
                                   bool exclusive, std::unique_ptr<B_FileStore::Hold>& hold) {
  if (int err = store->hold(path, exclusive, hold)) raiseStored(err, path);
  auto& r = registry();
  {
    std::lock_guard lock(r.m);
    // A content marked gone is passed over, so a new open reads the path afresh instead of joining
    // the replaced file.
    if (auto here = r.open[path].lock(); here && !here->gone) return here;
  }
  auto s = std::make_shared<Stored>();
  s->store = store;
  s->path = path;
  int err = store->read(path, s->data);
  if (err == B_Errors::FileNotFound && create) err = store->write(path, s->data);
  if (err) {
    // The hold was taken before the read, so a failed open must release it before raising.
    hold.reset();
    raiseStored(err, path);
  }
  std::lock_guard lock(r.m);
  r.open[path] = s;
  return s;
}

void saveStored(Stored& s) {
  if (!s.dirty || s.gone) return;
  if (int err = s.store->write(s.path, s.data)) raiseStored(err, s.path);
  // Cleared only after a successful write: if the store fails, the content stays dirty and a later
  // call writes it again.
  s.dirty = false;
}

bool storedOpenHere(const std::string& path) {
  auto& r = registry();
  std::lock_guard lock(r.m);
  auto it = r.open.find(path);
  if (it == r.open.end()) return false;
  auto here = it->second.lock();
  if (!here) r.open.erase(it);
  return here && !here->gone;
}

void storedGone(const std::string& path) {
  auto& r = registry();
  std::lock_guard lock(r.m);
  auto it = r.open.find(path);
  if (it == r.open.end()) return;
  // The flag sits in the shared content, so every holder sees it and saveStored no longer writes
  // over the path.
  if (auto here = it->second.lock()) here->gone = true;
  r.open.erase(it);
}

}  // namespace pevra

void B_setFileStore(std::shared_ptr<B_FileStore> store) {
  auto& r = pevra::registry();
  std::lock_guard lock(r.m);
  r.store = std::move(store);
}
