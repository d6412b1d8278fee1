// Plain files kept elsewhere than in the file system (a shop's shared files
// on its database server). A host installs a store that claims some paths;
// the file operations of B_File.h then work on the store for those paths,
// with the same modes, sharing rules and error numbers as on local files.
//
// An open file's content is read from the store when the first number of
// this process opens it, shared by every number that has it open here, and
// written back whole at B_flush and at the close of a number that wrote to
// it: a process killed at any moment leaves the old or the new content.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class B_FileStore {
 public:
  virtual ~B_FileStore() = default;

  // An open's claim on a file: shared, or exclusive ("LOCK READ WRITE").
  class Hold {
   public:
    virtual ~Hold() = default;
  };

  // Does the store keep the file at this host path (whether it exists or not)?
  virtual bool claims(const std::string& path) = 0;

  // Each returns 0 or a runtime error number: 53 no such file, 70 held by
  // another open that conflicts, 58 the target exists, 57 (device I/O) or
  // another number when the store fails.
  virtual int read(const std::string& path, std::vector<unsigned char>& data) = 0;
  // Creates or replaces the whole content in one step.
  virtual int write(const std::string& path, const std::vector<unsigned char>& data) = 0;
  // 70 while an open elsewhere (another process) holds it; holds of this
  // process are checked by the runtime.
  virtual int remove(const std::string& path) = 0;
  // The content of `from` under `to` in one step; without `replace` an
  // existing `to` gives 58 and nothing changes.
  virtual int rename(const std::string& from, const std::string& to, bool replace) = 0;
  virtual int exists(const std::string& path, bool& out) = 0;
  // 0, or 70 when another hold (of this process or another) conflicts.
  virtual int hold(const std::string& path, bool exclusive, std::unique_ptr<Hold>& out) = 0;
};

// Installs the store (null removes it). Files already open stay where they
// were opened.
void B_setFileStore(std::shared_ptr<B_FileStore> store);

// A whole file through the runtime's file layer (a store that claims it, or
// the file system): true with its bytes, false when there is no such file.
// Other failures raise the runtime error.
bool B_loadFile(const std::string& hostPath, std::string& bytes);
// Writes a whole file so that a crash leaves the old or the new content: to
// a store in one step, in the file system through a temporary file renamed
// into place. Raises 70 while another open holds the file exclusively.
void B_saveFile(const std::string& hostPath, std::string_view bytes);
