/*
 * Checks that arrays with caller-chosen bounds report bad indices and sizes as numbered runtime
 * errors, and that address tokens stop resolving once the memory behind them is gone. Errors are
 * caught by errorOf, which turns them into plain numbers that a table of cases can compare. Tokens
 * come from array elements or from a registered buffer, and resolve gives a pointer only while the
 * storage lives and the requested length fits.
 */
#include <Pevra/B_Address.h>
#include <Pevra/B_Array.h>
#include <Pevra/FixedText.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Name bytes are compared raw in the first test, because a cleared name is zero bytes while
// assigning an empty text would give blanks.
struct Rec {
  FixedText<4> name;
  LE<int32_t> count;
};

// Returns 0 when nothing is thrown, so a case can expect success; other exception types pass
// through and fail the test.
int errorOf(auto&& f) {
  try {
    f();
  } catch (const B_RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace

TEST(BArray, EveryRedimClearsToZeroBytes) {
  B_Array<Rec, B_ArrayChecked> a;
  a.redim(1, 1, 3);
  a.gA(1, 2).name = "abcd";
  a.gA(1, 2).count = 7;
  a.redim(1, 1, 3);
  for (long i = 1; i <= 3; ++i) {
    for (unsigned char b : a.gA(1, i).name.bytes) EXPECT_EQ(b, 0);
    EXPECT_EQ(a.gA(1, i).count, 0);
  }
  B_Array<B_String, B_ArrayChecked> s;
  s.redim(1, 0, 1);
  s.gA(1, 1) = "x";
  s.redim(1, 0, 1);
  EXPECT_EQ(s.gA(1, 1), B_String());
}

TEST(BArray, BoundsAndDimensionErrors) {
  B_Array<Rec> a;
  EXPECT_EQ(errorOf([&] { a.gA(1, 1); }), 9);  // never dimensioned
  a.redim(1, 1, 1);
  // The widest bounds span 2^64 elements, more than a 64-bit count can hold, and must still end as
  // error 7. Reversed bounds count as a subscript error (9), not as out of memory (7).
  struct Case {
    const char* what;
    std::function<void()> f;
    int error;
  } cases[] = {
      {"low", [&] { a.gA(1, 0); }, 9},
      {"high", [&] { a.gA(1, 2); }, 9},
      {"in range", [&] { a.gA(1, 1); }, 0},
      {"two indices on one dimension", [&] { a.gA(2, 1, 1); }, 5},
      {"redim with 2 dims", [&] { B_Array<Rec> b; b.redim(2, 1, 1); }, 5},
      {"huge", [&] { B_Array<Rec> b; b.redim(1, 0, 0x7FFFFFFFFFFFL); }, 7},
      {"widest bounds", [&] { B_Array<Rec> b; b.redim(1, LONG_MIN, LONG_MAX); }, 7},
      {"upper below lower", [&] { B_Array<Rec> b; b.redim(1, 2, 1); }, 9},
  };
  for (auto& c : cases) EXPECT_EQ(errorOf(c.f), c.error) << c.what;
}

TEST(BArray, TwoDimensionalHostTable) {
  B_Array<B_String> t;
  EXPECT_EQ(errorOf([&] { t.gA(2, 0, 0); }), 9);  // never dimensioned
  // Bounds come in pairs: 1 to 2 and 0 to 3, so 8 elements.
  t.redim(2, 1, 2, 0, 3);
  t.gA(2, 2, 3) = "last";
  EXPECT_EQ(t.gA(2, 2, 3), B_String("last"));
  EXPECT_EQ(t.gA(2, 1, 0), B_String());
  EXPECT_EQ(errorOf([&] { t.gA(2, 3, 0); }), 9);
  EXPECT_EQ(errorOf([&] { t.gA(2, 1, 4); }), 9);
  EXPECT_EQ(errorOf([&] { t.gA(1, 1); }), 5);
}

TEST(BArray, RedimPreserveKeepsWhatStaysInBounds) {
  B_Array<B_String> a;
  a.redim(1, 1, 3);
  a.gA(1, 1) = "one";
  a.gA(1, 3) = "three";
  a.redimPreserve(1, 1, 5);
  EXPECT_EQ(a.gA(1, 1), B_String("one"));
  EXPECT_EQ(a.gA(1, 3), B_String("three"));
  EXPECT_EQ(a.gA(1, 5), B_String());
  EXPECT_EQ(errorOf([&] { a.redimPreserve(1, 1, 0x7FFFFFFFFFFFL); }), 7);
  EXPECT_EQ(a.gA(1, 3), B_String("three"));  // a failed one changes nothing
  // Elements are kept by index, not by position: index 2 was never set and stays empty, where a
  // copy by position would put "one" there.
  a.redimPreserve(1, 2, 2);
  EXPECT_EQ(a.gA(1, 2), B_String());
  EXPECT_EQ(errorOf([&] { a.gA(1, 1); }), 9);
}

TEST(BArray, TokensDieWithTheStorage) {
  size_t before = B_Address::liveCount();
  B_Array<Rec> a;
  a.redim(1, 1, 2);
  uint32_t t = a.token(1);
  EXPECT_EQ(a.token(1), t);  // one token per element while it lives
  EXPECT_EQ(B_Address::resolve(t, sizeof(Rec)), &a.gA(1, 1));
  a.redim(1, 1, 2);
  EXPECT_EQ(B_Address::resolve(t, 1), nullptr);
  uint32_t u = a.token(2);
  EXPECT_NE(u, t);
  a.erase();
  EXPECT_EQ(B_Address::resolve(u, 1), nullptr);
  {
    B_Array<Rec> b;
    b.redim(1, 0, 0);
    u = b.token(0);
  }
  EXPECT_EQ(B_Address::resolve(u, 1), nullptr);
  EXPECT_EQ(B_Address::liveCount(), before);
}

TEST(BAddress, ResolveIsBoundedByTheRegisteredSize) {
  char buf[16];
  uint32_t token;
  {
    B_BufferAddress addr(buf, sizeof buf);
    token = addr.token();
    EXPECT_NE(token, 0u);
    EXPECT_EQ(B_Address::join(addr.lo(), addr.hi()), token);
    EXPECT_EQ(B_Address::resolve(addr.lo(), addr.hi(), 16), buf);
    EXPECT_EQ(B_Address::resolve(token, 17), nullptr);
    EXPECT_EQ(B_Address::size(token), 16u);
  }
  // Even a request for 0 bytes fails once the buffer is unregistered.
  EXPECT_EQ(B_Address::resolve(token, 0), nullptr);
  EXPECT_EQ(B_Address::resolve(0u, 0), nullptr);
  // Halves survive the trip through signed 16-bit values.
  EXPECT_EQ(B_Address::join(B_Address::low(0xFFFF8001u), B_Address::high(0xFFFF8001u)), 0xFFFF8001u);
}
