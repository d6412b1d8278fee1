#include <Q6Aft/frame/host.h>

#include "host_installation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

TEST(TextStore, FillsTheBlockAtItsPlacesAndBlanksTheRest) {
  TempInstallation inst;
  // The open operation's message record: texts of 14, 7 and 55 characters.
  struct {
    FixedText<14> kopf;
    FixedText<7> text1;
    FixedText<55> text2;
  } rec;
  std::memset(&rec, 0, sizeof rec);
  B_BufferAddress addr(rec);
  P_fuellentext(addr.lo(), addr.hi(), B_String("AUFVWBTR1"), sizeof rec);
  EXPECT_EQ(rec.text1.str().utf8(), "Status:");
  EXPECT_NE(rec.text2.str().trim().len(), 0);
  EXPECT_EQ(rec.text2.str().rightB(1).utf8(), " ");

  // The key is forgiving about blanks, case and a leading zero.
  FixedText<76> again;
  B_BufferAddress addr2(again);
  P_fuellentext(addr2.lo(), addr2.hi(), B_String("aufvwbtr 01"), sizeof again);
  EXPECT_EQ(again.str().midB(15, 62), rec.text1.str() + rec.text2.str());

  // The discount captions sit at their byte positions in the 3330-byte record.
  std::array<unsigned char, 3330> big{};
  B_BufferAddress addr3(big.data(), big.size());
  P_fuellentext(addr3.lo(), addr3.hi(), B_String("AUFTE0042"), 3330);
  EXPECT_EQ(B_GetChars(big.data(), 318 / 2, 35).trim().utf8(), "Warenwert");
  EXPECT_EQ(B_GetChars(big.data(), 3250 / 2, 20).trim().utf8(), "Endbetrag");
  EXPECT_EQ(B_GetChars(big.data(), 1000 / 2, 10).utf8(), "          ");
}

TEST(TextStore, NeverWritesBeyondTheBuffer) {
  TempInstallation inst;
  // A buffer shorter than the block: the block is cut, the guard bytes stay.
  std::array<unsigned char, 64> mem;
  mem.fill(0xEE);
  B_BufferAddress addr(mem.data(), 40);
  P_fuellentext(addr.lo(), addr.hi(), B_String("AUFVWBTR1"), 40);
  EXPECT_EQ(B_GetChars(mem.data(), 14, 6).utf8(), "Status");
  for (size_t i = 40; i < mem.size(); ++i) ASSERT_EQ(mem[i], 0xEE) << i;

  // A length beyond the registered size, a stale token: nothing is touched.
  P_fuellentext(addr.lo(), addr.hi(), B_String("AUFVWBTR1"), 60);
  P_fillblank(addr.hi(), addr.lo(), 60);
  for (size_t i = 40; i < mem.size(); ++i) ASSERT_EQ(mem[i], 0xEE) << i;
  short lo, hi;
  {
    B_BufferAddress gone(mem.data(), mem.size());
    lo = gone.lo(), hi = gone.hi();
  }
  P_fillblank(hi, lo, 64);
  EXPECT_EQ(mem[63], 0xEE);

  // An unknown block leaves blanks.
  P_fuellentext(addr.lo(), addr.hi(), B_String("UNBEKANNT9"), 40);
  EXPECT_EQ(B_GetChars(mem.data(), 0, 20), B_String(u' ', 20));
}

TEST(TextStore, FillBlankWritesBlankCodeUnits) {
  std::array<unsigned char, 12> mem;
  mem.fill(0xEE);
  B_BufferAddress addr(mem.data(), mem.size());
  P_fillblank(addr.hi(), addr.lo(), 10);  // high half first
  for (size_t i = 0; i < 10; i += 2) {
    EXPECT_EQ(mem[i], 0x20);
    EXPECT_EQ(mem[i + 1], 0x00);
  }
  EXPECT_EQ(mem[10], 0xEE);
}

}  // namespace
