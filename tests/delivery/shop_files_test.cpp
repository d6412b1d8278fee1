// A shop's plain files through the runtime's file layer: the same modes,
// sharing conflicts and error numbers in a folder and on the server, another
// workstation that holds the delivery-date file, one KAPA.INI and one
// DEUTSCH.ALT for the shop, and a writer killed at any moment.
#include "host_installation.h"
#include "line_process.h"
#include "lock_holder.h"
#include "shop_workstation.h"
#include "test_server.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>
#include <Pevra/B_FileStore.h>
#include <Q6Aft/exports/exports.h>
#include <Q6Host/shop_files.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using recman_test::Storage;

// kLocked refuses other openers both reading and writing, so even an open that asks for no lock
// itself, such as kShared or kRead, fails with 70 while it is held. kLocked also creates a missing
// file, whereas kRead raises 53.
const B_String kLocked(u"BINARY |ACCESS |READ |WRITE |LOCK |READ |WRITE");
const B_String kShared(u"BINARY |ACCESS |READ |WRITE");
const B_String kRead(u"BINARY |ACCESS |READ");

// The runtime error a step raised, 0 when none.
int errorOf(const std::function<void()>& step) {
  // Only B_RuntimeError becomes a number; another kind of exception passes through to the test.
  // The rest of a step after the raising call does not run.
  try {
    step();
  } catch (const B_RuntimeError& e) {
    return e.number();
  }
  return 0;
}

fs::path tempFolder(const char* name) {
  // mkdtemp writes the chosen characters over the six X in place, so the pattern must be a
  // writable string. The result points into it and is copied into the path on return.
  std::string pattern = ::testing::TempDir() + name + "-XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  return made;
}

// Runs each test once per storage. inst_ is the first workstation and second_ the folder of the
// other one: with plain files both are the same folder, on the server a second folder joined to
// the same shop.
class ShopFiles : public ::testing::TestWithParam<Storage> {
 protected:
  void SetUp() override {
    q6host::InstallOptions o;
    // The tests on the server read this 2 back through F_auftrlt_kapaini, so that a later 1 can
    // only come from the second workstation's KAPA.INI.
    o.kapaBookingMode = 2;
    if (GetParam() == Storage::Server) {
      auto s = q6test::freshServerDatabase();
      // The skip leaves SetUp before inst_ and second_ are set, yet TearDown still runs.
      if (!s) GTEST_SKIP() << "no test server";
      o.server = *s;
    }
    inst_.emplace(o);
    second_ = GetParam() == Storage::Server ? q6test::joinWorkstation(inst_->dir, tempFolder("ws2"), "ws2")
                                            : inst_->dir;
  }
  void TearDown() override {
    // Some tests end with a file number still open, for example after the wait for a dead holder,
    // so all are closed before the folder goes.
    B_closeall();
    // The empty path is tested first because after a skip inst_ holds nothing and must not be
    // dereferenced. The second folder is removed here only when it is not the installation's own.
    if (second_ != fs::path() && second_ != inst_->dir) fs::remove_all(second_);
  }

  B_String inAuf(const char* file) const {
    return B_String(q6host::areaPathText(inst_->dir / "AUF")) + B_String(file);
  }
  // The other workstation's name of the same file.
  std::string theirs(const char* file) const { return (second_ / "AUF" / file).string(); }
  // The holder is a separate process. A test must read its line "held" before it relies on the
  // lock, or it races with the holder's start.
  capture_test::Holder holdThere(const char* file) {
    return capture_test::Holder(DELIVERY_HOLDER, "dates", theirs(file), second_.string());
  }
  void writeFile(const B_String& name, const std::string& bytes) {
    // File number 9 is kept for the helpers, so tests can hold 1 and 2 open around them. Positions
    // in the file count from 1.
    B_open(kLocked, 9, name, -1, true);
    B_putk(9, 1, static_cast<long>(bytes.size()), bytes.data());
    B_close(9);
  }
  std::string readFile(const B_String& name) {
    B_open(kRead, 9, name, -1, false);
    std::string b(static_cast<size_t>(B_lof(9)), '\0');
    if (!b.empty()) B_getk(9, 1, static_cast<long>(b.size()), b.data());
    B_close(9);
    return b;
  }
  bool there(const B_String& name) { return B_dpath(name, true).len() > 0; }

  std::optional<TempInstallation> inst_;
  fs::path second_;
};

TEST_P(ShopFiles, TheLocalLayersModesSharingAndErrors) {
  const B_String dat = inAuf("AUFTRLT.DAT"), zwi = inAuf("AUFTRLT.ZWI");
  const std::string record(44, 'r');
  struct Case {
    const char* what;
    std::function<void()> step;
    int error;
  };
  auto check = [](bool ok) {
    if (!ok) B_raise(1);  // a check that failed shows as error 1
  };
  // The cases run in order and build on each other: number 1 stays open from "exclusive open
  // creates" to "close", and each step finds the files the earlier ones left. Moving or inserting
  // a case changes what the later ones see.
  const std::vector<Case> cases = {
      {"no file yet", [&] { check(!there(dat)); }, 0},
      {"read-only open of a missing file", [&] { B_open(kRead, 1, dat, -1, false); }, 53},
      {"record open of a missing file", [&] { B_open(B_String(u"R"), 1, dat, 1, true); }, 53},
      {"exclusive open creates", [&] { B_open(kLocked, 1, dat, -1, true); }, 0},
      {"there at once", [&] { check(there(dat)); }, 0},
      {"a second exclusive open here", [&] { B_open(kLocked, 2, dat, -1, true); }, 70},
      {"a shared open here", [&] { B_open(kShared, 2, dat, -1, true); }, 70},
      {"write a header and a record", [&] { B_putk(1, 1, 44, record.data()); }, 0},
      {"its length", [&] { check(B_lof(1) == 44); }, 0},
      {"read past the end", [&] { char b[10]; B_getk(1, 40, 10, b); }, 62},
      {"delete while open here", [&] { B_kill(dat); }, 55},
      {"rename while open here", [&] { B_name(dat, zwi); }, 55},
      {"close", [&] { B_close(1); }, 0},
      {"read back", [&] { check(readFile(dat) == record); }, 0},
      {"a record open reads zero bytes past the end",
       [&] {
         // With records of 40 bytes, record 2 starts at byte 41 of the 44 in the file: four bytes
         // are 'r' and the other 36 come back as zero. The binary read past the end above raised
         // 62 instead.
         B_open(B_String(u"R"), 1, dat, 40, true);
         char b[40];
         B_getk(1, 2, 40, b);
         B_close(1);
         check(std::string(b, 4) == "rrrr" && b[4] == 0);
       },
       0},
      {"rename to a new name", [&] { B_name(dat, zwi); }, 0},
      {"moved", [&] { check(!there(dat) && readFile(zwi) == record); }, 0},
      {"delete a missing file", [&] { B_kill(dat); }, 53},
      {"rename a missing file", [&] { B_name(dat, zwi); }, 53},
      {"rename onto an existing file", [&] { writeFile(dat, "new"); B_name(dat, zwi); }, 58},
      {"both kept", [&] { check(readFile(dat) == "new" && readFile(zwi) == record); }, 0},
      {"replace while the target is open here",
       [&] {
         // The lock belongs to this same process, so the replace goes through. When another
         // workstation holds the target it raises 70, as the next test shows.
         B_open(kLocked, 1, dat, -1, true);
         B_replace(zwi, dat);
         B_close(1);  // what it read stays its own: nothing written back
       },
       0},
      {"replaced", [&] { check(!there(zwi) && readFile(dat) == record); }, 0},
      {"replace from a missing file", [&] { B_replace(zwi, dat); }, 53},
      {"delete the file held open", [&] { B_open(kLocked, 1, dat, -1, true); B_killopen(1); }, 0},
      {"gone while still held", [&] { check(!there(dat)); }, 0},
      {"its close writes nothing back", [&] { B_close(1); check(!there(dat)); }, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.step), c.error) << c.what;
}

TEST_P(ShopFiles, AFileHeldAtAnotherWorkstation) {
  const B_String dat = inAuf("AUFTRLT.DAT"), zwi = inAuf("AUFTRLT.ZWI");
  writeFile(dat, std::string(4, 'h'));
  writeFile(zwi, std::string(4, 'z'));
  auto holder = holdThere("AUFTRLT.DAT");
  ASSERT_EQ(holder.readLine(), "held");
  EXPECT_EQ(errorOf([&] { B_open(kRead, 1, dat, -1, false); }), 70);
  EXPECT_EQ(errorOf([&] { B_open(kLocked, 1, dat, -1, true); }), 70);
  // A file open in this process gives 55 on delete; one held at another workstation gives 70.
  EXPECT_EQ(errorOf([&] { B_kill(dat); }), 70);
  EXPECT_EQ(errorOf([&] { B_replace(zwi, dat); }), 70);
  // Saving by host path uses no file number, yet it must respect the other workstation's lock as
  // well.
  EXPECT_EQ(errorOf([&] { B_saveFile(B_HostPath(dat), "x"); }), 70);
  // The module's open: six attempts, then nothing.
  short nr = 0;
  B_String name = dat;
  EXPECT_EQ(F_auftrlt_open(nr, name), 0);
  EXPECT_TRUE(there(dat));
  holder.release();
  EXPECT_EQ(F_auftrlt_open(nr, name), 0);  // opened: a header and no record
  EXPECT_EQ(B_lof(nr), 4);
  B_close(nr);
  EXPECT_EQ(readFile(dat), std::string(4, 'h'));
}

TEST_P(ShopFiles, AHolderThatDiesLetsGo) {
  const B_String dat = inAuf("AUFTRLT.DAT");
  auto holder = holdThere("AUFTRLT.DAT");
  ASSERT_EQ(holder.readLine(), "held");
  // Shows that the lock really stands before the holder is killed; otherwise the open below would
  // prove nothing.
  ASSERT_EQ(errorOf([&] { B_open(kLocked, 1, dat, -1, true); }), 70);
  holder.kill();
  // The server ends the dead workstation's session when it sees its socket close.
  int err = 70;
  // Up to 1000 tries with 10 ms between them, about ten seconds. Only 70 is retried: any other
  // error ends the loop and fails the check after it.
  for (int i = 0; i < 1000 && err == 70; ++i)
    if ((err = errorOf([&] { B_open(kLocked, 1, dat, -1, true); })) == 70)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(err, 0);
}

INSTANTIATE_TEST_SUITE_P(Storage, ShopFiles, ::testing::Values(Storage::Files, Storage::Server),
                         recman_test::storageName);

// A class of its own, so that its tests get their own instantiation and run on the server only.
class OnTheServer : public ShopFiles {};

TEST_P(OnTheServer, OneKapaIniAndOneCollatingSequenceForTheShop) {
  // Neither file lies in the folder, yet both are readable below, so their contents come from the
  // server.
  EXPECT_FALSE(fs::exists(inst_->dir / "KAPA.INI"));
  EXPECT_FALSE(fs::exists(inst_->dir / "SYSTEM" / "DEUTSCH.ALT"));
  short unused = 0;
  EXPECT_EQ(F_auftrlt_kapaini(unused), 2);
  B_String sequence;
  P_deutschaltlesen(sequence);
  EXPECT_GT(sequence.len(), 256);

  // Set at the second workstation, read at the first.
  Q_Global other;
  // From here the calls act as the second workstation, until inst_->activate() switches back to
  // the first.
  q6host::activate(second_, other);
  B_String theirs;
  P_deutschaltlesen(theirs);
  EXPECT_TRUE(theirs.str() == sequence.str());
  B_saveFile((second_ / "KAPA.INI").string(), "[Norvik6Liefertermin]\r\nUebergebeLT=1\r\n");
  inst_->activate();
  EXPECT_EQ(F_auftrlt_kapaini(unused), 1);
  // Saving under the second folder's path must not leave a local copy there, which the first
  // workstation would never see.
  EXPECT_FALSE(fs::exists(second_ / "KAPA.INI"));

  std::vector<std::string> names;
  for (const auto& p : q6host::shopPlainFiles(q6host::loadInstallation(second_)))
    names.push_back(p.lexically_relative(second_).generic_string());
  // AUFTRLT.DAT and AUFTRLT.ZWI are listed although this test writes neither: the list names the
  // files a shop shares, not those that exist. The order is checked too.
  EXPECT_EQ(names, (std::vector<std::string>{"AUF/AUFTRLT.DAT", "AUF/AUFTRLT.ZWI", "SYSTEM/DEUTSCH.ALT", "KAPA.INI"}));
}

TEST_P(OnTheServer, AWriterKilledAtAnyMomentLeavesOldOrNew) {
  const B_String dat = inAuf("AUFTRLT.DAT");
  for (int round = 0; round < 3; ++round) {
    LineProcess writer({DELIVERY_HOLDER, "churn", theirs("AUFTRLT.DAT"), second_.string()});
    // Round 0 waits for one finished write, round 2 for three, so a complete file exists before
    // each kill, which then falls somewhere in the writing that follows.
    for (int i = 0; i <= round; ++i) ASSERT_EQ(writer.readLine(), "wrote");
    writer.kill();
    std::string b;
    ASSERT_TRUE(B_loadFile(B_HostPath(dat), b));
    // 2564 bytes: a header of 4 and 64 records of 40.
    ASSERT_EQ(b.size(), 64u * 40 + 4);
    // The check relies on each write filling the whole file with one byte value. A file made of
    // parts of two writes would hold bytes that differ from the first.
    EXPECT_EQ(std::count(b.begin(), b.end(), b[0]), static_cast<long>(b.size())) << "a mixed content";
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, OnTheServer, ::testing::Values(Storage::Server), recman_test::storageName);

}  // namespace
