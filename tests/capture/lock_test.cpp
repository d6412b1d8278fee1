// Two workstations on one entry: a real second process holds the entry's
// lock while this one captures the document.
#include "capture_fixture.h"
#include "question_hook_port.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace capture_test {
namespace {

// The other workstation, driven through its standard input and output.
class Holder {
 public:
  Holder(const std::string& file, const std::string& number) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(CAPTURE_LOCK_HOLDER, CAPTURE_LOCK_HOLDER, file.c_str(), number.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = fdopen(out[0], "r");
  }
  ~Holder() {
    release();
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

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  FILE* fromChild_ = nullptr;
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
    port_ = std::make_shared<QuestionHookPort>(std::vector<std::u16string>{u"1", u"2"});
    q6host::setMessagePort(port_);
  }
  std::string fileName() { return omFile("02").utf8(); }
  std::u16string stored() { return entry<auftverw02>("02", "A2400030")->adrzeile3.str().str(); }

  std::shared_ptr<QuestionHookPort> port_;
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
