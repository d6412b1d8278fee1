// A demo installation written and captured by the real q6aft, driven as a
// user drives it.
#pragma once

#include "holder_process.h"
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace delivery_cli {

namespace fs = std::filesystem;
using nlohmann::json;

// Supplies helpers that build a demo installation, run q6aft on it and turn its JSON output into
// values a test can compare. Everything goes through q6(), which puts the binary and --home in
// front of the arguments. orders() and waiting() read the state back through the tool itself, so a
// test sees what a user would see. writeDemo() has to run first, since the other commands need its
// installation.
inline fs::path tempDir(const char* name) {
  std::string pattern = ::testing::TempDir() + name + "-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs the string's own buffer.
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  return made;
}

inline ToolResult q6(const fs::path& home, std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  args.insert(args.begin(), {Q6AFT_BIN, "--home", home.string()});
  return runTool(args, home.string(), env);
}

// A demo installation with booking mode 2 and every order captured.
inline void writeDemo(const fs::path& home) {
  fs::create_directories(home);
  // A failed ASSERT leaves only this function; the caller goes on unless it checks for the
  // failure.
  ToolResult r = q6(home, {"init", home.string(), "--demo", "--booking-mode", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = q6(home, {"--no", "capture", "--all", "02"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

inline std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A bad exit code is reported without stopping the test, and text that is no JSON gives a
// discarded value instead of an exception.
inline json jsonOf(const ToolResult& r) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return json::parse(r.out, nullptr, false);
}

// Week and date of an order in its document and in the order management.
struct Booked {
  std::string docWeek, docDate, omWeek, omDate;
  bool operator==(const Booked&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Booked& b) {
  return o << b.docWeek << "/" << b.docDate << " " << b.omWeek << "/" << b.omDate;
}
// Joins two sources by order number: the list gives the order management's values, the export of
// each document gives the document's.
inline std::map<std::string, Booked> orders(const fs::path& home) {
  std::map<std::string, Booked> out;
  json list = jsonOf(q6(home, {"list", "02", "--json"}));
  for (const auto& e : list["entries"]) {
    std::string nr = e["belegnr"];
    Booked& b = out[nr];
    b.omWeek = e["terminwoche1"], b.omDate = e["termindatum1"];
    json doc = jsonOf(q6(home, {"doc", "export", nr, "--kind", "02"}));
    // Without a "termine" record the document's fields stay empty, so the comparison with a booked
    // value fails.
    for (const auto& r : doc["records"])
      if (r.value("type", "") == "termine") b.docWeek = r["fields"]["ltwoche1"], b.docDate = r["fields"]["ltdatum1"];
  }
  return out;
}

// Keeps file order and repeated numbers, so a test can tell whether a record was lost or doubled.
inline std::vector<std::string> waiting(const fs::path& home) {
  std::vector<std::string> out;
  json d = jsonOf(q6(home, {"delivery-dates", "show", "--json"}));
  for (const auto& r : d["records"]) out.push_back(r["order"]);
  return out;
}

// The caller must read "held" before relying on the lock, and release it before the document is
// needed again.
inline HolderProcess holdDocument(const fs::path& home, const std::string& nr) {
  return HolderProcess({DELIVERY_HOLDER, "document", (home / "AUF" / (nr + ".AUF")).string()});
}

}  // namespace delivery_cli
