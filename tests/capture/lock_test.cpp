// Two workstations on one entry: a real second process holds the entry's
// lock while this one captures the document.
#include "capture_fixture.h"
#include "test_server.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace capture_test {
namespace {

// The other workstation, driven through its standard input and output.
class Holder {
 public:
  Holder(const std::string& file, const std::string& number, const std::string& installation = "") {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      if (installation.empty())
        execl(CAPTURE_LOCK_HOLDER, CAPTURE_LOCK_HOLDER, file.c_str(), number.c_str(), static_cast<char*>(nullptr));
      else
        execl(CAPTURE_LOCK_HOLDER, CAPTURE_LOCK_HOLDER, file.c_str(), number.c_str(), installation.c_str(),
              static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = fdopen(out[0], "r");
  }
  ~Holder() {
    if (pid_ > 0) release();
    if (fromChild_) fclose(fromChild_);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
  std::string readLine() {
    char buf[128] = {};
    if (!fgets(buf, sizeof buf, fromChild_)) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Tells the child to close its file and waits until it has.
  void release() {
    if (toChild_ < 0) return;
    (void)!write(toChild_, "\n", 1);
    close(toChild_);
    toChild_ = -1;
    EXPECT_EQ(readLine(), "released");
  }
  // The workstation dies holding its lock.
  void kill() {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    close(toChild_);
    toChild_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  FILE* fromChild_ = nullptr;
};

// Answers the lock question and lets the test act before it answers.
class HookPort : public q6host::RecordingPort {
 public:
  using RecordingPort::RecordingPort;
  std::u16string alert(const q6host::Alert& a) override {
    if (a.question() && onQuestion) std::exchange(onQuestion, nullptr)();
    return RecordingPort::alert(a);
  }
  std::function<void()> onQuestion;
};

q6host::InstallOptions storage(recman_test::Storage s) {
  q6host::InstallOptions o;
  if (s == recman_test::Storage::Server) o.server = q6test::freshServerDatabase().value_or("");
  return o;
}

// Chosen before the installation is written, so both use one schema.
struct StorageChoice {
  q6host::InstallOptions storage_ = storage(::testing::WithParamInterface<recman_test::Storage>::GetParam());
};

// On the server the other workstation has an installation folder of its own.
class LockConflict : StorageChoice,
                     public CaptureFixture,
                     public ::testing::WithParamInterface<recman_test::Storage> {
 protected:
  LockConflict() : CaptureFixture(storage_) {}
  void SetUp() override {
    if (GetParam() == recman_test::Storage::Server && storage_.server.empty()) GTEST_SKIP() << "no test server";
    openDocument("A2400030.DTA", fullDocument());
    capture("A2400030", "02");
    auto e = entry<auftverw02>("02", "A2400030");
    ASSERT_TRUE(e);
    e->adrzeile3 = u"vorher";
    rewrite("02", *e);
    port_ = std::make_shared<HookPort>(std::vector<std::u16string>{u"1", u"2"});
    q6host::setMessagePort(port_);
  }
  Holder holder() {
    if (GetParam() == recman_test::Storage::Files) return Holder(omFile("02").utf8(), "A2400030");
    other_ = inst_.dir.string() + "-other";
    q6host::writeInstallation(other_, storage_);
    return Holder("AUFVW/AUFTVE02.DTA", "A2400030", other_);
  }
  std::u16string stored() { return entry<auftverw02>("02", "A2400030")->adrzeile3.str().str(); }

  std::shared_ptr<HookPort> port_;
  std::string other_;
};

TEST_P(LockConflict, EachYesRetriesAndNoGivesUpSilently) {
  Holder holder = this->holder();
  ASSERT_EQ(holder.readLine(), "locked 0");
  capture("A2400030", "02");
  ASSERT_EQ(port_->alerts().size(), 2u);  // asked, "yes", asked again, "no"
  for (const auto& a : port_->alerts()) {
    EXPECT_TRUE(a.question());
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_EQ(a.lines[0], u"Die Belegnummer : A2400030ist in der Auftragsverwaltung");
    EXPECT_EQ(a.lines[1], u"zur Zeit gesperrt !!!       Weiter ?");
  }
  holder.release();
  EXPECT_EQ(stored(), padded("vorher", 30));
}

TEST_P(LockConflict, RetryAfterTheOtherLetGoWritesTheEntry) {
  Holder holder = this->holder();
  ASSERT_EQ(holder.readLine(), "locked 0");
  port_->onQuestion = [&] { holder.release(); };
  capture("A2400030", "02");
  EXPECT_EQ(port_->alerts().size(), 1u);
  EXPECT_EQ(port_->answersLeft(), 1u);
  EXPECT_EQ(stored(), padded("Müller, Hans-Peter Fensterbau", 30));
}

TEST_P(LockConflict, TheCaptureReleasesItsLockOnEveryPath) {
  capture("A2400030", "02");
  Holder holder = this->holder();
  EXPECT_EQ(holder.readLine(), "locked 0");
}

TEST_P(LockConflict, AWorkstationKilledWithTheLockLetsItGo) {
  Holder holder = this->holder();
  ASSERT_EQ(holder.readLine(), "locked 0");
  holder.kill();
  // A server lets go of a dead session's locks as soon as it sees the
  // connection drop: wait for that, boundedly.
  auftverw02 satz{};
  for (int i = 0; i < 2000 && omCall("02", 205, "A2400030", satz) == 84; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  capture("A2400030", "02");
  EXPECT_TRUE(port_->alerts().empty());
  EXPECT_EQ(stored(), padded("Müller, Hans-Peter Fensterbau", 30));
}

INSTANTIATE_TEST_SUITE_P(Storage, LockConflict,
                         ::testing::Values(recman_test::Storage::Files, recman_test::Storage::Server),
                         recman_test::storageName);

}  // namespace
}  // namespace capture_test
