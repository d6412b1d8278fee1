// Two workstations on one entry: a real second process holds the entry's
// lock while this one captures the document.
#include "capture_fixture.h"
#include "line_process.h"

#include <functional>

namespace capture_test {
namespace {

// The other workstation, driven through its standard input and output.
class Holder {
 public:
  Holder(const std::string& file, const std::string& number) : process_({CAPTURE_LOCK_HOLDER, file, number}) {}
  ~Holder() { release(); }
  std::string readLine() { return process_.readLine(); }
  // Tells the child to close its file and waits until it has.
  void release() {
    if (released_) return;
    released_ = true;
    process_.send("\n");
    process_.closeInput();
    EXPECT_EQ(readLine(), "released");
  }

 private:
  LineProcess process_;
  bool released_ = false;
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

class LockConflict : public CaptureFixture {
 protected:
  void SetUp() override {
    openDocument("A2400030.DTA", fullDocument());
    capture("A2400030", "02");
    auto e = entry<auftverw02>("02", "A2400030");
    ASSERT_TRUE(e);
    e->adrzeile3 = u"vorher";
    rewrite("02", *e);
    port_ = std::make_shared<HookPort>(std::vector<std::u16string>{u"1", u"2"});
    q6host::setMessagePort(port_);
  }
  std::string fileName() { return omFile("02").utf8(); }
  std::u16string stored() { return entry<auftverw02>("02", "A2400030")->adrzeile3.str().str(); }

  std::shared_ptr<HookPort> port_;
};

TEST_F(LockConflict, EachYesRetriesAndNoGivesUpSilently) {
  Holder holder(fileName(), "A2400030");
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
  Holder holder(fileName(), "A2400030");
  ASSERT_EQ(holder.readLine(), "locked 0");
  port_->onQuestion = [&] { holder.release(); };
  capture("A2400030", "02");
  EXPECT_EQ(port_->alerts().size(), 1u);
  EXPECT_EQ(port_->answersLeft(), 1u);
  EXPECT_EQ(stored(), padded("Müller, Hans-Peter Fensterbau", 30));
}

TEST_F(LockConflict, TheCaptureReleasesItsLockOnEveryPath) {
  capture("A2400030", "02");
  Holder holder(fileName(), "A2400030");
  EXPECT_EQ(holder.readLine(), "locked 0");
}

}  // namespace
}  // namespace capture_test
