// A booking run killed (SIGKILL) at every file operation on the delivery-date
// files, then run again: every record is booked exactly once or still waits
// in the file, none is lost, none comes back after it was booked.
#include "cli_fixture.h"

namespace delivery_cli {
namespace {

const std::vector<std::string> kDates[] = {
    {"24000311", "2024", "0612", "24"}, {"NOPE", "2024", "0612", "24"},     {"24000312", "2024", "0613", "24"},
    {"OHNE", "2024", "0614", "24"},     {"24000311", "2024", "0619", "25"}, {"24000313", "2024", "0620", "25"},
};
const std::vector<std::string> kAll = {"24000311", "NOPE", "24000312", "OHNE", "24000311", "24000313"};
// NOPE has no document, OHNE a document but no entry in the order management.
const std::vector<std::string> kKept = {"NOPE", "OHNE"};

class Crash : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new fs::path(tempDir("q6crash"));
    template_ = *base_ / "template";
    writeDemo(template_);
    fs::copy_file(template_ / "AUF" / "24000314.AUF", template_ / "AUF" / "OHNE.AUF");
    for (auto args : kDates) {
      args.insert(args.begin(), {"delivery-dates", "add"});
      ASSERT_EQ(q6(template_, args).exitCode, 0);
    }
    before_ = new std::map<std::string, Booked>(orders(template_));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*base_);
    delete base_;
    delete before_;
  }

  // A fresh copy of the installation.
  fs::path copy(const std::string& name) {
    fs::path dir = *base_ / name;
    fs::remove_all(dir);
    fs::copy(template_, dir, fs::copy_options::recursive);
    return dir;
  }
  // A killed process loses nothing the system has taken, so the record
  // manager need not wait for the disk here.
  static constexpr const char* kNoSync = "RECMAN_SYNCHRONOUS=OFF";
  static std::vector<std::string> shim(const fs::path& home, long killAt) {
    return {kNoSync, "LD_PRELOAD=" FILEOPS_SHIM, "Q6_FILEOPS_MATCH=AUFTRLT.", "Q6_FILEOPS_LOG=" + (home / "ops.log").string(),
            "Q6_FILEOPS_KILL_AT=" + std::to_string(killAt), "ASAN_OPTIONS=verify_asan_link_order=0"};
  }

  // Every write, sync, rename, delete and truncation of any file of the
  // installation: the documents, the order management, their logs and
  // journals, the delivery-date files.
  static std::vector<std::string> shimAll(const fs::path& home, long killAt) {
    return {"LD_PRELOAD=" FILEOPS_SHIM, "Q6_FILEOPS_MATCH=" + home.string() + "/",
            "Q6_FILEOPS_KINDS=write,fsync,rename,unlink,truncate", "Q6_FILEOPS_LOG=" + (home / "ops.log").string(),
            "Q6_FILEOPS_KILL_AT=" + std::to_string(killAt), "ASAN_OPTIONS=verify_asan_link_order=0"};
  }
  static long countedOperations(const fs::path& home) {
    long n = 0;
    std::ifstream log(home / "ops.log");
    for (std::string line; std::getline(log, line);) ++n;
    return n;
  }

  // What a whole run leaves: the two that cannot be booked wait, the others
  // carry the last date given for them.
  void expectFinal(const fs::path& home) {
    EXPECT_EQ(waiting(home), kKept);
    EXPECT_FALSE(fs::exists(home / "AUF" / "AUFTRLT.ZWI"));
    auto now = orders(home);
    EXPECT_EQ(now["24000311"], (Booked{"202425", "20240619", "202425", "20240619"}));
    EXPECT_EQ(now["24000312"], (Booked{"202424", "20240613", "202424", "20240613"}));
    EXPECT_EQ(now["24000313"], (Booked{"202425", "20240620", "202425", "20240620"}));
    EXPECT_EQ(now["24000314"], before_->at("24000314"));
  }

  static fs::path* base_;
  static fs::path template_;
  static std::map<std::string, Booked>* before_;
};
fs::path* Crash::base_ = nullptr;
fs::path Crash::template_;
std::map<std::string, Booked>* Crash::before_ = nullptr;

TEST_F(Crash, KilledAtEveryFileOperationThenRunAgain) {
  // A whole run, counted.
  fs::path whole = copy("whole");
  long operations = 0;
  ToolResult r = q6(whole, {"book"}, shim(whole, 0));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream log(whole / "ops.log");
  for (std::string line; std::getline(log, line);) ++operations;
  expectFinal(whole);
  ASSERT_GT(operations, 2 * 6);  // reads of every record, writes, the replacement

  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("killed before file operation " + std::to_string(n) + " of " + std::to_string(operations));
    fs::path home = copy("run");
    r = q6(home, {"book"}, shim(home, n));
    ASSERT_EQ(r.exitCode, 128 + SIGKILL) << r.out << r.err;
    // Right after the crash the file holds every record, or those the run kept.
    std::vector<std::string> left = waiting(home);
    EXPECT_TRUE(left == kAll || left == kKept) << ::testing::PrintToString(left);
    r = q6(home, {"book"}, {kNoSync});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    expectFinal(home);
  }
}

// The order of a durable point, as a power cut would test it: a document's
// log and the log's folder reach the disk before the log is written back
// into the document, the document before its log goes, and all of it before
// the delivery-date file that drops the record is replaced.
TEST_F(Crash, ADurablePointSyncsLogAndFolderBeforeTheFileAndTheFileBeforeTheReplacement) {
  fs::path home = copy("order");
  ToolResult r = q6(home, {"book"}, shimAll(home, 0));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectFinal(home);
  std::vector<std::string> ops;
  std::ifstream log(home / "ops.log");
  for (std::string line; std::getline(log, line);) ops.push_back(line.substr(line.find(' ') + 1));
  auto first = [&](const std::string& op, size_t from = 0) {
    for (size_t i = from; i < ops.size(); ++i)
      if (ops[i] == op || (op.back() == ' ' && ops[i].rfind(op, 0) == 0)) return i;
    return ops.size();
  };
  auto onFd = [&](const std::string& kind, const fs::path& path, size_t from = 0) {
    for (size_t i = from; i < ops.size(); ++i)
      if (ops[i].rfind(kind + " fd ", 0) == 0 && ops[i].size() > path.string().size() &&
          ops[i].compare(ops[i].size() - path.string().size() - 1, std::string::npos, " " + path.string()) == 0)
        return i;
    return ops.size();
  };
  const fs::path folder = home / "AUF";
  const size_t replaced = first("rename " + (folder / "AUFTRLT.DAT").string());
  ASSERT_LT(replaced, ops.size());
  for (const char* order : {"24000311", "24000312", "24000313"}) {
    SCOPED_TRACE(order);
    const fs::path doc = folder / (std::string(order) + ".AUF");
    const fs::path wal = doc.string() + "-wal";
    size_t logged = onFd("write", wal);
    ASSERT_LT(logged, ops.size());
    size_t back = onFd("write", doc, logged);  // the log written back
    ASSERT_LT(back, ops.size());
    EXPECT_LT(onFd("fsync", wal, logged), back);
    EXPECT_LT(onFd("fsync", folder, logged), back);
    size_t synced = onFd("fsync", doc, back);
    EXPECT_LT(synced, first("unlink " + wal.string(), back));
    EXPECT_LT(synced, replaced);
  }
}

// The run is durable only at its durable points: killed before any write,
// sync, rename, delete or truncation of any of its files (documents, order
// management, their logs and journals, the delivery-date files) and run
// again, it ends as an undisturbed run does. A small run of its own keeps
// the loop short: one order booked twice, one kept, one booked.
// A disk that refuses to sync the logs: the run fails, says so, and drops
// no record from the delivery-date file, so the next run books them all.
TEST_F(Crash, ASyncTheDiskRefusesFailsTheRunAndDropsNoRecord) {
  fs::path home = copy("refused");
  std::vector<std::string> env = shimAll(home, 0);
  env.push_back("Q6_FILEOPS_FAIL_SYNC=-wal");
  ToolResult r = q6(home, {"book"}, env);
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;  // a runtime error of the operation
  EXPECT_NE(r.err.find("runtime error 57 (Device I/O error)"), std::string::npos) << r.err;
  EXPECT_EQ(waiting(home), kAll);
  r = q6(home, {"book"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  expectFinal(home);
  // A run that ends on a failed durable point is not reported done.
  r = q6(home, {"capture", "--all", "02"}, env);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("could not write the run's records to the disk"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("captured"), std::string::npos) << r.out;
}

TEST_F(Crash, KilledAtEveryWriteOfEveryFileThenRunAgain) {
  fs::path small = *base_ / "small";
  fs::remove_all(small);
  writeDemo(small);
  for (std::vector<std::string> d : {kDates[0], kDates[1], kDates[4]}) {
    d.insert(d.begin(), {"delivery-dates", "add"});
    ASSERT_EQ(q6(small, d).exitCode, 0);
  }
  const std::vector<std::string> all = {"24000311", "NOPE", "24000311"}, kept = {"NOPE"};
  auto expectBooked = [&](const fs::path& home) {
    EXPECT_EQ(waiting(home), kept);
    EXPECT_FALSE(fs::exists(home / "AUF" / "AUFTRLT.ZWI"));
    auto now = orders(home);
    EXPECT_EQ(now["24000311"], (Booked{"202425", "20240619", "202425", "20240619"}));
    EXPECT_EQ(now["24000312"], before_->at("24000312"));
  };
  auto fresh = [&](const char* name) {
    fs::path dir = *base_ / name;
    fs::remove_all(dir);
    fs::copy(small, dir, fs::copy_options::recursive);
    return dir;
  };

  fs::path whole = fresh("whole");
  ToolResult r = q6(whole, {"book"}, shimAll(whole, 0));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  long operations = countedOperations(whole);
  expectBooked(whole);
  ASSERT_GT(operations, 2 * 3);  // the booked order's document and entry, twice, the replacement

  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("killed before write " + std::to_string(n) + " of " + std::to_string(operations));
    fs::path home = fresh("run");
    r = q6(home, {"book"}, shimAll(home, n));
    ASSERT_EQ(r.exitCode, 128 + SIGKILL) << r.out << r.err;
    std::vector<std::string> left = waiting(home);
    EXPECT_TRUE(left == all || left == kept) << ::testing::PrintToString(left);
    r = q6(home, {"book"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    expectBooked(home);
  }
}

}  // namespace
}  // namespace delivery_cli
