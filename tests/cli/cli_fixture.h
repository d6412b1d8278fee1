// The q6aft tests' fixtures: the real binary run in a fresh folder, and an
// installation made there by `q6aft init`.
#pragma once

#include "run_tool.h"

#include <Pevra/Pevra.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace cli_fixture {

namespace fs = std::filesystem;

inline std::string toolPath() {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + "/tools/q6aft/q6aft";
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "q6cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs q6aft in the temp folder with no Q6AFT_HOME of the caller.
  ToolResult q6(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), toolPath());
    env.insert(env.begin(), "Q6AFT_HOME=");
    return runTool(args, dir_.string(), env);
  }
  // Every file below the folder with its size and time, to see that nothing changed.
  std::set<std::string> snapshot() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      std::ostringstream s;
      s << e.path().string();
      if (e.is_regular_file()) s << " " << e.file_size() << " " << e.last_write_time().time_since_epoch().count();
      out.insert(s.str());
    }
    return out;
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  fs::path dir_;
};

inline size_t lines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// A small order: the fields the order management shows.
inline std::string orderJson(const std::string& nr, const std::string& name, const std::string& kind = "02") {
  using J = nlohmann::json;
  J records = J::array({
      {{"type", "adresse1"}, {"fields", {{"kenn(1)", "K" + nr}, {"zeile(3)", name}, {"zeile(5)", "79098 Freiburg"}}}},
      {{"type", "bearbeiter"}, {"fields", {{"datum", "18.03.2024"}, {"name", "Sabine Krüger"}}}},
      {{"type", "termine"}, {"fields", {{"ltwoche1", "202417"}, {"ltdatum1", "20240422"}}}},
      {{"type", "abschlagbildschirm"}, {"fields", {{"endwert2", 200}, {"summenwert2", 150}, {"endzahl", 3}}}},
  });
  return J{{"belegnr", nr}, {"kind", kind}, {"records", records}}.dump();
}

class Installed : public Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    auto r = q6({"init", "inst"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    home_ = "Q6AFT_HOME=" + (dir_ / "inst").string();
  }
  ToolResult run(std::vector<std::string> args) { return q6(std::move(args), {home_}); }
  // Imports and captures one order; the tool's own messages must say so.
  void captureOrder(const std::string& nr, const std::string& name) {
    write(nr + ".json", orderJson(nr, name));
    auto imp = run({"doc", "import", (dir_ / (nr + ".json")).string()});
    ASSERT_EQ(imp.exitCode, 0) << imp.err;
    auto cap = run({"capture", nr, "02"});
    ASSERT_EQ(cap.exitCode, 0) << cap.err;
  }
  nlohmann::json listJson(const std::string& kind, const std::string& by = "number") {
    auto r = run({"list", kind, "--by", by, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(r.out)["entries"];
  }
  std::string home_;
};

// Runs the shell `script` in a mount namespace of its own in which `mount`
// has been run on `folder` ($0 in both; $Q is q6aft), or returns exit code
// 99 when this machine lets no such namespace be made.
inline ToolResult inOwnMounts(const fs::path& folder, const std::string& mount, const std::string& script) {
  std::vector<std::string> argv = {"/usr/bin/unshare"};
  if (geteuid() != 0) argv.push_back("-r");
  for (std::string a : {std::string("-m"), std::string("/bin/sh"), std::string("-c"),
                        "{ " + mount + "; } 2>/dev/null || exit 99; Q=\"$1\"; " + script})
    argv.push_back(a);
  argv.push_back(folder.string());
  argv.push_back(toolPath());
  return runTool(argv, folder.parent_path().string(), {"Q6AFT_HOME="});
}

inline size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Another workstation: holds the order (kind 02) `docnr` of the installation
// in `home` with a single-record lock, as a capture there would.
class HeldOrder {
 public:
  HeldOrder(const fs::path& home, const std::string& docnr)
      : key_(B_String::fromUtf8(docnr + std::string(8 - docnr.size(), ' '))) {
    q6host::activate(home, ctx_);
    B_String name = ctx_.GetBereichS().gA(1, 2) + B_String("AUFTVE02.DTA ");
    short len = 0;
    P_btrvfar(0, status_, block_, 0, 0, len, name, 0, true);
    if (status_ != 0) return;
    std::vector<uint8_t> image(1640);
    B_BufferAddress addr(image.data(), image.size());
    len = 1640;
    P_btrvfar(205, status_, block_, addr.lo(), addr.hi(), len, key_, 0, true);
  }
  ~HeldOrder() { release(); }
  HeldOrder(const HeldOrder&) = delete;
  HeldOrder& operator=(const HeldOrder&) = delete;

  short status() const { return status_; }  // 0 once the lock is held
  short remove() {
    short st = 0, len = 0;
    P_btrvfar(4, st, block_, 0, 0, len, key_, 0, true);
    return st;
  }
  // Closes the file (which ends the lock) and lets go of the installation.
  short release() {
    if (released_) return 0;
    released_ = true;
    short st = 0, len = 0;
    B_String none;
    P_btrvfar(1, st, block_, 0, 0, len, none, 0, true);
    q6host::deactivate();
    return st;
  }

 private:
  Q_Global ctx_;
  B_String block_{u' ', 128}, key_;
  short status_ = 0;
  bool released_ = false;
};
}  // namespace cli_fixture
