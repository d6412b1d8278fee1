// The user-settings store: whole record images, per user, per settings
// kind, per key and selector. A folder installation keeps them in one SQLite
// database; an installation on a server keeps them in its shop, so that a
// user's settings follow them to every workstation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q6host {

struct Installation;

class SettingsStore {
 public:
  // Opens the SQLite database, creating it (and its table) when missing;
  // throws std::runtime_error when it cannot.
  explicit SettingsStore(const std::filesystem::path& database);
  // The store `installation` uses: its shop's when it names a server (the
  // connection is made on first use), else its settings database.
  static std::unique_ptr<SettingsStore> open(const Installation& installation);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Kinds are the names of the host calls without "P_leseint0_benutzer":
  // "abschlagdaten", "grunddatenallg", ..., "uebersichtswerte". Keys compare
  // without trailing blanks.
  std::optional<std::vector<uint8_t>> read(std::u16string_view user, std::string_view kind,
                                           std::u16string_view key = {}, int selector = 0);
  void write(std::u16string_view user, std::string_view kind, std::u16string_view key, int selector,
             const void* image, size_t bytes);
  bool remove(std::u16string_view user, std::string_view kind, std::u16string_view key = {}, int selector = 0);

  struct Entry {
    std::u16string user;
    std::string kind;
    std::u16string key;
    int selector = 0;
    std::vector<uint8_t> image;
  };
  // Every entry, ordered by user, kind, key and selector.
  std::vector<Entry> list();

  struct Backend;
  explicit SettingsStore(std::unique_ptr<Backend> backend);

 private:
  std::unique_ptr<Backend> backend_;
};

// The store of the active installation (opened on first use); throws
// std::runtime_error when no installation is active.
SettingsStore& activeSettingsStore();

}  // namespace q6host
