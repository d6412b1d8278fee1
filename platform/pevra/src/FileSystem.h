// Shared by the plain-file sources: error numbers for system errors and the
// table of open files.
#pragma once

#include <Pevra/B_FileStore.h>
#include <Pevra/B_String.h>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pevra {

// The host path of a name; an empty name raises 52.
std::string hostPathOrRaise(const B_String& name);
// Runtime error number for errno `err` on `path`.
int errorFor(int err, const std::string& path);
[[noreturn]] void raiseFor(int err, const std::string& path);
// Makes a rename or delete in the folder of `path` durable.
void syncFolder(const std::string& path);
// True if this process has the file open under some number.
bool openHere(dev_t dev, ino_t ino);

// A file of the host's store as this process has it open.
struct Stored {
  std::shared_ptr<B_FileStore> store;
  std::string path;
  std::vector<unsigned char> data;
  bool dirty = false;  // written here since it was read or saved
  bool gone = false;   // deleted or replaced under its opens: saved nowhere
};
// The installed store if it claims the path, else null.
std::shared_ptr<B_FileStore> storeFor(const std::string& path);
// Takes the hold (70 on a conflict) and gives the content this process has
// open, or reads it (53 when missing and not `create`; created empty else).
std::shared_ptr<Stored> openStored(const std::shared_ptr<B_FileStore>& store, const std::string& path, bool create,
                                   bool exclusive, std::unique_ptr<B_FileStore::Hold>& hold);
// Writes the content back whole when it changed; raises the store's error.
void saveStored(Stored& s);
bool storedOpenHere(const std::string& path);
// The content open here under the path no longer is the file at the path.
void storedGone(const std::string& path);
[[noreturn]] void raiseStored(int err, const std::string& path);

}  // namespace pevra
