// The currency record of a document and the host's currency table.
#include <Q6Aft/records/currency.h>

#include "settings_fixture.h"

namespace settings_test {
namespace {

using Satz = B_Array<waehrungimbeleg, B_ArrayChecked>;

// A text of 30 blanks with values at 1-based positions.
std::u16string settings(std::initializer_list<std::pair<int, const char*>> at) {
  // Positions not named stay blank. Position 2 with "EUR" fills indexes 1 to 3. A value must end
  // within the 30 characters, since the indexing is unchecked, and must be ASCII, since bytes are
  // widened one by one.
  std::u16string s(30, u' ');
  for (auto [pos, v] : at)
    for (size_t i = 0; v[i]; ++i) s[size_t(pos - 1) + i] = static_cast<char16_t>(v[i]);
  return s;
}

class Currency : public SettingsFixture {
 protected:
  void SetUp() override {
    // The settings come first, while no document is open yet, so the reload has nothing to close
    // and reopen.
    changeInstallation(baseline);
    openDocument("A2400090.DTA", {customer(nullptr)});
  }
  // 29: flag 2, house currency, second currency, flag 4, third currency.
  // 1: flag 5 at 11. 18: flags at 1, 4, 27, 28 and decimal places at 25.
  static void baseline(q6host::Installation& inst) {
    inst.generalSettings[29] = settings({{1, "A"}, {2, "EUR"}, {8, "CHF"}, {14, "B"}, {15, "USD"}});
    inst.generalSettings[1] = settings({{11, "5"}});
    inst.generalSettings[18] = settings({{1, "c"}, {4, "d"}, {25, "3"}, {27, "a"}, {28, "b"}});
  }
  // The first address, with a customer currency when `key` is given.
  static DocumentRecord customer(const char* key) {
    // With a null key the marker KUNDE and the currency fields behind it are left out, which gives
    // an address without a customer currency.
    DocumentRecord a = record("adresse1");
    a.set("zeile(3)", "Menuiserie Dubois SA");
    if (key)
      a.set("@926:6", "KUNDE")
          .set("@932:6", key)
          .set("@938:30", "Schweizer Franken")
          .set("@968:15", "CHF Fr.");
    return a;
  }
  // One element with bounds 1 to 1, reached as gA(1, 1); this is where the procedures take and
  // leave the currency record.
  static Satz table() {
    Satz s;
    s.redim(1, 1, 1);
    return s;
  }
  std::optional<waehrungimbeleg> stored() {
    // Reads the document's file afresh instead of asking the code under test, so it shows what
    // really got written. No record gives nullopt.
    auto r = q6host::DocumentFile::open(documentPath(document_)).get("WAEHRUNG");
    if (!r) return std::nullopt;
    return as<waehrungimbeleg>(*r);
  }
  // Creates the record (status 0) and returns it as stored; parameter 1 in `s`.
  waehrungimbeleg create(Satz& s) {
    // Starting from -1 means that a 0 afterwards was set by the call and is not a leftover.
    short status = -1;
    P_auftewae_waehrungsatzanlegen(s, status);
    EXPECT_EQ(status, 0);
    auto w = stored();
    EXPECT_TRUE(w);
    // After a failed expectation an empty record is returned, so the caller goes on to report its
    // own mismatches instead of dereferencing an empty optional.
    return w ? *w : waehrungimbeleg{};
  }
  // Takes the first character of each flag. With the baseline this gives "1A1B", where A and B
  // come from positions 1 and 14 of record 29.
  static std::string flags(const waehrungimbeleg& w) {
    std::string s;
    for (const auto& k : w.kennzeichen) s += static_cast<char>(k.at(0));
    return s;
  }
  // Decimal places and the five flags of a currency.
  static std::string marks(const waehrungtype& t) {
    std::string s(1, static_cast<char>(t.nachkommastellen.at(0)));
    for (const auto& m : t.merkmal) s += static_cast<char>(m.at(0));
    return s;
  }
  static std::string key(const waehrungtype& t) { return t.schluessel.str().rTrim().utf8(); }
};

TEST_F(Currency, CreationFromTheSettingsAndTheCurrencyTable) {
  Satz s = table();
  auto w = std::optional(create(s));
  EXPECT_EQ(w->satzart.str(), B_String("WAEHRUNG    "));
  EXPECT_EQ(flags(*w), "1A1B");
  EXPECT_EQ(key(w->waehrung[0]), "EUR");
  EXPECT_EQ(w->waehrung[0].text30.str().rTrim(), B_String("Euro"));
  EXPECT_EQ(w->waehrung[0].zeichen1.str(), B_String("€"));
  // Record 18 supplies 3 from position 25, a and b from 27 and 28, then c and d from 1 and 4, so
  // its order differs from that of the flags. The closing 5 is position 11 of record 1.
  EXPECT_EQ(marks(w->waehrung[0]), "3abcd5");  // decimals, flags 1-4 from 18, flag 5 from 1
  EXPECT_EQ(key(w->waehrung[1]), "CHF");
  EXPECT_EQ(marks(w->waehrung[1]), "200000");  // as the table has it
  EXPECT_EQ(key(w->waehrung[2]), "USD");
  // A byte comparison also catches differences in fields that the checks above do not name.
  EXPECT_EQ(std::memcmp(&s.gA(1, 1), &*w, sizeof(waehrungimbeleg)), 0);  // parameter 1 holds what was stored
}

TEST_F(Currency, CreatingAgainReturnsTheStoredRecordAndWritesNothing) {
  Satz s = table();
  short status = -1;
  P_auftewae_waehrungsatzanlegen(s, status);
  waehrungimbeleg w = s.gA(1, 1);
  // The edited text makes the stored record differ from what the settings would build, so
  // returning it cannot be confused with building it again.
  w.waehrung[0].text30 = B_String("geändert vom Programm");
  s.gA(1, 1) = w;
  P_auftewae_waehrungsatzschreiben(s, status);
  ASSERT_EQ(status, 0);
  // A rebuild would now yield GBP as the house currency. The reload also closes and reopens the
  // document, so the record has to come from the file.
  changeInstallation([](q6host::Installation& i) { i.generalSettings[29] = settings({{2, "GBP"}}); });
  Satz again = table();
  P_auftewae_waehrungsatzanlegen(again, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(again.gA(1, 1).waehrung[0].text30.str().rTrim(), B_String::fromUtf8("geändert vom Programm"));
  EXPECT_EQ(key(stored()->waehrung[0]), "EUR");
}

// What the settings and the table may lack: never an error, blanks instead.
TEST_F(Currency, MissingKeysAnEmptyTableAndMissingSettings) {
  // The change is applied on top of the baseline. The expectations are the three currency keys,
  // the record's flags and the marks of the first currency.
  struct Case {
    const char* name;
    std::function<void(q6host::Installation&)> change;
    const char* keys[3];
    const char* flags;
    const char* marks1;
  };
  // The third flag is blank in these cases because no second currency is found; compare "1A B" for
  // the empty table with the "1A1B" of the full baseline. The marks of the first currency come
  // from records 1 and 18, so they survive an unknown or missing key and turn blank when those
  // records are gone.
  const Case cases[] = {
      {"unknown keys",
       [](q6host::Installation& i) {
         i.generalSettings[29] = settings({{2, "XYZ"}, {8, "DEM"}, {15, "USD"}});
       },
       {"", "", "USD"},
       "1   ",
       "3abcd5"},
      {"blank second key",
       [](q6host::Installation& i) {
         i.generalSettings[29] = settings({{2, "GBP"}});
       },
       {"GBP", "", ""},
       "1   ",
       "3abcd5"},
      {"empty table", [](q6host::Installation& i) { i.currencies.clear(); }, {"", "", ""}, "1A B", "3abcd5"},
      {"no settings records",
       [](q6host::Installation& i) {
         i.generalSettings.erase(29);
         i.generalSettings.erase(1);
         i.generalSettings.erase(18);
       },
       {"", "", ""},
       "1   ",
       "      "},
      {"short settings text",
       [](q6host::Installation& i) { i.generalSettings[29] = u" CHF"; },
       {"CHF", "", ""},
       "1   ",
       "3abcd5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    changeInstallation([&](q6host::Installation& i) {
      // Starting again from the defaults undoes the erasures and the cleared table of the case
      // before.
      i = q6host::defaultInstallation(inst_.dir);
      baseline(i);
      c.change(i);
    });
    // Without this, creation would find the record of the previous case and return it unchanged.
    removeRecord("WAEHRUNG    ");
    Satz s = table();
    auto w = std::optional(create(s));
    for (int n = 0; n < 3; ++n) EXPECT_EQ(key(w->waehrung[n]), c.keys[n]) << n;
    EXPECT_EQ(flags(*w), c.flags);
    EXPECT_EQ(marks(w->waehrung[0]), c.marks1);
    if (!*c.keys[1]) {
      // A currency that was not found must hold blanks, not the zero characters of a fresh array.
      EXPECT_EQ(w->waehrung[1].text30.str(), B_String(u' ', 30));
    }
  }
}

TEST_F(Currency, FetchingWithoutARecordBuildsTheDefaultWithTheCustomersCurrency) {
  struct Case {
    const char* name;
    const char* customerKey;  // nullptr: no marker in the address
    bool address;
  };
  // The last case removes the address altogether, so it has to behave like an address without the
  // marker. No case follows that would need the address back.
  for (const Case& c : {Case{"customer currency", "CHF", true}, Case{"no marker", nullptr, true},
                        Case{"no address", nullptr, false}}) {
    SCOPED_TRACE(c.name);
    if (c.address)
      putRecords({customer(c.customerKey)});
    else
      removeRecord("ADRESSE1    ");
    Satz s = table();
    short status = -1, keinstandard = 0;
    P_auftewae_waehrungsatzholen(s, status, keinstandard);
    // Status 4 reports the missing record even though the caller's table has been filled with a
    // default.
    EXPECT_EQ(status, 4);
    EXPECT_FALSE(stored());  // fetching never writes
    const waehrungimbeleg& w = s.gA(1, 1);
    // The tag stays blank in the default, whereas creation sets WAEHRUNG.
    EXPECT_EQ(w.satzart.str(), B_String(u' ', 12));
    EXPECT_EQ(flags(w), "1   ");
    EXPECT_EQ(key(w.waehrung[0]), "EUR");
    EXPECT_EQ(marks(w.waehrung[0]), "3abcd5");
    EXPECT_EQ(key(w.waehrung[1]), "");  // not from record 29 when fetching
    if (c.customerKey) {
      EXPECT_EQ(key(w.waehrung[2]), "CHF");
      // The key from the address goes into both key fields, padded to six characters.
      EXPECT_EQ(w.waehrung[2].schluessel2.str(), B_String("CHF   "));
      EXPECT_EQ(w.waehrung[2].text30.str().rTrim(), B_String("Schweizer Franken"));
      EXPECT_EQ(w.waehrung[2].text15.str().rTrim(), B_String("CHF Fr."));
      EXPECT_EQ(marks(w.waehrung[2]), "3abcd5");
      EXPECT_EQ(w.waehrung[2].text34.str(), B_String(u' ', 34));  // the address has no more
    } else {
      EXPECT_EQ(key(w.waehrung[2]), "");
      // The string is the decimal places followed by five flags. Without a customer currency the
      // first five characters are blank, and the last is the 5 from record 1.
      EXPECT_EQ(marks(w.waehrung[2]), "     5");
    }
  }
}

TEST_F(Currency, FetchingWithoutARecordAndNoDefaultWanted) {
  Satz s = table();
  // The text serves as a sentinel: a default would have replaced it with blanks.
  s.gA(1, 1).satzart = B_String("unberuehrt");
  short status = -1, keinstandard = 1;
  P_auftewae_waehrungsatzholen(s, status, keinstandard);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(s.gA(1, 1).satzart.str(), B_String("unberuehrt  "));  // as the failed read left it
  // Zero characters are what the new array held, so nothing was filled in here, not even blanks.
  EXPECT_EQ(s.gA(1, 1).waehrung[0].schluessel.str(), B_String(u'\0', 6));
  EXPECT_FALSE(stored());
}

TEST_F(Currency, FetchingAStoredRecord) {
  Satz s = table();
  short status = -1, keinstandard = 0;
  P_auftewae_waehrungsatzanlegen(s, status);
  Satz got = table();
  P_auftewae_waehrungsatzholen(got, status, keinstandard);
  EXPECT_EQ(status, 0);
  waehrungimbeleg asStored = *stored();
  EXPECT_EQ(std::memcmp(&got.gA(1, 1), &asStored, sizeof(waehrungimbeleg)), 0);  // exactly as stored

  // A stored record without a house currency is completed in memory only.
  waehrungimbeleg w = asStored;
  // Emptying the first currency and writing the record back produces a stored record that fetching
  // has to complete from the settings.
  w.waehrung[0] = waehrungtype{};
  w.waehrung[0].schluessel = B_String("");
  s.gA(1, 1) = w;
  P_auftewae_waehrungsatzschreiben(s, status);
  P_auftewae_waehrungsatzholen(got, status, keinstandard);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(key(got.gA(1, 1).waehrung[0]), "EUR");
  EXPECT_EQ(marks(got.gA(1, 1).waehrung[0]), "3abcd5");
  EXPECT_EQ(got.gA(1, 1).waehrung[2].merkmal[4].str(), B_String("5"));
  // The file still lacks the house currency, so the completed record was not written back.
  EXPECT_EQ(key(stored()->waehrung[0]), "");
}

TEST_F(Currency, WritingInsertsOrUpdatesWithTheTag) {
  Satz s = table();
  // Blanks the whole record first, because a newly dimensioned one holds zero characters. The
  // address is handed over in two halves together with the size in bytes.
  P_fillblank(s.addrHi(1), s.addrLo(1), sizeof(waehrungimbeleg));
  s.gA(1, 1).waehrung[1].schluessel = B_String("GBP");
  short status = -1;
  P_auftewae_waehrungsatzschreiben(s, status);
  EXPECT_EQ(status, 0);
  // The caller's tag was blank, so the stored tag was supplied by the write.
  EXPECT_EQ(stored()->satzart.str(), B_String("WAEHRUNG    "));
  EXPECT_EQ(key(stored()->waehrung[1]), "GBP");
  s.gA(1, 1).waehrung[1].schluessel = B_String("USD");
  // The record exists by now, so the same call has to take the update path instead of inserting.
  P_auftewae_waehrungsatzschreiben(s, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(key(stored()->waehrung[1]), "USD");
  EXPECT_EQ(s.gA(1, 1).satzart.str(), B_String(u' ', 12));  // the caller's record is not changed
}

TEST_F(Currency, AFailedReadIsARuntimeErrorWithTheStatus) {
  closeDocument();  // position block 5 holds no open file: status 3
  Satz s = table();
  short status = -1, keinstandard = 0;
  // Status is passed by reference and is expected to hold 3 although the call ends in an
  // exception, so it must be set before the error is raised.
  expectRuntimeError([&] { P_auftewae_waehrungsatzanlegen(s, status); }, 103, "Q6Aft\\AUFTEWAE", 277,
                     q6::code::P_auftewae_waehrungsatzanlegen);
  EXPECT_EQ(status, 3);
  expectRuntimeError([&] { P_auftewae_waehrungsatzholen(s, status, keinstandard); }, 103, "Q6Aft\\AUFTEWAE",
                     518, q6::code::P_auftewae_waehrungsatzholen);
  expectRuntimeError([&] { P_auftewae_waehrungsatzschreiben(s, status); }, 103, "Q6Aft\\AUFTEWAE", 577,
                     q6::code::P_auftewae_waehrungsatzschreiben);
  EXPECT_EQ(status, 3);
}

TEST(CurrencyTable, LooksUpKeysWithoutTheirBlanks) {
  TempInstallation inst;
  B_Array<waehrungtype, B_ArrayChecked> t;  // not dimensioned: the host makes room
  short status = -1;
  // The blanks around the key are dropped before the lookup, and the key comes back padded to six
  // characters.
  P_hiwut_lesewaehrung(B_String(" CHF  "), t, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(t.gA(1, 1).schluessel.str(), B_String("CHF   "));
  EXPECT_EQ(t.gA(1, 1).text30.str().rTrim(), B_String("Schweizer Franken"));
  EXPECT_EQ(t.gA(1, 1).zeichen2.str(), B_String("Fr"));
  // "chf" shows that case counts, and "EURO" that a longer key does not match by its beginning.
  // The sentinel is set anew for each key to show that a miss leaves the row alone.
  for (const char* k : {"chf", "", "      ", "EURO", "XYZ"}) {
    t.gA(1, 1).schluessel = B_String("keep");
    P_hiwut_lesewaehrung(B_String(k), t, status);
    EXPECT_EQ(status, 4) << k;
    EXPECT_EQ(t.gA(1, 1).schluessel.str(), B_String("keep  "));
  }
  for (const char* k : {"EUR", "GBP", "USD"}) {
    P_hiwut_lesewaehrung(B_String(k), t, status);
    EXPECT_EQ(status, 0) << k;
  }
}

TEST(CurrencyTable, TheInstallationKeepsItAndRefusesWhatDoesNotFit) {
  TempInstallation inst;
  auto i = q6host::loadInstallation(inst.dir);
  ASSERT_EQ(i.currencies.size(), 4u);
  i.currencies[1].text34 = u"Bern";
  q6host::saveInstallation(i, inst.dir);
  EXPECT_EQ(q6host::loadInstallation(inst.dir).currencies[1].text34, u"Bern");
  // Eight characters do not fit the six of the key field. Saving accepts them; the refusal comes
  // when the installation is loaded.
  i.currencies[1].schluessel = u"SFRANKEN";
  q6host::saveInstallation(i, inst.dir);
  EXPECT_THROW(q6host::loadInstallation(inst.dir), q6host::InstallationError);
}

TEST(CurrencyLayout, AgreesWithTheRecordStruct) {
  const auto* l = q6host::findLayout("WAEHRUNG");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->bytes, int(sizeof(waehrungimbeleg)));
  DocumentRecord r(*l);
  // The third currency begins two whole currency structs after the start of the array.
  const size_t c3 = offsetof(waehrungimbeleg, waehrung) + 2 * sizeof(waehrungtype);
  // Layout names count from 1, so kennzeichen(4) is index 3; at 2 bytes per flag that is an offset
  // of 6.
  EXPECT_EQ(r.place("kennzeichen(4)").byteOffset, int(offsetof(waehrungimbeleg, kennzeichen) + 6));
  EXPECT_EQ(r.place("schluessel(3)").byteOffset, int(c3));
  // The number in brackets selects the currency, not the flag: this is the start of the flags of
  // the third currency.
  EXPECT_EQ(r.place("merkmal(3)").byteOffset, int(c3 + offsetof(waehrungtype, merkmal)));
  EXPECT_EQ(r.place("text34(3)").byteOffset, int(c3 + offsetof(waehrungtype, text34)));
}

}  // namespace
}  // namespace settings_test
