// A shop's plain files on its server: the runtime's file store over the
// record manager's shared store, space "file", each file under its path
// relative to the installation folder (as record-manager files are).
#include <Q6Host/shop_files.h>

#include "host_state.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>
#include <Pevra/B_FileStore.h>
#include <recman/shared.h>

#include <algorithm>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace q6host {

namespace {

// Makes one spelling of a path so that paths can be compared as text: relative ones are taken from
// the current directory, "." and ".." are folded. Purely lexical, so symbolic links are not
// resolved.
fs::path normal(const fs::path& p) {
  std::error_code ec;
  return fs::absolute(p, ec).lexically_normal();
}

// Strips blanks and NULs at the end but only blanks in front; a text of nothing else gives "".
std::u16string trimmed(std::u16string s) {
  while (!s.empty() && (s.back() == u' ' || s.back() == 0)) s.pop_back();
  size_t a = s.find_first_not_of(u' ');
  return a == std::u16string::npos ? std::u16string() : s.substr(a);
}

// Record-manager statuses of the shared store as the runtime's errors.
int errorOf(recman::Status st) {
  switch (st) {
    case recman::status::ok: return 0;
    case recman::status::fileNotFound: return B_Errors::FileNotFound;
    // A held file and a held record both end as 70, the number a sharing conflict gives on local
    // files.
    case recman::status::fileLocked:
    case recman::status::recordLocked: return B_Errors::PermissionDenied;
    case recman::status::fileExists: return B_Errors::FileAlreadyExists;
    case recman::status::diskFull: return B_Errors::DiskFull;
    case recman::status::accessDenied: return B_Errors::PathFileAccess;
    default: return 57;  // device I/O error: the server failed or cannot be reached
  }
}

// Each operation takes a host path, turns it into the store's name with nameOf, calls the shared
// store and passes the status through errorOf.
class ShopFiles final : public B_FileStore {
 public:
  explicit ShopFiles(const Installation& inst)
      : home_(normal(inst.home)), server_(inst.server), store_(detail::recordManagerOptions(inst)) {
    for (const auto& p : shopPlainFiles(inst)) names_.insert(nameOf(p));
  }

  // Asks the name set only, so a listed file is claimed even before it exists and no server call
  // is made.
  bool claims(const std::string& path) override { return names_.count(nameOf(path)) > 0; }
  int read(const std::string& path, std::vector<unsigned char>& data) override {
    return errorOf(store_.read(kSpace, nameOf(path), data));
  }
  int write(const std::string& path, const std::vector<unsigned char>& data) override {
    return errorOf(store_.write(kSpace, nameOf(path), data.data(), data.size()));
  }
  int remove(const std::string& path) override { return errorOf(store_.remove(kSpace, nameOf(path))); }
  int rename(const std::string& from, const std::string& to, bool replace) override {
    return errorOf(store_.rename(kSpace, nameOf(from), kSpace, nameOf(to), replace));
  }
  int exists(const std::string& path, bool& out) override {
    std::vector<std::string> names;
    // A listing rather than exists(): a server that cannot be reached is
    // an error here, not a missing file.
    std::string n = nameOf(path);
    recman::Status st = store_.list(kSpace, n, names);
    // Only the exact name counts among those listed; on a failed listing out is false and the
    // error is returned.
    out = !st && std::find(names.begin(), names.end(), n) != names.end();
    return errorOf(st);
  }
  // out is set only on success; destroying the Held object lets go of the store's hold inside it.
  int hold(const std::string& path, bool exclusive, std::unique_ptr<Hold>& out) override {
    std::unique_ptr<recman::SharedStore::Hold> h;
    if (int err = errorOf(store_.hold(kSpace, nameOf(path), exclusive, h))) return err;
    out = std::make_unique<Held>(std::move(h));
    return 0;
  }

  recman::SharedStore& store() { return store_; }
  bool serves(const Installation& inst) const { return home_ == normal(inst.home) && server_ == inst.server; }
  // With home /srv/shop, /srv/shop/AUF/X becomes "AUF/X", while /srv/other/X would start with ".."
  // and so keeps its absolute path as its name.
  std::string nameOf(const fs::path& p) const {
    fs::path a = normal(p);
    fs::path rel = a.lexically_relative(home_);
    return !rel.empty() && *rel.begin() != ".." ? rel.generic_string() : a.generic_string();
  }

 private:
  static constexpr const char* kSpace = "file";
  struct Held final : Hold {
    explicit Held(std::unique_ptr<recman::SharedStore::Hold> h) : hold(std::move(h)) {}
    std::unique_ptr<recman::SharedStore::Hold> hold;
  };
  fs::path home_;
  std::string server_;
  recman::SharedStore store_;
  std::set<std::string> names_;
};

std::shared_ptr<ShopFiles>& current() {
  static std::shared_ptr<ShopFiles> s;
  return s;
}

}  // namespace

// Every entry is normalised, which onShopServer relies on when it compares paths. Reads areas[0]
// and areas[2], so both must be present.
std::vector<fs::path> shopPlainFiles(const Installation& inst) {
  std::vector<fs::path> files = {normal(inst.areas[0] / "AUF" / "AUFTRLT.DAT"),
                                 normal(inst.areas[0] / "AUF" / "AUFTRLT.ZWI"),
                                 normal(inst.areas[2] / "DEUTSCH.ALT"), normal(inst.home / "KAPA.INI")};
  // F_auftrlt_kapaini reads KAPA.INI in the folder record 23 names; a
  // relative one is taken in the installation folder.
  if (auto it = inst.generalSettings.find(23); it != inst.generalSettings.end()) {
    // The file name is appended directly, so padding after the folder must go first. A blank
    // record leaves just "KAPA.INI", which resolves to the installation folder's own file and is
    // not added twice.
    fs::path kapa = B_HostPath(std::u16string_view(trimmed(it->second) + u"KAPA.INI"));
    kapa = normal(kapa.is_relative() ? inst.home / kapa : kapa);
    if (std::find(files.begin(), files.end(), kapa) == files.end()) files.push_back(kapa);
  }
  return files;
}

bool onShopServer(const Installation& inst, const fs::path& file) {
  if (inst.server.empty()) return false;
  auto files = shopPlainFiles(inst);
  return std::find(files.begin(), files.end(), normal(file)) != files.end();
}

namespace detail {

// Keeps the present store when home and server are unchanged; an empty server drops it and
// installs null, which returns the runtime to local files.
void useShopFilesOf(const Installation& inst) {
  auto& s = current();
  if (inst.server.empty()) {
    s.reset();
  } else if (!s || !s->serves(inst)) {
    s = std::make_shared<ShopFiles>(inst);
  }
  B_setFileStore(s);
}

// Borrowed pointer, null without a server; a later switch of installation may destroy the store
// behind it.
recman::SharedStore* shopStore() {
  auto& s = current();
  return s ? &s->store() : nullptr;
}

void withShopFilesOf(const Installation& inst, const std::function<void()>& write) {
  // Must be a copy: useShopFilesOf changes the shared pointer that current() refers to.
  auto before = current();
  useShopFilesOf(inst);
  struct Back {
    std::shared_ptr<ShopFiles> s;
    // Runs also when write() throws, so the earlier store, or none, is put back in both current()
    // and the runtime.
    ~Back() {
      current() = s;
      B_setFileStore(s);
    }
  } back{before};
  write();
}

}  // namespace detail

}  // namespace q6host
