/*
 * Checks the German collating table by turning words into lists of weights and comparing those
 * lists. Equal lists mean that two words sort alike, and a sort by the same lists shows where
 * umlauts fall among other words.
 */
#include <Q6Host/collating.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Sort key of a Latin-1 word under the table.
std::vector<int> weights(const std::u16string& word) {
  auto acs = q6host::germanCollatingSequence();
  std::vector<int> w;
  // The weights start at index 9, after the marker byte and the eight characters of the name.
  // Characters from 256 up are outside the table and keep their own value.
  for (char16_t c : word) w.push_back(c < 256 ? acs[9 + c] : c);
  return w;
}

TEST(Collating, ClassicLayout) {
  auto acs = q6host::germanCollatingSequence();
  EXPECT_EQ(acs[0], 0xAC);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&acs[1]), 8), "DEUTSCH ");
}

TEST(Collating, UmlautsWithTheirBaseLettersCaseIgnored) {
  EXPECT_EQ(weights(u"Ärger"), weights(u"Arger"));
  EXPECT_EQ(weights(u"ärger"), weights(u"ARGER"));
  EXPECT_EQ(weights(u"Öl"), weights(u"ol"));
  EXPECT_EQ(weights(u"Über"), weights(u"uber"));
  EXPECT_EQ(weights(u"Maß"), weights(u"MAS"));
  EXPECT_EQ(weights(u"1234"), weights(u"1234"));

  std::vector<std::u16string> words = {u"Zeder", u"ärger", u"Birke", u"Apfel", u"Öse", u"asche", u"ober", u"Ulme"};
  std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return weights(a) < weights(b); });
  EXPECT_EQ(words, (std::vector<std::u16string>{u"Apfel", u"ärger", u"asche", u"Birke", u"ober", u"Öse", u"Ulme", u"Zeder"}));
}

}  // namespace
