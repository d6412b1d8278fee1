// The checks every host runs on outside input before storing or showing it,
// and the guards against a repeated adoption or partial invoice.
#include <Q6Host/input_checks.h>
#include <Q6Host/repeat_guards.h>
#include <Q6Host/settings_store.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// An ISO week belongs to the year that holds its Thursday. So 30 Dec 2024, a Monday, is in week 1
// of 2025, as its Thursday is 2 Jan, while 1 Jan 2027, a Friday, still counts to week 53 of 2026.
// Of the century years, 1900 has no leap day and 2000 has one, because only those divisible by 400
// do.
TEST(InputChecks, CalendarDatesAndTheirIsoWeeks) {
  struct {
    int y, m, d;
    bool real;
    int weekYear, week;
  } cases[] = {
      {2024, 2, 29, true, 2024, 9},  {2023, 2, 29, false, 0, 0},  {2024, 2, 30, false, 0, 0},
      {2024, 4, 31, false, 0, 0},    {1900, 2, 29, false, 0, 0},  {2000, 2, 29, true, 2000, 9},
      {2024, 12, 30, true, 2025, 1}, {2021, 1, 3, true, 2020, 53}, {2026, 12, 31, true, 2026, 53},
      {2024, 6, 12, true, 2024, 24}, {2027, 1, 1, true, 2026, 53}, {2024, 13, 1, false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(q6host::isCalendarDate(c.y, c.m, c.d), c.real) << c.y << "-" << c.m << "-" << c.d;
    // The zeros in the rows of impossible dates are fillers: no week is asked for there, so these
    // tests settle nothing about it.
    if (!c.real) continue;
    auto w = q6host::isoWeekOf(c.y, c.m, c.d);
    EXPECT_EQ(w.year, c.weekYear) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(w.week, c.week) << c.y << "-" << c.m << "-" << c.d;
  }
}

// The expected offset is that of the first byte of the bad sequence, not of the byte that spoils
// it: the overlong form after "x" is reported at 1, where its lead byte stands. Text that is valid
// throughout gives npos.
TEST(InputChecks, InvalidUtf8IsFoundAtItsByte) {
  struct {
    std::string text;
    size_t at;
  } cases[] = {
      {"Mahnung", std::string::npos},   {"M\xc3\xa4hnung", std::string::npos},
      {"Ma\xfcng", 2},                  {"ab\xc3", 2},                       // cut short
      {"\xc0\xaf", 0},                  {"x\xe0\x80\xaf", 1},                // overlong
      {"\xed\xa0\x80", 0},              {"\xf4\x90\x80\x80", 0},             // surrogate, beyond U+10FFFF
      {"\xf0\x9f\x98\x80 ok", std::string::npos},
  };
  for (const auto& c : cases) EXPECT_EQ(q6host::invalidUtf8At(c.text), c.at) << q6host::printable(c.text);
}

TEST(InputChecks, ControlCharactersAreFoundAndNamed) {
  EXPECT_EQ(q6host::controlCharacterAt("Müller GmbH"), std::string::npos);
  // M and ü precede the tab, and ü takes two bytes, so a byte offset would be 3.
  EXPECT_EQ(q6host::controlCharacterAt("Mü\tller"), 2u);  // characters, not bytes
  // The length is given because a string built from the bare literal would end at the zero byte
  // and hold just "A".
  EXPECT_EQ(q6host::controlCharacterAt(std::string("A\0B", 3)), 1u);
  EXPECT_EQ(q6host::controlCharacterAt("A\xc2\x85"), 1u);  // C1 NEL
  EXPECT_EQ(q6host::controlCharacterAt("A\x7f"), 1u);
  try {
    q6host::requirePlainText("name", "Evil\x1b[2J");
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    // The message counts from 1, controlCharacterAt from 0: the escape follows the four letters of
    // "Evil", so it is character 5 here. It is spelled out in the text, so that the message itself
    // carries no control character.
    EXPECT_STREQ(e.what(), "name 'Evil\\x1b[2J' contains a control character (\\x1b at character 5)");
  }
}

TEST(InputChecks, WholeNumbersInTheirRange) {
  EXPECT_EQ(q6host::parseWholeNumber("n", "-32768", -32768, 32767), -32768);
  EXPECT_EQ(q6host::parseWholeNumber("n", "+7", 0, 9), 7);
  // 32768 is one above the upper bound, and the twenty digits do not fit in 64 bits, so they must
  // be refused and not wrapped into the range. Blanks on either side are an error too, they are
  // not trimmed.
  for (const char* bad : {"", "32768", "1.5", " 1", "1 ", "-", "0x10", "99999999999999999999"})
    EXPECT_THROW(q6host::parseWholeNumber("n", bad, -32768, 32767), std::invalid_argument) << bad;
}

TEST(InputChecks, TheNearestNameOfASlip) {
  const std::vector<std::string> names{"list", "capture", "delivery-dates", "dunning", "delete"};
  EXPECT_EQ(q6host::nearestName("lst", names), "list");
  // By edit distance alone "delete" would win, with 3 steps against 9 for "delivery-dates", so a
  // typed beginning of a name has to count for more.
  EXPECT_EQ(q6host::nearestName("deliv", names), "delivery-dates");
  EXPECT_EQ(q6host::nearestName("dunnig", names), "dunning");
  EXPECT_EQ(q6host::nearestName("x", {}), "");
}

// The third field names the entry this one was made from; it is empty here, so the order has no
// source.
q6host::EntryState order(const char* nr, const char* customer) { return {nr, "1", "", customer, false}; }

// An empty result permits the booking, any other text gives the reason against it. The optional
// arguments are the entry already stored under the invoice number and the customer of the invoice.
// The refusals are checked by a fragment of their text, and an empty result fails these checks
// too, since find then returns npos.
TEST(RepeatGuards, PartialInvoices) {
  const auto o = order("24000311", "K1");
  q6host::EntryState booked{"R1", "1", "24000311", "K1", true}, elsewhere{"R2", "1", "24000312", "K1", true},
      plain{"R3", "1", "", "K2", false}, adopted{"R4", "1", "24000399", "K1", false};
  EXPECT_EQ(q6host::partialInvoiceAddRefusal(o, "R9", std::nullopt, std::nullopt), "");  // made from the order
  EXPECT_EQ(q6host::partialInvoiceAddRefusal(o, "R9", std::nullopt, std::string("K1")), "");
  EXPECT_NE(q6host::partialInvoiceAddRefusal(o, "R9", std::nullopt, std::string("K2")).find("customer K2"), std::string::npos);
  EXPECT_NE(q6host::partialInvoiceAddRefusal(o, "R1", booked, std::nullopt).find("already booked"), std::string::npos);
  EXPECT_NE(q6host::partialInvoiceAddRefusal(o, "R2", elsewhere, std::nullopt).find("of order 24000312"), std::string::npos);
  EXPECT_NE(q6host::partialInvoiceAddRefusal(o, "R3", plain, std::nullopt).find("customer K2"), std::string::npos);
  EXPECT_NE(q6host::partialInvoiceAddRefusal(o, "R4", adopted, std::nullopt).find("made from 24000399"), std::string::npos);

  // Removal needs what adding refuses: the entry must exist, come from this order and be marked as
  // a partial invoice.
  EXPECT_EQ(q6host::partialInvoiceRemoveRefusal("24000311", "R1", booked), "");
  EXPECT_NE(q6host::partialInvoiceRemoveRefusal("24000311", "R9", std::nullopt).find("no entry"), std::string::npos);
  EXPECT_NE(q6host::partialInvoiceRemoveRefusal("24000311", "R2", elsewhere).find("not of 24000311"), std::string::npos);
  EXPECT_NE(q6host::partialInvoiceRemoveRefusal("24000311", "R3", plain).find("not a partial invoice"), std::string::npos);
}

// The last two arguments are the entry already stored under the target number and the targets made
// from the source so far. A captured target without a source may be adopted into, one with a
// source may not, whether that is A1 again or A2.
TEST(RepeatGuards, Adoptions) {
  q6host::EntryState fromA{"24000316", "61", "A1", "K1", false}, fromB{"24000316", "1", "A2", "K1", false},
      captured{"24000316", "1", "", "K1", false};
  EXPECT_EQ(q6host::adoptionRefusal("A1", "01", "24000316", "02", std::nullopt, {}), "");
  EXPECT_EQ(q6host::adoptionRefusal("A1", "01", "24000316", "02", captured, {}), "");
  EXPECT_NE(q6host::adoptionRefusal("A1", "01", "24000316", "02", fromA, {}).find("already made from A1 (status 61)"),
            std::string::npos);
  EXPECT_NE(q6host::adoptionRefusal("A1", "01", "24000316", "02", fromB, {}).find("made from A2, not from A1"),
            std::string::npos);
  EXPECT_NE(q6host::adoptionRefusal("A1", "01", "24000317", "02", std::nullopt, {"24000316"}).find("into order 24000316"),
            std::string::npos);
  // An order may be invoiced more than once.
  EXPECT_EQ(q6host::adoptionRefusal("24000316", "02", "R2", "05", std::nullopt, {"R1"}), "");
}

TEST(SettingsDatabase, AForeignOrUnreadableFileIsRefusedBeforeTheStoreWrites) {
  namespace fs = std::filesystem;
  std::string pattern = ::testing::TempDir() + "q6settings-XXXXXX";
  // mkdtemp replaces the X characters in the string itself, which is why it gets a writable
  // buffer.
  fs::path dir = ::mkdtemp(pattern.data());
  // sqlite3_open creates a missing file. A failed ASSERT leaves just the lambda, and the test goes
  // on.
  auto sql = [&](const fs::path& file, const char* statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  // A missing file passes, otherwise the store could not be set up for the first time.
  EXPECT_NO_THROW(q6host::checkSettingsDatabase(dir / "missing.db"));
  { q6host::SettingsStore own(dir / "own.db"); }
  EXPECT_NO_THROW(q6host::checkSettingsDatabase(dir / "own.db"));
  sql(dir / "foreign.db", "CREATE TABLE invoices(nr TEXT)");
  // The table has the name settings but other columns, so the name alone must not be enough.
  sql(dir / "lookalike.db", "CREATE TABLE settings(a, b)");
  // The temporary stream closes at the end of the statement, so the text is on disk before its
  // size is taken.
  std::ofstream(dir / "garbage.db") << "this is no database, and long enough for a header to be missed";
  for (const char* name : {"foreign.db", "lookalike.db", "garbage.db"}) {
    const auto size = fs::file_size(dir / name);
    EXPECT_THROW(q6host::SettingsStore store(dir / name), std::runtime_error) << name;
    EXPECT_EQ(fs::file_size(dir / name), size) << name;  // nothing written into it
  }
  fs::remove_all(dir);
}

}  // namespace
