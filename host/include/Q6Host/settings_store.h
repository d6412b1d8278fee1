// The user-settings store: one SQLite database per installation holding
// whole record images, per user, per settings kind, per key and selector.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace q6host {

class SettingsStore {
 public:
  // Opens the database, creating it (and its table) when missing; throws
  // std::runtime_error when it cannot.
  explicit SettingsStore(const std::filesystem::path& database);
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
  std::vector<Entry> list();

 private:
  sqlite3* db_ = nullptr;
};

// Throws std::runtime_error, one line, when `database` exists but cannot be
// read or is some other SQLite file (tables of its own, or not SQLite at
// all): the store never writes its table into a file that is not its own.
// A missing file is fine (the store creates it).
void checkSettingsDatabase(const std::filesystem::path& database);

// The store of the active installation (opened on first use); throws
// std::runtime_error when no installation is active.
SettingsStore& activeSettingsStore();

}  // namespace q6host
