// Two workstations on one entry: a real second process holds the entry's
// lock while this one captures the document.
#include "capture_fixture.h"
#include "lock_holder.h"
#include "question_hook_port.h"

namespace capture_test {
namespace {

class LockConflict : public CaptureFixture {
 protected:
  void SetUp() override {
    openDocument("A2400030.DTA", fullDocument());
    capture("A2400030", "02");
    auto e = entry<auftverw02>("02", "A2400030");
    ASSERT_TRUE(e);
    e->adrzeile3 = u"vorher";
    rewrite("02", *e);
    port_ = std::make_shared<QuestionHookPort>(std::vector<std::u16string>{u"1", u"2"});
    q6host::setMessagePort(port_);
  }
  std::string fileName() { return omFile("02").utf8(); }
  std::u16string stored() { return entry<auftverw02>("02", "A2400030")->adrzeile3.str().str(); }

  std::shared_ptr<QuestionHookPort> port_;
};

TEST_F(LockConflict, EachYesRetriesAndNoGivesUpSilently) {
  Holder holder(CAPTURE_LOCK_HOLDER, fileName(), "A2400030");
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

TEST_F(LockConflict, RetryAfterTheOtherLetGoWritesTheEntry) {
  Holder holder(CAPTURE_LOCK_HOLDER, fileName(), "A2400030");
  ASSERT_EQ(holder.readLine(), "locked 0");
  port_->onQuestion = [&] { holder.release(); };
  capture("A2400030", "02");
  EXPECT_EQ(port_->alerts().size(), 1u);
  EXPECT_EQ(port_->answersLeft(), 1u);
  EXPECT_EQ(stored(), padded("Müller, Hans-Peter Fensterbau", 30));
}

TEST_F(LockConflict, TheCaptureReleasesItsLockOnEveryPath) {
  capture("A2400030", "02");
  Holder holder(CAPTURE_LOCK_HOLDER, fileName(), "A2400030");
  EXPECT_EQ(holder.readLine(), "locked 0");
}

}  // namespace
}  // namespace capture_test
