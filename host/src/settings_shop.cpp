// The user-settings store of a shop: one named content per setting in the
// shop's "settings" space on the server, so every workstation sees a user's
// settings alike. Each write replaces the whole image in one statement.
#include "settings_backend.h"

#include <Pevra/B_String.h>
#include <recman/shared.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <tuple>

namespace q6host {
namespace detail {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// "%XX" for the separator, the escape itself, blanks, control characters
// and every byte beyond ASCII.
void escape(std::string& out, std::string_view part) {
  // The bytes are taken as unsigned so that those beyond ASCII exceed 0x7F and give a valid index
  // into kHex. The UTF-8 bytes C3 A4 become "%C3%A4", a blank becomes "%20".
  for (unsigned char c : part) {
    if (c > 0x20 && c < 0x7F && c != '%' && c != '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

// Reverses escape. On false, out may already hold the part decoded so far.
bool unescape(std::string_view part, std::string& out) {
  out.clear();
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '%') {
      out += part[i];
      continue;
    }
    unsigned v = 0;
    // Two digits must follow the percent sign: with "%2" the size is 2 and i + 2 reaches it, so
    // the text is rejected.
    if (i + 2 >= part.size()) return false;
    auto r = std::from_chars(part.data() + i + 1, part.data() + i + 3, v, 16);
    // The end pointer is compared too, because from_chars would accept the 4 of "%4G" and stop
    // there without an error.
    if (r.ec != std::errc() || r.ptr != part.data() + i + 3) return false;
    out += static_cast<char>(v);
    i += 2;
  }
  return true;
}

}  // namespace

// User "anna", kind "kalkwerte", an empty key and selector 0 give "anna/kalkwerte//0". The slashes
// inside a part are escaped, so exactly three separators remain. Changing this form would cut off
// settings already stored under the old names.
std::string settingName(const std::string& user, std::string_view kind, const std::string& key, int selector) {
  std::string name;
  escape(name, user);
  name += '/';
  escape(name, kind);
  name += '/';
  escape(name, key);
  name += '/';
  name += std::to_string(selector);
  return name;
}

// Takes a name apart at its first three slashes and reports false for anything settingName could
// not be read back from. The output arguments may be partly filled in that case.
bool parseSettingName(const std::string& name, std::string& user, std::string& kind, std::string& key,
                      int& selector) {
  std::string_view rest = name;
  std::string_view parts[4];
  for (int i = 0; i < 3; ++i) {
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    parts[i] = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
  }
  parts[3] = rest;
  // The number must use up the whole rest, so a fourth slash or trailing text such as "0x" makes
  // the name invalid.
  auto r = std::from_chars(parts[3].data(), parts[3].data() + parts[3].size(), selector);
  if (r.ec != std::errc() || r.ptr != parts[3].data() + parts[3].size() || parts[3].empty()) return false;
  return unescape(parts[0], user) && unescape(parts[1], kind) && unescape(parts[2], key);
}

}  // namespace detail

namespace {

constexpr const char* kSpace = "settings";

// Keeps each setting as one content whose name carries user, kind, key and selector. It holds no
// copy in memory, so each read goes to the shared store again.
class ShopSettings final : public SettingsStore::Backend {
 public:
  // Its own server session, or the one the active shop's other stores use.
  explicit ShopSettings(const recman::Options& options)
      : own_(std::make_unique<recman::SharedStore>(options)), store_(*own_) {}
  explicit ShopSettings(recman::SharedStore& store) : store_(store) {}

  std::optional<std::vector<uint8_t>> read(const std::string& user, std::string_view kind, const std::string& key,
                                           int selector) override {
    std::vector<uint8_t> image;
    recman::Status st = store_.read(kSpace, detail::settingName(user, kind, key, selector), image);
    // A setting that was never saved is an ordinary answer, so this status is sorted out before
    // check would throw on it.
    if (st == recman::status::fileNotFound) return std::nullopt;
    check(st);
    return image;
  }
  void write(const std::string& user, std::string_view kind, const std::string& key, int selector, const void* image,
             size_t bytes) override {
    // With zero bytes image may be null, so an empty text stands in as the pointer.
    check(store_.write(kSpace, detail::settingName(user, kind, key, selector), bytes ? image : "", bytes));
  }
  bool remove(const std::string& user, std::string_view kind, const std::string& key, int selector) override {
    recman::Status st = store_.remove(kSpace, detail::settingName(user, kind, key, selector));
    if (st == recman::status::fileNotFound) return false;
    check(st);
    return true;
  }
  // Fetches the names first and then one image per name, so the result is not a single snapshot:
  // other workstations can change settings in between.
  std::vector<SettingsStore::Entry> list() override {
    std::vector<std::string> names;
    check(store_.list(kSpace, "", names));
    struct Row {
      std::string user, kind, key;
      int selector;
      std::vector<uint8_t> image;
    };
    std::vector<Row> rows;
    for (const auto& n : names) {
      Row r;
      // Names this store did not write are not settings.
      if (!detail::parseSettingName(n, r.user, r.kind, r.key, r.selector)) continue;
      recman::Status st = store_.read(kSpace, n, r.image);
      if (st == recman::status::fileNotFound) continue;  // removed meanwhile
      check(st);
      rows.push_back(std::move(r));
    }
    // The order of the folder's store: texts by their bytes, selectors by value.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      // The names cannot be sorted instead, since as text selector 10 would come before 2. Sorting
      // also happens while the texts are still UTF-8, before the conversion below.
      return std::tie(a.user, a.kind, a.key, a.selector) < std::tie(b.user, b.kind, b.key, b.selector);
    });
    std::vector<SettingsStore::Entry> out;
    for (auto& r : rows)
      out.push_back({B_String::fromUtf8(r.user).str(), r.kind, B_String::fromUtf8(r.key).str(), r.selector,
                     std::move(r.image)});
    return out;
  }

 private:
  void check(recman::Status st) {
    if (st != recman::status::ok)
      throw std::runtime_error("settings store on the server: " + store_.lastError() + " (status " +
                               std::to_string(st) + ")");
  }
  // Must stay declared before store_: members are initialised in this order, and store_ is bound
  // to *own_ in the first constructor. With a shared store it stays null and the caller keeps
  // ownership.
  std::unique_ptr<recman::SharedStore> own_;
  recman::SharedStore& store_;
};

}  // namespace

std::unique_ptr<SettingsStore::Backend> shopSettings(const recman::Options& options) {
  return std::make_unique<ShopSettings>(options);
}

std::unique_ptr<SettingsStore::Backend> shopSettings(recman::SharedStore& store) {
  return std::make_unique<ShopSettings>(store);
}

}  // namespace q6host
