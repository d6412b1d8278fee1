// Another workstation, a real second process, holds the source or the
// target entry while a document is adopted.
#include "adopt_fixture.h"
#include "lock_holder.h"
#include "question_hook_port.h"

namespace adopt_test {
namespace {

// Second line of the lock question, the same for every number; the first line names the entry.
constexpr char16_t kQuestion2[] = u"zur Zeit gesperrt !!!       Weiter ?";

class AdoptLocked : public AdoptFixture {
 protected:
  // Installs a port of its own, so the questions of these tests arrive in port_ and not in the
  // installation's port. Call it before the adoption and before questionsAbout(), which uses port_
  // unchecked.
  void answers(std::vector<std::u16string> a) {
    port_ = std::make_shared<QuestionHookPort>(std::move(a));
    q6host::setMessagePort(port_);
  }
  std::vector<std::u16string> questionsAbout() const {
    std::vector<std::u16string> out;
    for (const auto& a : port_->alerts()) {
      EXPECT_TRUE(a.question());
      EXPECT_EQ(a.lines.size(), 2u);
      // The expectation above does not stop the test, so the size is tested again before the
      // second line is read.
      if (a.lines.size() == 2) {
        EXPECT_EQ(a.lines[1], kQuestion2);
        out.push_back(a.lines[0]);
      }
    }
    return out;
  }
  std::string fileOf(const char* kind) { return omFile(kind).utf8(); }
  static std::u16string about(const char* number) {
    return u"Die Belegnummer : " + u(number) + u"ist in der Auftragsverwaltung";
  }

  std::shared_ptr<QuestionHookPort> port_;
};

TEST_F(AdoptLocked, ALockedSourceIsAskedForAndLeftUnmarkedOnNo) {
  captured("A2400060", "02");
  Holder holder(CAPTURE_LOCK_HOLDER, fileOf("02"), "A2400060");
  ASSERT_EQ(holder.readLine(), "locked 0");
  // Yes tries the locked entry again and leads to a second question, no gives it up. That is why
  // the same number is expected twice below.
  answers({u"1", u"2"});
  mode(u"2");
  adopt("R2400060", "A2400060", "05", "02", 1, u"5");
  holder.release();

  EXPECT_EQ(questionsAbout(), (std::vector<std::u16string>{about("A2400060"), about("A2400060")}));
  EXPECT_EQ(status("02", "A2400060"), u"1  ");
  // With mode 2 and an invoice as target the counter would have gone to 1. The blank shows that
  // neither mark nor counter was written.
  EXPECT_EQ(field("02", "A2400060", 765, 1), u" ");
  // The adoption goes on: the invoice is captured and stamped.
  EXPECT_EQ(status("05", "R2400060"), u"5  ");
  EXPECT_EQ(field("05", "R2400060", 597, 8), u"A2400060");
}

TEST_F(AdoptLocked, ASourceLetGoDuringTheQuestionIsMarkedOnYes) {
  captured("A2400061", "02");
  Holder holder(CAPTURE_LOCK_HOLDER, fileOf("02"), "A2400061");
  ASSERT_EQ(holder.readLine(), "locked 0");
  answers({u"1"});
  // Runs while the question is being asked, so the lock is gone by the time the yes leads to
  // another try.
  port_->onQuestion = [&] { holder.release(); };
  mode(u"2");
  adopt("R2400061", "A2400061", "05", "02", 1, u"5");

  EXPECT_EQ(questionsAbout(), std::vector<std::u16string>{about("A2400061")});
  EXPECT_EQ(status("02", "A2400061"), u"61 ");
  // The counter was blank after the capture and counts as zero, hence 1.
  EXPECT_EQ(field("02", "A2400061", 765, 1), u"1");
}

TEST_F(AdoptLocked, ALockedTargetIsAskedForByTheCaptureAndByTheStamp) {
  captured("A2400062", "01");
  captured("B2400062", "02");
  Holder holder(CAPTURE_LOCK_HOLDER, fileOf("02"), "B2400062");
  ASSERT_EQ(holder.readLine(), "locked 0");
  // The capture's question is answered no; while the stamp asks, the other
  // workstation lets go and the answer is yes.
  answers({u"2", u"1"});
  // The first question, from the capture, just arms the hook for the second. Releasing at once
  // would leave the stamp nothing to ask about.
  port_->onQuestion = [&] { port_->onQuestion = [&] { holder.release(); }; };
  adopt("B2400062", "A2400062", "02", "01", 1, u"5");

  EXPECT_EQ(questionsAbout(), (std::vector<std::u16string>{about("B2400062"), about("B2400062")}));
  // The source lies in another file and is not locked, so its mark is written regardless of the
  // target.
  EXPECT_EQ(status("01", "A2400062"), u"41 ");
  EXPECT_EQ(status("02", "B2400062"), u"5  ");
  EXPECT_EQ(field("02", "B2400062", 597, 8), u"A2400062");
}

TEST_F(AdoptLocked, ATargetStillLockedIsLeftUnstampedAndEveryLockIsReleased) {
  captured("A2400063", "01");
  captured("B2400063", "02");
  {
    Holder holder(CAPTURE_LOCK_HOLDER, fileOf("02"), "B2400063");
    ASSERT_EQ(holder.readLine(), "locked 0");
    // No to the capture and no to the stamp.
    answers({u"2", u"2"});
    adopt("B2400063", "A2400063", "02", "01", 1, u"5");
    EXPECT_EQ(port_->alerts().size(), 2u);
  }
  // Still the status of the first capture, and below it no predecessor.
  EXPECT_EQ(status("02", "B2400063"), u"1  ");
  EXPECT_EQ(field("02", "B2400063", 597, 8), blanks(8));
  EXPECT_EQ(status("01", "A2400063"), u"41 ");

  // Nothing of the adoption holds a lock afterwards.
  Holder source(CAPTURE_LOCK_HOLDER, fileOf("01"), "A2400063");
  EXPECT_EQ(source.readLine(), "locked 0");
}

}  // namespace
}  // namespace adopt_test
