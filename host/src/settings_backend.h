// The two homes of the user-settings store behind q6host::SettingsStore.
#pragma once

#include <Q6Host/settings_store.h>

#include <recman/engine.h>
#include <recman/shared.h>

namespace q6host {

// Keys arrive without trailing blanks and users as UTF-8; every failure
// throws std::runtime_error.
struct SettingsStore::Backend {
  virtual ~Backend() = default;
  virtual std::optional<std::vector<uint8_t>> read(const std::string& user, std::string_view kind,
                                                   const std::string& key, int selector) = 0;
  virtual void write(const std::string& user, std::string_view kind, const std::string& key, int selector,
                     const void* image, size_t bytes) = 0;
  virtual bool remove(const std::string& user, std::string_view kind, const std::string& key, int selector) = 0;
  virtual std::vector<Entry> list() = 0;
};

// The shop's store on the server of `options`, or through `store` (which
// must outlive it).
std::unique_ptr<SettingsStore::Backend> shopSettings(const recman::Options& options);
std::unique_ptr<SettingsStore::Backend> shopSettings(recman::SharedStore& store);

namespace detail {
// The name of a setting in the shop and back: each part escaped so that no
// two settings share a name and every name is plain printable ASCII.
std::string settingName(const std::string& user, std::string_view kind, const std::string& key, int selector);
bool parseSettingName(const std::string& name, std::string& user, std::string& kind, std::string& key,
                      int& selector);
}  // namespace detail

}  // namespace q6host
