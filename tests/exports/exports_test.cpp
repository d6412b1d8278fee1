// The library's export list: exactly the module's entry points, loadable by a host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "elf_symbols.h"

namespace {

std::string binDir() {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return dir ? dir : Q6_DEFAULT_BIN_DIR;
}
std::string modulePath() { return binDir() + "/Q6Aft/libQ6Aft32U.so"; }

// The host library first, globally, so the module's imports resolve at load.
class LoadedModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host_ = dlopen((binDir() + "/host/libQ6Host.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(host_, nullptr) << dlerror();
    module_ = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (module_) dlclose(module_);
    if (host_) dlclose(host_);
    module_ = host_ = nullptr;
  }
  static inline void* host_ = nullptr;
  static inline void* module_ = nullptr;
};

const VersionScript& script() {
  static const VersionScript vs = readVersionScript(Q6_EXPORT_MAP);
  return vs;
}

TEST(VersionScript, ListsNinetyNineDistinctEntryPoints) {
  const auto& names = script().names;
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(names.size(), 99u);
  EXPECT_EQ(unique.size(), names.size()) << "a name is listed twice";
  for (const auto& n : names)
    EXPECT_TRUE(n.rfind("P_", 0) == 0 || n.rfind("F_", 0) == 0) << n << " is neither a procedure nor a function";
}

TEST_F(LoadedModule, ExportsOnlyEntryPointsAndOnlyFunctions) {
  std::set<std::string> allowed(script().names.begin(), script().names.end());
  auto symbols = definedDynamicSymbols(modulePath());
  ASSERT_FALSE(symbols.empty());
  for (const auto& s : symbols) {
    if (s.absolute && s.name == script().node) continue;  // the version node itself
    EXPECT_TRUE(allowed.count(s.name)) << "exported but not an entry point: " << s.name;
    EXPECT_TRUE(s.function) << "exported symbol is not a function: " << s.name;
    EXPECT_NE(dlsym(module_, s.name.c_str()), nullptr) << s.name;
  }
}

// Operations arrive one family at a time: this reports the figure and never
// fails for a missing one; only the four empty procedures must be there.
TEST_F(LoadedModule, ReportsHowManyEntryPointsArePresent) {
  std::string missing;
  int present = 0;
  for (const auto& n : script().names) {
    if (dlsym(module_, n.c_str()))
      ++present;
    else
      missing += " " + n;
  }
  std::printf("entry points present: %d of %zu\n", present, script().names.size());
  if (!missing.empty()) std::printf("missing:%s\n", missing.c_str());
  RecordProperty("present", present);
  for (const char* n : {"P_auftedon_buchungbeidienstpg", "P_auftedon_buchungderstueckzahl",
                        "P_auftedon_kontrollederstueckzahl", "P_auftedon_sollundiststueckzahlanzeigen"})
    EXPECT_NE(dlsym(module_, n), nullptr) << n;
}

TEST(ElfReader, RefusesAFileThatIsNotElf) {
  EXPECT_THROW(definedDynamicSymbols(Q6_EXPORT_MAP), std::runtime_error);
}

}  // namespace
