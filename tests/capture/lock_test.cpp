// Two workstations on one entry: a real second process holds the entry's
// lock while this one captures the document.
#include "capture_fixture.h"
#include "lock_holder.h"
#include "question_hook_port.h"
#include "test_server.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace capture_test {
namespace {

q6host::InstallOptions storage(recman_test::Storage s) {
  q6host::InstallOptions o;
  if (s == recman_test::Storage::Server) o.server = q6test::freshServerDatabase().value_or("");
  return o;
}

// Chosen before the installation is written, so that both workstations use
// one database.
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
    port_ = std::make_shared<QuestionHookPort>(std::vector<std::u16string>{u"1", u"2"});
    q6host::setMessagePort(port_);
  }
  Holder holder() {
    if (GetParam() == recman_test::Storage::Files) return Holder(CAPTURE_LOCK_HOLDER, omFile("02").utf8(), "A2400030");
    std::string other = inst_.dir.string() + "-other";
    q6host::writeInstallation(other, storage_);
    q6host::Installation ws2 = q6host::loadInstallation(other);
    ws2.workstation = "ws2";
    ws2.user = u"MEIER";
    q6host::saveInstallation(ws2, other);
    return Holder(CAPTURE_LOCK_HOLDER, "AUFVW/AUFTVE02.DTA", "A2400030", other);
  }
  std::u16string stored() { return entry<auftverw02>("02", "A2400030")->adrzeile3.str().str(); }

  std::shared_ptr<QuestionHookPort> port_;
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

// The question names who holds the entry: the other workstation and its
// user on a server, the other process and its user beside folder files.
TEST_P(LockConflict, TheQuestionSaysWhoHoldsTheEntryAndSinceWhen) {
  Holder holder = this->holder();
  ASSERT_EQ(holder.readLine(), "locked 0");
  unsigned long before = q6host::lastLockConflict().count;
  capture("A2400030", "02");
  ASSERT_EQ(port_->alerts().size(), 2u);
  std::string who = GetParam() == recman_test::Storage::Server
                        ? "workstation ws2 \\(user MEIER\\)"
                        : "process " + std::to_string(holder.pid()) + " \\(user [^)]+\\)";
  for (const auto& a : port_->alerts()) {
    EXPECT_THAT(a.holder, ::testing::MatchesRegex(who + " since [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_EQ(a.lines[1], u"zur Zeit gesperrt !!!       Weiter ?");  // the question itself as it was
  }
  EXPECT_EQ(q6host::lastLockConflict().count, before + 2);
  EXPECT_EQ(q6host::lastLockConflict().holder, port_->alerts()[0].holder);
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
