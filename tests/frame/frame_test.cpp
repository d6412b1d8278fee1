// The bracket around every exported operation and the local-subroutine guard.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Differs from both operation codes below, so a restored code cannot be mistaken for one left
// behind.
constexpr int32_t kCaller = 777;
constexpr int32_t kOuter = 12006000;
constexpr int32_t kInner = 12005030;

// Gives each test its own active Q_Global. code() and counter() return references into it, so a
// test can both read the state and set it up before a call.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Q_Global::SetActive(&ctx_);
    code() = kCaller;
  }
  // Runs before ctx_ is destroyed, so the active pointer does not outlive the object.
  void TearDown() override { Q_Global::SetActive(nullptr); }
  int32_t& code() { return ctx_.GetFehlerZeileL(); }
  int32_t& counter() { return ctx_.GetStackIndex(); }
  Q_Global ctx_;
};

// Two operations shaped like the module's: the outer one calls the inner one
// and records the code it sees after that call.
enum class Inner { Return, Raise, RaiseAndHandle };
// Written only when inner() returns normally. Tests set it to 0 first, so a value from an earlier
// call cannot satisfy them.
int32_t seenAfterInner = 0;

void inner(Inner mode) {
  q6::Frame frame(kInner, 1100);
  q6::Frame::line(1110);
  if (mode == Inner::Return) return;
  if (mode == Inner::RaiseAndHandle) {
    try {
      B_Error(B_Errors::RecordManagerBase + 3, B_String("Q6Aft\\TEST"), 12);
    } catch (const B_RuntimeError&) {
      return;  // the handler gives up: a normal return
    }
  }
  q6::Frame::line(1120);
  B_Error(B_Errors::RecordManagerBase + 4, B_String("Q6Aft\\TEST"), 34);
}

void outer(bool returnEarly, Inner mode) {
  q6::Frame frame(kOuter, 600);
  // Returns with the frame already open, so only the frame's destructor can put the caller's code
  // back.
  if (returnEarly) return;
  q6::Frame::line(610);
  inner(mode);
  seenAfterInner = Q_Global::GetActive()->GetFehlerZeileL();
}

TEST_F(FrameTest, NormalAndEarlyReturnsRestoreTheCallersCode) {
  outer(true, Inner::Return);
  EXPECT_EQ(code(), kCaller);

  seenAfterInner = 0;
  outer(false, Inner::Return);
  EXPECT_EQ(seenAfterInner, kOuter) << "the nested call must give the outer code back";
  EXPECT_EQ(code(), kCaller);

  seenAfterInner = 0;
  outer(false, Inner::RaiseAndHandle);
  EXPECT_EQ(seenAfterInner, kOuter) << "a handled error ends in a normal return";
  EXPECT_EQ(code(), kCaller);
}

// The error passes through both frames, yet the code stays kInner: a frame restores on a normal
// return but not while an error is leaving. The line stays 1120, the last one inner() set, not
// outer()'s 610.
TEST_F(FrameTest, AnEscapingErrorLeavesTheRaisingOperationsCodeAndLine) {
  try {
    outer(false, Inner::Raise);
    FAIL() << "no error escaped";
  } catch (const B_RuntimeError& e) {
    EXPECT_EQ(e.number(), 104);
    EXPECT_EQ(e.source(), "Q6Aft\\TEST");
    EXPECT_EQ(e.sourceLine(), 34);
    EXPECT_EQ(e.errorLine(), 1120);
  }
  EXPECT_EQ(code(), kInner);
  EXPECT_EQ(B_erl(), 1120);

  // The next call starts from what the host has now and restores that.
  code() = kCaller;
  outer(false, Inner::Return);
  EXPECT_EQ(code(), kCaller);
}

// Calls `depth` local subroutines nested in one another.
void nest(int depth, int& reached) {
  if (depth == 0) return;
  q6::gosub([&] {
    ++reached;
    nest(depth - 1, reached);
  });
}

// The counter rests at 1 and rises by one per active call, so 99 nested calls bring it to 100. The
// next call finds 100 and is refused before its body runs, which is why reached is 99 in both
// halves.
TEST_F(FrameTest, NinetyNineSubroutinesMayBeActiveButNotAHundred) {
  int reached = 0;
  nest(99, reached);
  EXPECT_EQ(reached, 99);
  EXPECT_EQ(counter(), 1);

  reached = 0;
  try {
    nest(100, reached);
    FAIL() << "the hundredth call was made";
  } catch (const B_RuntimeError& e) {
    EXPECT_EQ(e.number(), B_Errors::OutOfStack);
  }
  EXPECT_EQ(reached, 99) << "the refused call must not run its body";
  EXPECT_EQ(counter(), 1) << "the active calls unwind";
}

TEST_F(FrameTest, ACallAtTheLimitRaisesAndDoesNotCall) {
  // The value 5000 shows that the limit holds for everything from 100 up, not just for the exact
  // value. A refused call leaves the counter as it found it.
  for (int32_t start : {100, 101, 5000}) {
    counter() = start;
    bool called = false;
    try {
      q6::gosub([&] { called = true; });
      ADD_FAILURE() << "no stack error at " << start;
    } catch (const B_RuntimeError& e) {
      EXPECT_EQ(e.number(), 28) << start;
    }
    EXPECT_FALSE(called) << start;
    EXPECT_EQ(counter(), start);
  }
  // 99 is the last value at which a call is accepted; its body sees 100.
  counter() = 99;
  bool called = false;
  q6::gosub([&] {
    called = true;
    EXPECT_EQ(counter(), 100);
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(counter(), 99);
}

// The call raises the counter from 1 to 2 and the body puts it back to 1, so on return no call
// counts as active. The error leaves the counter at 1 instead of lowering it to 0.
TEST_F(FrameTest, AReturnWithNoActiveCallRaisesThree) {
  try {
    q6::gosub([&] { counter() = 1; });  // the counter was reset behind the call's back
    FAIL() << "no stack error";
  } catch (const B_RuntimeError& e) {
    EXPECT_EQ(e.number(), B_Errors::ReturnWithoutGosub);
  }
  EXPECT_EQ(counter(), 1);

  // While another error is leaving, the guard does not raise a second one.
  counter() = 1;
  // A second exception thrown from a destructor during unwinding would end the program, so
  // reaching the catch already shows that the guard kept quiet.
  EXPECT_THROW(q6::gosub([&] {
                 counter() = 1;
                 B_raise(9);
               }),
               B_RuntimeError);
}

// No gosub is involved here: the saver alone must bring back the 7 it found when constructed, as
// the error destroys it on the way to the handler.
TEST_F(FrameTest, SavedGosubStackPutsTheCounterBackWhenAnErrorLeaves) {
  counter() = 7;
  try {
    QSaveGosubStack save;
    counter() = 42;  // left mid-subroutine
    B_raise(9);
  } catch (const B_RuntimeError&) {
  }
  EXPECT_EQ(counter(), 7);
}

TEST_F(FrameTest, EmptyProceduresTouchNothing) {
  B_String text(u"unverändert");
  short n = -12345;
  const std::function<void()> calls[] = {
      [&] { P_auftedon_buchungbeidienstpg(text); },
      [&] { P_auftedon_buchungderstueckzahl(text, n); },
      [&] { P_auftedon_kontrollederstueckzahl(n); },
      [&] { P_auftedon_sollundiststueckzahlanzeigen(text); },
  };
  // The calls share text and n, so a change made by one of them shows in the checks that follow
  // it.
  for (const auto& call : calls) {
    call();
    EXPECT_EQ(code(), kCaller);
    EXPECT_TRUE(text.IsEqualB(B_String(u"unverändert")));
    EXPECT_EQ(n, -12345);
    EXPECT_EQ(counter(), 1);
  }
}

// Because the two functions share 6212060, that code alone does not tell which of them was
// running. The static_asserts also require the codes to be compile-time constants.
TEST(ErrorLineCodes, DirectionAndAngleShareOneCode) {
  static_assert(q6::code::F_richtung == 6212060);
  static_assert(q6::code::F_allg_winkel == 6212060);
  EXPECT_EQ(q6::code::P_auftdateiopen, 12005030);
  EXPECT_EQ(q6::code::F_auftrlt_close, 4120010);
}

}  // namespace
