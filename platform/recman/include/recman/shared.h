// What a shop shares beside its record-manager files: named byte contents on
// the server (the plain files under the shop's area paths, the users'
// settings, the capacity-planning queue), each written whole in one
// statement, so a process killed at any moment leaves the old or the new
// content. Names live in spaces ("file", "settings", "kapa", ...).
#pragma once

#include <recman/engine.h>
#include <recman/status.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace recman {

class SharedStore {
 public:
  // Connects to options.server (required) on first use; status 20 with
  // lastError() when it cannot. One server session serves the contents and
  // every hold of a store; names are stored as given (options.serverRoot
  // plays no part).
  explicit SharedStore(const Options& options);
  ~SharedStore();
  SharedStore(const SharedStore&) = delete;
  SharedStore& operator=(const SharedStore&) = delete;

  // 0, or 12 when there is no such name.
  Status read(const std::string& space, const std::string& name, std::vector<uint8_t>& data);
  // Creates or replaces the content in one statement.
  Status write(const std::string& space, const std::string& name, const void* data, size_t bytes);
  // 0 or 12; 85 while another session holds the name (holds of this store
  // are no obstacle: the holder may remove or replace what it holds).
  Status remove(const std::string& space, const std::string& name);
  // 0; 12 when `from` is missing; 59 when `to` exists and !replace; 85 while
  // another session holds either name. Also moves between spaces.
  Status rename(const std::string& fromSpace, const std::string& from, const std::string& toSpace,
                const std::string& to, bool replace);
  bool exists(const std::string& space, const std::string& name);
  // Names of a space that start with `prefix`, sorted.
  Status list(const std::string& space, const std::string& prefix, std::vector<std::string>& names);

  // A hold on a name (existing or not): shared or exclusive, conflicting with
  // holds of every other session and with the other holds of this store (as
  // two opens of one file do), released when the Hold is destroyed or when
  // the process or its connection dies. 0, or 85 when it conflicts. While a
  // hold lives, a broken connection is not renewed (it would not hold it):
  // the store then gives 20 until the holds are gone.
  class Hold {
   public:
    virtual ~Hold() = default;
  };
  Status hold(const std::string& space, const std::string& name, bool exclusive, std::unique_ptr<Hold>& out);

  std::string lastError() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace recman
