// The host call: position blocks as texts, address tokens, names with end marks.
#include "recman_fixture.h"

#include <Pevra/B_Address.h>
#include <Q6Aft/frame/host.h>

using namespace recman_test;

namespace {

// Each test gets its own folder with a new AUFTVE02.DTA, made by an engine that is gone before the
// first host call.
class Btrvfar : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tempDir();
    recman::Engine e{recman::Options{}};
    ASSERT_EQ(e.create(dir + "/AUFTVE02.DTA", fixtureSpec(), true), 0);
  }
  // The module's form of the name: "\" separators and a trailing blank.
  B_String name() const {
    std::string d = dir;
    for (char& c : d) c = c == '/' ? '\\' : c;
    return B_String::fromUtf8(d + "\\AUFTVE02.DTA ");
  }
  std::string dir;
};

TEST_F(Btrvfar, OpenInsertReadCloseThroughTexts) {
  B_String pb(u' ', 128), key = name();
  short st = -1, len = 0;
  // Call 0 opens: the name goes in through the key text, and pb comes back with the position for
  // later calls, still 128 characters long.
  P_btrvfar(0, st, pb, 0, 0, len, key, 0, true);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(pb.len(), 128);

  std::vector<uint8_t> r = image(rec(u"A000", u"DUP", u"C1"));
  B_BufferAddress addr(r.data(), r.size());
  // len goes in as the buffer length and comes back as the record length, as the read below shows
  // with 100 in and 40 out.
  len = short(r.size());
  P_btrvfar(2, st, pb, addr.lo(), addr.hi(), len, key, 0, true);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(key.str(), u"A000");

  std::vector<uint8_t> out(100, 0);
  B_BufferAddress outAddr(out.data(), out.size());
  key = B_String(u"A0");  // shorter than the key: padded with blanks, no match
  len = 100;
  P_btrvfar(205, st, pb, outAddr.lo(), outAddr.hi(), len, key, 0, true);
  EXPECT_EQ(st, 4);
  key = B_String(u"A000");
  P_btrvfar(205, st, pb, outAddr.lo(), outAddr.hi(), len, key, 0, true);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(len, 40);
  EXPECT_EQ(chars(out.data(), 40), rec(u"A000", u"DUP", u"C1"));

  // Taken while the file is open, so after the close the copy names a position that no longer
  // exists. A block of blanks, never opened, gets the same status 3.
  B_String copy = pb, empty;
  len = 0;
  P_btrvfar(1, st, pb, 0, 0, len, empty, 0, true);
  ASSERT_EQ(st, 0);
  P_btrvfar(12, st, copy, outAddr.lo(), outAddr.hi(), len, key, 0, true);
  EXPECT_EQ(st, 3);  // stale block
  B_String blank(u' ', 128);
  P_btrvfar(12, st, blank, outAddr.lo(), outAddr.hi(), len, key, 0, true);
  EXPECT_EQ(st, 3);
}

TEST_F(Btrvfar, BadAddressesTouchNoMemory) {
  B_String pb(u' ', 128), key = name();
  short st = -1, len = 0;
  P_btrvfar(0, st, pb, 0, 0, len, key, 0, true);
  ASSERT_EQ(st, 0);
  // The fill value shows whether a rejected call wrote into the buffer anyway.
  std::vector<uint8_t> small(10, 0xEE);
  B_BufferAddress addr(small.data(), small.size());
  uint32_t stale;
  {
    std::vector<uint8_t> gone(100);
    // Declared after gone, so it is unregistered before the memory is freed; the token number is
    // all that outlives the block.
    B_BufferAddress g(gone.data(), gone.size());
    stale = g.token();
  }
  key = B_String(u"A000");
  len = 100;
  // A dead token gives status 2, whereas a live one with too long a length gives 22.
  P_btrvfar(12, st, pb, B_Address::low(stale), B_Address::high(stale), len, key, 0, true);
  EXPECT_EQ(st, 2);
  len = 11;  // one byte beyond the registered buffer
  P_btrvfar(12, st, pb, addr.lo(), addr.hi(), len, key, 0, true);
  EXPECT_EQ(st, 22);
  EXPECT_EQ(small, std::vector<uint8_t>(10, 0xEE));
  len = 40;
  // The insert would read 40 bytes from a 10-byte buffer, so the length is checked in this
  // direction as well.
  P_btrvfar(2, st, pb, addr.lo(), addr.hi(), len, key, 0, true);
  EXPECT_EQ(st, 22);
  B_String empty;
  len = 0;
  // The rejected calls leave the position block usable: the close still succeeds.
  P_btrvfar(1, st, pb, 0, 0, len, empty, 0, true);
  EXPECT_EQ(st, 0);
}

// Unlock and close need no buffer: a record length passed along with address
// 0/0 must not make them fail, and comes back unchanged.
TEST_F(Btrvfar, CallsWithoutBufferIgnoreTheLength) {
  B_String pb(u' ', 128), key = name();
  short st = -1, len = 0;
  P_btrvfar(0, st, pb, 0, 0, len, key, 0, true);
  ASSERT_EQ(st, 0);
  std::vector<uint8_t> r = image(rec(u"A000", u"DUP", u"C1"));
  B_BufferAddress addr(r.data(), r.size());
  len = short(r.size());
  P_btrvfar(2, st, pb, addr.lo(), addr.hi(), len, key, 0, true);
  ASSERT_EQ(st, 0);
  key = B_String(u"A000");
  P_btrvfar(205, st, pb, addr.lo(), addr.hi(), len, key, 0, true);
  ASSERT_EQ(st, 0);
  B_String empty;
  // Far more than the 40-byte record, so a status of 0 shows that the length was not held against
  // the absent buffer.
  len = 1640;
  P_btrvfar(27, st, pb, 0, 0, len, empty, 0, true);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(len, 1640);
  P_btrvfar(1, st, pb, 0, 0, len, empty, 0, true);
  EXPECT_EQ(st, 0);
}

}  // namespace
