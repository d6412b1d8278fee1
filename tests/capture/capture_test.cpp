// Capturing a document into the order management: the entry as the capture
// leaves it, field by field, for the paths a workstation meets.
#include "capture_fixture.h"

#include <fstream>

namespace capture_test {
namespace {

// Pads on the left, as the amounts and percentages are stored: right("25.00", 7) gives two blanks
// and then 25.00. The text must not be longer than width, because blanks() turns the difference
// into a size_t.
std::u16string right(const char* text, int width) {
  std::u16string t = u(text);
  return blanks(width - static_cast<int>(t.size())) + t;
}

using Capture = CaptureFixture;

// Captures into a file without this number, so each value below comes either from a document
// record or from the blank entry the capture starts with. The entry is read back by its number,
// outside the capture itself.
TEST_F(Capture, FirstCaptureOfAnOrderFillsABlankEntry) {
  openDocument("A2400017.DTA", fullDocument());
  capture("A2400017", "02");
  EXPECT_TRUE(alerts().empty());

  auto e = entry<auftverw02>("02", "A2400017");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->belegnr.str(), u"A2400017");
  EXPECT_EQ(e->belegstatus.str(), u"1  ");
  // On a first capture both dates are the clerk record's. SecondCaptureUpdatesAndKeepsTheFirstDate
  // shows how they part later: element 0 stays, element 1 moves.
  EXPECT_EQ(e->kopfdatum[0].str(), u"20240305");
  EXPECT_EQ(e->kopfdatum[1].str(), u"20240305");
  EXPECT_EQ(e->kopfdatum[2].str(), blanks(8));
  EXPECT_EQ(e->kopfdatum[3].str(), blanks(8));
  EXPECT_EQ(e->bearbeitername.str(), padded("Erika Mustermann", 30));

  // Addresses: copies, cuts to the target width, and trimmed numbers.
  EXPECT_EQ(e->adrkenn[0].str(), padded("K10042", 15));
  EXPECT_EQ(e->adrkenn[1].str(), padded("MUELLER", 15));
  EXPECT_EQ(e->adrzeile3.str(), padded("Müller, Hans-Peter Fensterbau", 30));
  // The literals without padded() fill their field to the last character, so they also pin the
  // cut. This one is exactly 25 characters long and ends in the middle of the text; the mail
  // address in adrfeld2 stops at 30 in the same way.
  EXPECT_EQ(e->adrzeile2.str(), u("Schreinerei Müller & Söhn"));
  EXPECT_EQ(e->adrzeile4.str(), u("Industriestraße 12 Hinter"));
  EXPECT_EQ(e->adrzeile5.str(), u("79100 Freiburg im Breisgau Bad"));
  EXPECT_EQ(e->adrfeld1.str(), u"0761-471");
  EXPECT_EQ(e->adrfeld2.str(), u"h.mueller@schreinerei-mueller.");
  EXPECT_EQ(e->adrfeld3.str(), u"Baustelle Wiehr");
  EXPECT_EQ(e->adrfeld4.str(), u"STAM");
  EXPECT_EQ(e->adrcode3.str(), u"DE ");
  EXPECT_EQ(e->adrzahl1.str(), u"14 ");
  EXPECT_EQ(e->adrzahl2.str(), u"2  ");
  EXPECT_EQ(e->adrzahl3.str(), u"12345");
  EXPECT_EQ(e->adrfeld5.str(), u"KUNDE-A   ");
  EXPECT_EQ(e->adrkz.str(), u"X");
  EXPECT_EQ(e->adr2zeile3.str(), u"Lieferadresse Baustelle Wiehre");

  // Delivery dates: pairs 1, 3, 4, 2 of the document, dates cut to 8.
  EXPECT_EQ(e->termindatum1.str(), u"20240405");
  EXPECT_EQ(e->terminwoche1.str(), u"202414");
  // The second slot takes the document's third pair, and the second pair ends up in the fourth
  // slot. A copy in plain order would put 20240419 here and be caught by both the date and the
  // week.
  EXPECT_EQ(e->termindatum2.str(), u"20240412");
  EXPECT_EQ(e->terminwoche2.str(), u"202415");
  EXPECT_EQ(e->termindatum3.str(), u"20240503");
  EXPECT_EQ(e->terminwoche3.str(), u"202418");
  EXPECT_EQ(e->termindatum4.str(), u"20240419");
  EXPECT_EQ(e->terminwoche4.str(), u"202416");

  EXPECT_EQ(e->allgwert.str(), u"ALLG-07 ");
  EXPECT_EQ(e->holzwert.str(), u"KIEFER88");

  // Representatives skip the field at 672 in this kind.
  EXPECT_EQ(e->vertreter1.str(), padded("V-NORD", 15));
  // This blank field lies between the first and second representative. If the four values were
  // written without the gap, V-SUED would land here.
  EXPECT_EQ(e->fueller5.str(), blanks(15));
  EXPECT_EQ(e->vertreter2.str(), padded("V-SUED", 15));
  EXPECT_EQ(e->vertreter3.str(), padded("V-WEST", 15));
  EXPECT_EQ(e->vertreter4.str(), padded("V-OST", 15));

  // Totals: 200 and 150 give 25 %.
  EXPECT_EQ(e->wert1.str(), right("200.00", 15));
  EXPECT_EQ(e->wert2.str(), right("150.00", 15));
  // The figure is the difference measured against the first total: (200 - 150) / 200 * 100 =
  // 25.00. ZeroTotalGivesZeroPercent covers the case where that divisor is 0.
  EXPECT_EQ(e->wertprozent.str(), right("25.00", 7));
  // The count is stored as a binary integer in a text field, so B_cvi has to turn it back into a
  // number; comparing it with the text 7 would fail.
  EXPECT_EQ(B_cvi(e->endzahl.str()), 7);

  // What no document record feeds stays blank.
  EXPECT_EQ(e->kennung[0].str(), blanks(4));
  EXPECT_EQ(e->kopffeld[1].str(), blanks(8));
  EXPECT_EQ(e->vorgaengerbelegnr.str(), blanks(8));
  EXPECT_EQ(e->teilrechnungzaehler.str(), blanks(2));
  // 8224 is hex 2020, two blanks read as an integer. A counter that has never been used therefore
  // reads as 8224, not as 0, and the capture must treat it as empty before it counts.
  EXPECT_EQ(B_cvi(e->mawizaehler[0].str()), 8224);
  EXPECT_EQ(e->fueller12.str(), blanks(9));
}

// The second capture must find the stored entry and update it: document data is refreshed, while
// the first date and whatever other operations wrote stay as they are.
TEST_F(Capture, SecondCaptureUpdatesAndKeepsTheFirstDate) {
  openDocument("A2400018.DTA", fullDocument());
  capture("A2400018", "02");
  auto first = entry<auftverw02>("02", "A2400018");
  ASSERT_TRUE(first);
  // Adoption moved the entry on; a recapture must not reset that.
  first->belegstatus = u"3  ";
  first->vorgaengerbelegnr = u"N2400003";
  // The changed copy has to go back into the file before the next capture, because that capture
  // works on the stored entry and knows nothing of this local struct.
  rewrite("02", *first);

  // The document stays open on block 5 while its records are replaced through a second handle, so
  // the next capture has to read them from the file again. The clerk's date is written day first,
  // 17.04.2024, and arrives in the entry as 20240417.
  putRecords({record("bearbeiter").set("datum", "17.04.2024").set("name", "Max Muster"),
              record("adresse1").set("kenn(1)", "K10043").set("zeile(3)", "Neue Anschrift")});
  capture("A2400018", "02");
  EXPECT_TRUE(alerts().empty());

  auto e = entry<auftverw02>("02", "A2400018");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kopfdatum[0].str(), u"20240305");
  EXPECT_EQ(e->kopfdatum[1].str(), u"20240417");
  EXPECT_EQ(e->belegstatus.str(), u"3  ");
  EXPECT_EQ(e->vorgaengerbelegnr.str(), u"N2400003");
  EXPECT_EQ(e->bearbeitername.str(), padded("Max Muster", 30));
  // Address fields follow the document on each capture, unlike status and predecessor, which no
  // document record feeds.
  EXPECT_EQ(e->adrkenn[0].str(), padded("K10043", 15));
  EXPECT_EQ(e->adrzeile3.str(), padded("Neue Anschrift", 30));
}

// The service program stamps today's date instead of the clerk's.
class CaptureAsService : public CaptureFixture {
 protected:
  // options() is static because it supplies the argument of the base constructor, at a time when
  // no part of this object exists yet.
  CaptureAsService() : CaptureFixture(options()) {}
  static q6host::InstallOptions options() {
    q6host::InstallOptions o;
    o.program = "DIENST03";
    return o;
  }
};

TEST_F(CaptureAsService, StampsTodayAsYearMonthDay) {
  openDocument("A2400019.DTA", fullDocument());
  capture("A2400019", "02");
  auto e = entry<auftverw02>("02", "A2400019");
  ASSERT_TRUE(e);
  B_String heute = B_dateS();  // mm-dd-yyyy
  // midB counts from 1, so the year starts at position 7, the month at 1 and the day at 4:
  // 03-05-2024 becomes 20240305. The clerk record of the document carries that very date, which is
  // why a capture ignoring the program name would fail here.
  std::u16string expected = (heute.midB(7, 4) + heute.midB(1, 2) + heute.midB(4, 2)).str();
  EXPECT_EQ(e->kopfdatum[0].str(), expected);
  EXPECT_EQ(e->kopfdatum[1].str(), expected);
}

// One number is captured under six kinds. Each kind has its own file, AUFTVE01 to AUFTVE06, so the
// six entries do not overwrite each other and each is read back through the struct of its kind.
// Kind 02 is checked field by field in the first test and only captured here.
TEST_F(Capture, EachKindGetsItsOwnFields) {
  openDocument("B2400001.DTA", fullDocument());
  for (const char* kind : {"01", "02", "03", "04", "05", "06"}) capture("B2400001", kind);
  EXPECT_TRUE(alerts().empty());

  const std::u16string v1 = padded("V-NORD", 15), v2 = padded("V-SUED", 15), v3 = padded("V-WEST", 15),
                       v4 = padded("V-OST", 15);
  auto e1 = entry<auftverw01>("01", "B2400001");
  ASSERT_TRUE(e1);
  EXPECT_EQ(e1->vertreter[0].str(), v1);
  EXPECT_EQ(e1->vertreter[1].str(), v2);
  EXPECT_EQ(e1->vertreter[3].str(), v4);
  EXPECT_EQ(e1->adrkz.str(), u"X");
  EXPECT_EQ(e1->wertprozent.str(), right("25.00", 7));
  EXPECT_EQ(B_cvi(e1->endzahl.str()), 7);

  auto e3 = entry<auftverw03>("03", "B2400001");
  auto e4 = entry<auftverw04>("04", "B2400001");
  // Both entries are dereferenced below, so the test must stop here if either is missing.
  ASSERT_TRUE(e3 && e4);
  // Head only: the same head as the other kinds, nothing behind it.
  EXPECT_EQ(e3->adrzeile3.str(), padded("Müller, Hans-Peter Fensterbau", 30));
  EXPECT_EQ(e3->holzwert.str(), u"KIEFER88");
  EXPECT_EQ(e3->terminwoche1.str(), u"202414");
  // The filler behind the head must stay blank. Representatives or totals written for a head-only
  // kind would show up in it.
  EXPECT_EQ(e3->fueller3.str(), blanks(25));
  EXPECT_EQ(e4->kopfdatum[1].str(), u"20240305");
  EXPECT_EQ(e4->fueller1[0].str(), blanks(15));
  EXPECT_EQ(e4->fueller7.str(), blanks(25));

  auto e5 = entry<auftverw05>("05", "B2400001");
  ASSERT_TRUE(e5);
  EXPECT_EQ(e5->vertreter1.str(), v1);
  EXPECT_EQ(e5->vertreter2.str(), v2);
  EXPECT_EQ(e5->vertreter3.str(), v3);
  EXPECT_EQ(e5->vertreter4.str(), v4);
  EXPECT_EQ(e5->mahntext8.str(), blanks(8));
  EXPECT_EQ(e5->adrkz.str(), u"X");
  // Account numbers are checked for kinds 05 and 06 only; the order and offer entries above have
  // no such expectation.
  EXPECT_EQ(e5->fibukonto[0].str(), padded("8400", 15));
  EXPECT_EQ(e5->fibukonto[1].str(), padded("1200", 15));
  EXPECT_EQ(e5->wert1.str(), right("200.00", 15));
  EXPECT_EQ(e5->wertprozent.str(), right("25.00", 7));
  // Position block 17 was not set in this test, so the invoice is captured in no mode and all
  // three marks stay blank. InvoiceModesMarkTheEntry covers the other cases.
  EXPECT_EQ(e5->modus1kz.str(), u" ");
  EXPECT_EQ(e5->modus2kz.str(), u" ");
  EXPECT_EQ(e5->modus3kz.str(), u" ");

  auto e6 = entry<auftverw06>("06", "B2400001");
  ASSERT_TRUE(e6);
  EXPECT_EQ(e6->vertreter1.str(), v1);
  EXPECT_EQ(e6->vertreter2.str(), v2);
  EXPECT_EQ(e6->vertreter4.str(), v4);
  EXPECT_EQ(e6->fibukonto[1].str(), padded("1200", 15));
  EXPECT_EQ(e6->wert2.str(), right("150.00", 15));
  EXPECT_EQ(e6->adrkz.str(), u"X");
}

TEST_F(Capture, ZeroTotalGivesZeroPercent) {
  auto doc = fullDocument();
  // Replaces the discount record, which must stay at index 7 of fullDocument(). endwert2 feeds
  // wert1 and is the divisor of the percentage; summenwert2 feeds wert2.
  doc[7] = record("abschlagbildschirm").set("endwert2", 0.0).set("summenwert2", 80.0).set("endzahl", 0.0);
  openDocument("B2400002.DTA", doc);
  capture("B2400002", "01");
  auto e = entry<auftverw01>("01", "B2400002");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->wert1.str(), right("0.00", 15));
  EXPECT_EQ(e->wert2.str(), right("80.00", 15));
  // With a first total of 0 the quotient (0 - 80) / 0 has no value, so the capture has to choose
  // 0.00 itself before dividing.
  EXPECT_EQ(e->wertprozent.str(), right("0.00", 7));
  EXPECT_EQ(B_cvi(e->endzahl.str()), 0);
}

// The invoice mode is handed over in the first character of position block 17. The same entry is
// captured four times, and the marks collect in it.
TEST_F(Capture, InvoiceModesMarkTheEntry) {
  openDocument("R2400001.DTA", fullDocument());
  block(17) = B_String(u"2");
  capture("R2400001", "05");
  block(17) = B_String(u"3");
  capture("R2400001", "05");
  block(17) = B_String(u' ', 128);
  capture("R2400001", "05");
  auto e = entry<auftverw05>("05", "R2400001");
  ASSERT_TRUE(e);
  // Marks once set stay; a capture in no mode does not clear them.
  EXPECT_EQ(e->modus2kz.str(), u"J");
  EXPECT_EQ(e->modus3kz.str(), u"1");
  EXPECT_EQ(e->modus1kz.str(), u" ");

  // Mode 1 without an address: the cash-sale text, other address fields kept.
  removeRecord("ADRESSE1    ");
  block(17) = B_String(u"1");
  capture("R2400001", "05");
  e = entry<auftverw05>("05", "R2400001");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->modus1kz.str(), u"1");
  EXPECT_EQ(e->adrzeile3.str(), padded("Barverkauf", 30));
  // The number and second line come from the earlier captures, since the document no longer has a
  // first address. The same gap outside mode 1 blanks these fields, see the next test.
  EXPECT_EQ(e->adrkenn[0].str(), padded("K10042", 15));
  EXPECT_EQ(e->adrzeile2.str(), u("Schreinerei Müller & Söhn"));
}

TEST_F(Capture, MissingFirstAddressBlanksTheAddressFields) {
  auto doc = fullDocument();
  // The first address must stay the first record of fullDocument() for this to remove the right
  // one.
  doc.erase(doc.begin());
  openDocument("A2400020.DTA", doc);
  block(17) = B_String(u"1");  // mode 1 matters for invoices only
  capture("A2400020", "02");
  auto e = entry<auftverw02>("02", "A2400020");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->adrkenn[0].str(), blanks(15));
  EXPECT_EQ(e->adrzeile3.str(), blanks(30));
  EXPECT_EQ(e->adrzahl3.str(), blanks(5));
  EXPECT_EQ(e->adrkz.str(), u" ");
  // The second address and the clerk are still captured: a missing record affects only the fields
  // it feeds, and the capture carries on with the others.
  EXPECT_EQ(e->adr2zeile3.str(), u"Lieferadresse Baustelle Wiehre");
  EXPECT_EQ(e->bearbeitername.str(), padded("Erika Mustermann", 30));
}

TEST_F(Capture, AddressResetKeepsTagFirstLineAndUnnamedFields) {
  auto a = record("adresse1").set("zeile(1)", "Firma").set("zeile(2)", "Holzbau").set("kz(1)", "A").set("kz(3)", "B");
  // An @position:length name reaches characters that have no field name of their own. These 40 are
  // read back below as fueller2 and show that the reset leaves unnamed stretches alone.
  a.set("@457:40", "frei");
  B_Array<adresse1, B_ArrayChecked> t;
  // Bounds 1 to 1: the routine takes an array of records and clears the record in place, so the
  // result is read from the same element.
  t.redim(1, 1, 1);
  std::memcpy(&t.gA(1, 1), a.image().data(), sizeof(adresse1));
  P_aufvwbtr_adresseleer(t);
  const adresse1& r = t.gA(1, 1);
  EXPECT_EQ(r.satzart.str(), u"ADRESSE1    ");
  EXPECT_EQ(r.zeile[0].str(), padded("Firma", 50));
  EXPECT_EQ(r.zeile[1].str(), blanks(50));
  // The first mark survives and the third is cleared, so the reset is selective and cannot be
  // replaced by blanking the whole record. The builder counts from 1 and the struct from 0: kz(3)
  // is kz[2].
  EXPECT_EQ(r.kz[0].str(), u"A");
  EXPECT_EQ(r.kz[2].str(), u" ");
  EXPECT_EQ(r.fueller2.str(), padded("frei", 40));
}

// Nothing is open on block 5, so no document record can be read. The capture still creates the
// entry, and it does so without a message.
TEST_F(Capture, WithoutOpenDocumentTheEntryHoldsOnlyNumberAndStatus) {
  capture("A2400021", "02");
  EXPECT_TRUE(alerts().empty());
  auto e = entry<auftverw02>("02", "A2400021");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->belegnr.str(), u"A2400021");
  EXPECT_EQ(e->belegstatus.str(), u"1  ");
  // Every other character is a blank of the initialised record.
  auftverw02 rest = *e;
  rest.belegnr = u"";
  rest.belegstatus = u"";
  EXPECT_EQ(B_GetChars(&rest, 0, sizeof(auftverw02) / 2).str(), blanks(sizeof(auftverw02) / 2));
}

// The marks travel from the clerk record into counters of the order entry: a capture as an order
// adds one per mark found and clears the mark in the document, so the next capture does not count
// it twice.
TEST_F(Capture, MaterialManagementMarksAreCountedForOrdersOnly) {
  auto doc = fullDocument();
  // The clerk record must stay at index 2 of fullDocument().
  doc[2].set("mawistatus", "1");
  openDocument("A2400022.DTA", doc);
  capture("A2400022", "02");
  auto e = entry<auftverw02>("02", "A2400022");
  ASSERT_TRUE(e);
  EXPECT_EQ(B_cvi(e->mawizaehler[0].str()), 1);
  // Only the first mark was set, so the second counter is still two blanks and not 0.
  EXPECT_EQ(B_cvi(e->mawizaehler[1].str()), 8224);
  // Consumed in the document, the other clerk fields untouched.
  auto b = as<bearbeiter>(documentRecord("BEARBEITER  "));
  EXPECT_EQ(b.mawistatus.str(), u" ");
  EXPECT_EQ(b.name.str(), padded("Erika Mustermann", 30));

  short eins = 1;
  // The setters write into the clerk record of the document open on block 5, so the next capture
  // finds both marks. The first counter goes from 1 to 2, the second from blank to 1.
  P_aufteabs_MawiAenderungsStatusSetzen(eins);
  P_aufteabs_MawiAenderungsStatusAllgSetzen(eins);
  capture("A2400022", "02");
  e = entry<auftverw02>("02", "A2400022");
  EXPECT_EQ(B_cvi(e->mawizaehler[0].str()), 2);
  EXPECT_EQ(B_cvi(e->mawizaehler[1].str()), 1);
  b = as<bearbeiter>(documentRecord("BEARBEITER  "));
  EXPECT_EQ(b.mawistatus.str(), u" ");
  EXPECT_EQ(b.mawiallgstatus.str(), u" ");

  // No marks: no count.
  capture("A2400022", "02");
  e = entry<auftverw02>("02", "A2400022");
  EXPECT_EQ(B_cvi(e->mawizaehler[0].str()), 2);

  // An offer does not consume the marks.
  P_aufteabs_MawiAenderungsStatusSetzen(eins);
  capture("A2400022", "01");
  EXPECT_EQ(as<bearbeiter>(documentRecord("BEARBEITER  ")).mawistatus.str(), u"1");
}

TEST_F(Capture, UnusableNumbersTouchNothing) {
  openDocument("A2400023.DTA", fullDocument());
  // The third number is five characters long: A, 2, 4, the code 0 written as the octal escape
  // \000, and 1. Its length is given explicitly because a string built from the bare pointer would
  // end at the code 0 and test the number A24 instead.
  for (std::u16string nr : {std::u16string(u""), std::u16string(u"   "), std::u16string(u"A24\0001", 5),
                            std::u16string(u"A24000239")}) {
    B_String n(nr), art(u"02");
    P_auftdateierfassen(n, art);
  }
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(inst_.port->statusTexts().empty());
  // The file was never opened, so never created.
  EXPECT_FALSE(std::filesystem::exists(inst_.dir / "AUFVW" / "AUFTVE02.DTA"));
  // A nine-character number would have keyed the entry of its first eight.
  capture("A2400023", "02");
  auto e = entry<auftverw02>("02", "A2400023");
  ASSERT_TRUE(e);
  // The document still holds the real address, so a capture that reached this entry would replace
  // the marker text. That makes an unwanted write visible.
  e->adrzeile3 = u"unveraendert";
  rewrite("02", *e);
  capture("A24000239", "02");
  EXPECT_EQ(entry<auftverw02>("02", "A2400023")->adrzeile3.str(), padded("unveraendert", 30));
}

TEST_F(Capture, OpenFailureShowsFileAndStatus) {
  // Area path 2 below a plain file: the file can be neither opened nor made.
  std::filesystem::path plain = inst_.dir / "kein_ordner";
  std::ofstream(plain) << "x";
  inst_.context.GetBereichS().gA(1, 2) = B_String(q6host::areaPathText(plain / "AUFVW"));
  // Gives the error line a recognisable value; the failing open must leave it as it was for the
  // caller.
  int32_t before = inst_.context.GetFehlerZeileL() = 4711;
  capture("A2400024", "02");
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), before);
  ASSERT_EQ(alerts().size(), 1u);
  const auto& a = alerts()[0];
  ASSERT_EQ(a.lines.size(), 3u);
  EXPECT_EQ(a.lines[0], u"AUFTVE02.DTA");
  EXPECT_EQ(a.lines[1], u("Die Auftragsverwaltung konnte nicht geöffnet werden."));
  ASSERT_EQ(a.lines[2].substr(0, 8), u"Status: ");
  // The status text is cut at position 7, leaving the blank before the digits, and val() turns the
  // rest into a number. Only a value above 0 is required, not a particular status.
  EXPECT_GT(B_String(a.lines[2].substr(7)).val(), 0);
  EXPECT_EQ(a.c, 3);
  EXPECT_FALSE(a.question());
  EXPECT_EQ(inst_.port->statusTexts().size(), 1u);  // the open's own message
}

TEST_F(Capture, WriteFailureShowsTheNumberAndOneHundredPlusStatus) {
  // A file of an older installation keeps the address key unique: a second
  // document of the same customer cannot be inserted.
  dateispezifikation spec{};
  spec.satzlaenge = short{1640};
  spec.seitengroesse = short{2560};
  spec.schluesselanzahl = short{9};
  spec.fueller1 = u"";
  spec.dateiflags = short{5};
  spec.reserviert = u"";
  spec.vorbelegteseiten = short{10};
  // The two lists run in parallel, one pair per key. Key 0 is the document number, 8 characters
  // from position 1; key 1 is the address number, 15 characters from position 9.
  const short position[] = {1, 9, 39, 338, 378, 381, 385, 206, 244}, laenge[] = {8, 15, 30, 8, 3, 4, 4, 30, 6};
  for (int k = 0; k < 9; ++k) {
    auto& seg = spec.schluessel[k];
    seg.position = position[k];
    seg.laenge = laenge[k];
    // The lowest bit allows duplicates. Leaving it out for keys 0 and 1 makes both unique, while
    // the other seven accept repeated values.
    seg.flags = short(k <= 1 ? 0x122 : 0x123);  // key 1 unique as well
    seg.fueller1 = u"";
    seg.nullwert = u" ";
    seg.reserviert = u"";
  }
  B_String seq;
  P_deutschaltlesen(seq);
  spec.sortierfolge = seq;
  {
    B_BufferAddress adresse(spec);
    B_String pb(u' ', 128), name = omFile("02");
    short status = 0, length = sizeof spec;
    // Operation 14 creates the file from the specification. The position block is a local one, so
    // block 5 and the blocks of the capture are not touched.
    P_btrvfar(14, status, pb, adresse.lo(), adresse.hi(), length, name, 0, true);
    ASSERT_EQ(status, 0);
  }
  openDocument("A2400025.DTA", fullDocument());
  capture("A2400025", "02");
  ASSERT_TRUE(alerts().empty());
  // The same document is still open, so the second entry would carry the same address number
  // K10042 under a new document number and collide on key 1.
  capture("A2400026", "02");
  ASSERT_EQ(alerts().size(), 1u);
  const auto& a = alerts()[0];
  ASSERT_EQ(a.lines.size(), 3u);
  EXPECT_EQ(a.lines[0], u"A2400026");
  EXPECT_EQ(a.lines[1], u("Der Eintrag der Auftragsverwaltung wurde nicht gespeichert."));
  // The record manager reports a duplicate key as status 5, shown as 100 + 5. The offset tells a
  // failed write from a failed open, whose message shows the bare status.
  EXPECT_EQ(a.lines[2], u"Fehler: 105");
  EXPECT_FALSE(entry<auftverw02>("02", "A2400026"));
}

TEST_F(Capture, DeleteRemovesTheEntry) {
  openDocument("A2400027.DTA", fullDocument());
  capture("A2400027", "02");
  // A second entry from the same document serves as the control: the delete must hit one number
  // only.
  capture("A2400028", "02");
  B_String nr(u"A2400027"), art(u"02");
  // Starts at -1 so that the 0 expected below can only have been set by the call.
  short status = -1;
  P_auftloeschen(nr, art, status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(entry<auftverw02>("02", "A2400027"));
  EXPECT_TRUE(entry<auftverw02>("02", "A2400028"));
  // Captured again, it starts over as a new entry.
  capture("A2400027", "02");
  auto e = entry<auftverw02>("02", "A2400027");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->belegstatus.str(), u"1  ");
}

}  // namespace
}  // namespace capture_test
