// Partial invoices of an order: the order's counter and status, the mark in
// the order's own document, and the invoice's entry built from the invoice
// document the host holds open.
#include "adopt_fixture.h"
#include "lock_holder.h"

#include <fstream>

namespace adopt_test {
namespace {

// The invoice document: another address and clerk than the order's.
std::vector<DocumentRecord> invoiceDocument(const char* date = "17.04.2024") {
  // The values are picked to show how each is fitted into the entry: the third address line is
  // longer than its 30 characters, the numbers carry blanks on both sides. Representative,
  // delivery date and amounts are filled too, so that their absence from the entry later means
  // something.
  return {
      record("adresse1")
          .set("kenn(1)", "K20077")
          .set("kenn(2)", "WEBER")
          .set("zeile(2)", "Herrn")
          .set("zeile(3)", "Weber, Thomas Holz- und Bautenschutz")
          .set("zeile(4)", "Am Mühlbach 3")
          .set("zeile(5)", "79211 Denzlingen")
          .set("feld20", "07666-1234")
          .set("feld50(1)", "t.weber@example.de")
          .set("feld50(2)", "Teilrechnung Fenster EG")
          .set("code3", "DE ")
          .set("zahl(1)", "  30     ")
          .set("zahl(2)", " 7 ")
          .set("zahl(3)", "  2      ")
          .set("code4", "0815")
          .set("code10", "DEB20077  ")
          .set("kz(3)", "X"),
      record("adresse2").set("zeile(3)", "Baustelle Denzlingen, Rohbau"),
      record("bearbeiter").set("datum", date).set("name", "Jörg Weißmann"),
      record("vertreterliste").set("vertreter(1)", "V-NORD"),
      record("termine").set("ltwoche1", "202420").set("ltdatum1", "20240517"),
      record("abschlagbildschirm").set("endwert2", 5000.0).set("summenwert2", 4000.0),
      record("fibu").set("konto(1)", "8401").set("konto(2)", "1201"),
  };
}

// Tests first put an order in place with order(), then run the two operations on it through add()
// and remove(), and read back three places: the order's entry, the order's own document and the
// invoice's entry.
class PartialInvoice : public AdoptFixture {
 protected:
  // An order with its own document file ORDER.AUF, captured into 02.
  void order(const char* number) {
    auto records = fullDocument();
    // Eight different letters, so that a change of one character shows its position. The record at
    // index 2 has to be the clerk's, because clerkMark() reads feld8 from there.
    records[2].set("feld8", "ABCDEFGH");
    openDocument(std::string(number) + ".AUF", records);
    capture(number, "02");
    closeDocument();
  }
  // The invoice document must be open while the operation runs, since the entry is built from it.
  // The order number comes as a B_String so that a test can pass blanks or control characters as
  // they are.
  void add(const B_String& order, const char* invoice, const char* date = "17.04.2024") {
    openDocument(std::string(invoice) + ".REC", invoiceDocument(date));
    B_String o = order, r = B_String::fromUtf8(invoice);
    P_auftteilrechnungerfassen(o, r);
    closeDocument();
  }
  // Needs no open document, unlike add().
  void remove(const B_String& order, const char* invoice) {
    B_String o = order, r = B_String::fromUtf8(invoice);
    P_auftteilrechnungloeschen(o, r);
  }
  void setCounter(const char* number, const char16_t* counter) {
    auto e = entry<auftverw02>("02", number);
    // The assertion leaves this helper but not the calling test, which goes on with the old
    // counter.
    ASSERT_TRUE(e);
    e->teilrechnungzaehler = counter;
    rewrite("02", *e);
  }
  // Offset 595 has a meaning per kind: two characters of counter in an order of kind 02, one
  // character of partial invoice mark in kind 05.
  std::u16string counter(const char* number) { return field("02", number, 595, 2); }
  // Reads the document file itself, so a mark counts here once it has reached the disk. A missing
  // clerk record gives a text that differs from a blank field.
  std::u16string clerkMark(const std::filesystem::path& file) {
    auto r = q6host::DocumentFile::open(file).get("BEARBEITER");
    return r ? r->text("feld8") : u"<none>";
  }
};

TEST_F(PartialInvoice, FirstPartialInvoiceCountsMarksAndEntersTheInvoice) {
  order("A2400070");
  // Filled beforehand, because an empty block at the end would otherwise prove nothing.
  block(20) = B_String(u"vorher");
  // Any value other than zero will do: the operation must hand the caller's error line back as it
  // found it.
  int32_t before = inst_.context.GetFehlerZeileL() = 77;
  add(u"A2400070", "R2400070");
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), before);

  EXPECT_EQ(counter("A2400070"), u"1 ");
  EXPECT_EQ(status("02", "A2400070"), u"61 ");
  // The seventh of the eight characters becomes 6, its neighbours stay.
  EXPECT_EQ(clerkMark(documentPath("A2400070.AUF")), u"ABCDEF6H");
  EXPECT_EQ(block(20).str(), u"");

  auto e = entry<auftverw05>("05", "R2400070");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->belegnr.str(), u"R2400070");
  EXPECT_EQ(e->vorgaengerbelegnr.str(), u"A2400070");
  EXPECT_EQ(e->belegstatus.str(), u"1  ");
  EXPECT_EQ(e->teilrechnung.str(), u"J");
  // Exactly the rows of the transfer: addresses, clerk, dates, accounts.
  EXPECT_EQ(e->adrkenn[0].str(), padded("K20077", 15));
  EXPECT_EQ(e->adrkenn[1].str(), padded("WEBER", 15));
  // Cut to the 30 characters of the field, which drops "schutz" from the end.
  EXPECT_EQ(e->adrzeile3.str(), u("Weber, Thomas Holz- und Bauten"));
  EXPECT_EQ(e->adrzeile2.str(), padded("Herrn", 25));
  EXPECT_EQ(e->adrzeile4.str(), padded("Am Mühlbach 3", 25));
  EXPECT_EQ(e->adrzeile5.str(), padded("79211 Denzlingen", 30));
  EXPECT_EQ(e->adrfeld1.str(), u"07666-12");
  EXPECT_EQ(e->adrfeld2.str(), padded("t.weber@example.de", 30));
  EXPECT_EQ(e->adrfeld3.str(), u"Teilrechnung Fe");
  EXPECT_EQ(e->adrfeld4.str(), u"0815");
  EXPECT_EQ(e->adrfeld5.str(), u"DEB20077  ");
  EXPECT_EQ(e->adrcode3.str(), u"DE ");
  // Leading blanks go before the text is cut to its width: "  30     " becomes "30 ". Cutting
  // first would leave "  3".
  EXPECT_EQ(e->adrzahl1.str(), u"30 ");
  EXPECT_EQ(e->adrzahl2.str(), u"7  ");
  EXPECT_EQ(e->adrzahl3.str(), u"2    ");
  EXPECT_EQ(e->adr2zeile3.str(), u("Baustelle Denzlingen, Rohbau  "));
  EXPECT_EQ(e->bearbeitername.str(), padded("Jörg Weißmann", 30));
  // The document's 17.04.2024 is turned round to year, month, day. A new entry gets it in both
  // dates; the next test shows where they part.
  EXPECT_EQ(e->kopfdatum[0].str(), u"20240417");
  EXPECT_EQ(e->kopfdatum[1].str(), u"20240417");
  EXPECT_EQ(e->fibukonto[0].str(), padded("8401", 15));
  EXPECT_EQ(e->fibukonto[1].str(), padded("1201", 15));
  // What the capture would add and this does not: blanks of the new entry.
  EXPECT_EQ(e->adrkz.str(), u" ");
  EXPECT_EQ(e->modus1kz.str(), u" ");
  EXPECT_EQ(e->modus2kz.str(), u" ");
  // The document does hold V-NORD, a delivery date and amounts, so these blanks show that the
  // values are passed over.
  EXPECT_EQ(e->vertreter1.str(), blanks(15));
  EXPECT_EQ(e->termindatum1.str(), blanks(8));
  EXPECT_EQ(e->wert1.str(), blanks(15));
  EXPECT_EQ(e->mahntext8.str(), blanks(8));
  EXPECT_TRUE(alerts().empty());
}

TEST_F(PartialInvoice, TheSameInvoiceAgainIsUpdatedAndCountedAgain) {
  order("A2400071");
  add(u"A2400071", "R2400071", "17.04.2024");
  auto e = entry<auftverw05>("05", "R2400071");
  // Stands for later work on the invoice, which a second entry of the same document must not undo.
  e->belegstatus = u"4  ";
  e->mahntext8 = u"GEMAHNT";
  rewrite("05", *e);

  add(u"A2400071", "R2400071", "02.05.2024");
  // The counter follows the calls and not the number of different invoices, so one invoice entered
  // twice counts as two.
  EXPECT_EQ(counter("A2400071"), u"2 ");
  e = entry<auftverw05>("05", "R2400071");
  EXPECT_EQ(e->kopfdatum[0].str(), u"20240417");  // kept once set
  EXPECT_EQ(e->kopfdatum[1].str(), u"20240502");
  EXPECT_EQ(e->belegstatus.str(), u"4  ");
  EXPECT_EQ(e->mahntext8.str(), u"GEMAHNT ");  // fields it does not name travel
}

TEST_F(PartialInvoice, CountedUpAndDownAcrossTheLimitsOfTwoCharacters) {
  order("A2400072");
  struct Step {
    const char16_t* before;
    bool up;
    const char16_t* after;
    const char16_t* status;  // of the order afterwards; nullptr: unchanged
  };
  // Counting up treats blanks and negative values as zero, stops at 99 and sets status 61 each
  // time. Counting down stops at 0 and sets status 3 on arriving there; above it the status is
  // left alone. So "10" goes down to "9 ", left-aligned, with its status kept, while "1 " goes to
  // "0 " with status 3.
  const Step steps[] = {
      {u"  ", true, u"1 ", u"61 "},  {u"1 ", true, u"2 ", u"61 "},   {u"9 ", true, u"10", u"61 "},
      {u"12", true, u"13", u"61 "},  {u"98", true, u"99", u"61 "},   {u"99", true, u"99", u"61 "},
      {u"-3", true, u"1 ", u"61 "},  {u"2 ", false, u"1 ", nullptr}, {u"1 ", false, u"0 ", u"3  "},
      {u"0 ", false, u"0 ", u"3  "}, {u"  ", false, u"0 ", u"3  "},  {u"10", false, u"9 ", nullptr},
      {u"99", false, u"98", nullptr},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(B_String(s.before).utf8() + (s.up ? " up" : " down"));
    setCounter("A2400072", s.before);
    // Read again after setCounter(), or the rewrite would put the old counter back. Status 55 is a
    // result of neither direction, so an untouched status can be told from a written one.
    auto e = entry<auftverw02>("02", "A2400072");
    e->belegstatus = u"55 ";
    rewrite("02", *e);
    // A fresh number for each step, R2400010 onwards. The steps down therefore remove invoices
    // that were not entered before.
    std::string invoice = "R24000" + std::to_string(10 + i++);
    if (s.up) add(u"A2400072", invoice.c_str());
    else remove(u"A2400072", invoice.c_str());
    EXPECT_EQ(counter("A2400072"), s.after);
    EXPECT_EQ(status("02", "A2400072"), s.status ? s.status : u"55 ");
  }
}

TEST_F(PartialInvoice, RemovingDeletesTheInvoiceAndCountsDownWithoutIt) {
  order("A2400073");
  add(u"A2400073", "R2400073");
  add(u"A2400073", "R2400074");
  remove(u"A2400073", "R2400073");
  EXPECT_EQ(status("05", "R2400073"), u"<none>");
  EXPECT_EQ(status("05", "R2400074"), u"1  ");
  // Two less one leaves one partial invoice, so the order keeps status 61.
  EXPECT_EQ(counter("A2400073"), u"1 ");
  EXPECT_EQ(status("02", "A2400073"), u"61 ");
  // An invoice that is gone already: the order is still counted down.
  remove(u"A2400073", "R2400073");
  EXPECT_EQ(counter("A2400073"), u"0 ");
  EXPECT_EQ(status("02", "A2400073"), u"3  ");
  EXPECT_EQ(status("05", "R2400074"), u"1  ");
  EXPECT_EQ(clerkMark(documentPath("A2400073.AUF")), u"ABCDEF6H");  // never taken back
}

TEST_F(PartialInvoice, BlanksAroundTheOrderNumber) {
  order("A24075");
  // Trailing blanks: the key and the file name both find the order.
  add(u"A24075 ", "R2400075");
  EXPECT_EQ(counter("A24075"), u"1 ");
  EXPECT_EQ(clerkMark(documentPath("A24075.AUF")), u"ABCDEF6H");
  // The predecessor is stored at the full key width of eight characters, whatever blanks the
  // caller passed.
  EXPECT_EQ(field("05", "R2400075", 597, 8), u"A24075  ");

  // A leading blank: the file name is trimmed, the key is not.
  order("A24076");
  add(u" A24076", "R2400076");
  // The key with its leading blank finds no entry, so the counter stays blank although the
  // document is marked.
  EXPECT_EQ(counter("A24076"), u"  ");
  EXPECT_EQ(clerkMark(documentPath("A24076.AUF")), u"ABCDEF6H");
}

TEST_F(PartialInvoice, AnOrderNumberNeverLeadsOutOfTheDocumentFolder) {
  // A document beside AUF\ that "..\EVIL" would name.
  {
    // The inner scope lets go of the file before the operation runs.
    auto file = q6host::DocumentFile::create(inst_.dir / "EVIL.AUF");
    file.put(record("bearbeiter").set("feld8", "ABCDEFGH"));
  }
  // Parent folder with either separator, a drive prefix, both wildcards and a control character.
  // The escape takes exactly four digits, so the L after it is a letter of the name.
  for (const char16_t* nr : {u"..\\EVIL", u"../EVIL", u"C:EVIL", u"EVI*", u"EVI?", u"EV\u0001L"}) {
    SCOPED_TRACE(B_String(nr).utf8());
    add(nr, "R2400077");
    EXPECT_EQ(block(20).str(), u"");
  }
  EXPECT_EQ(clerkMark(inst_.dir / "EVIL.AUF"), u"ABCDEFGH");
  // The invoice's entry does not depend on the order's document.
  EXPECT_EQ(field("05", "R2400077", 595, 1), u"J");
}

TEST_F(PartialInvoice, NumbersLongerThanTheKeyTouchNothing) {
  order("A2400078");
  // Cut to eight characters, these numbers would hit the order A2400078 and the invoice R2400078.
  // They have to be refused whole.
  add(u"A24000780", "R2400078");
  add(u"A2400078", "R24000789");
  remove(u"A2400078", "R24000789");
  remove(u"A24000780", "R2400078");
  EXPECT_EQ(counter("A2400078"), u"  ");
  EXPECT_EQ(clerkMark(documentPath("A2400078.AUF")), u"ABCDEFGH");
  // The refusal comes before the invoice file is opened, since opening would have created it.
  EXPECT_FALSE(omFileExists("05"));
}

TEST_F(PartialInvoice, WithoutOrdersFileNeitherCountedNorMarked) {
  order("A2400079");
  std::filesystem::remove(inst_.dir / "AUFVW" / "AUFTVE02.DTA");
  // A file that exists but cannot be opened; a missing one would simply be created.
  std::ofstream(inst_.dir / "AUFVW" / "AUFTVE02.DTA", std::ios::binary) << std::string(4096, 'x');
  add(u"A2400079", "R2400079");
  // The mark in the document depends on the order file opening, while the invoice's entry below
  // does not.
  EXPECT_EQ(clerkMark(documentPath("A2400079.AUF")), u"ABCDEFGH");
  EXPECT_EQ(field("05", "R2400079", 597, 8), u"A2400079");
}

TEST_F(PartialInvoice, ALockedOrderIsAskedForAndLeftAloneOnNo) {
  order("A2400080");
  Holder holder(CAPTURE_LOCK_HOLDER, omFile("02").utf8(), "A2400080");
  // Waits until the second process reports its lock, otherwise the operation could get to the
  // entry first.
  ASSERT_EQ(holder.readLine(), "locked 0");
  // Answer 2 means no. It must be queued before the call that asks.
  inst_.port->addAnswer(u"2");
  add(u"A2400080", "R2400080");
  holder.release();
  ASSERT_EQ(inst_.port->alerts().size(), 1u);
  EXPECT_EQ(inst_.port->alerts()[0].lines.at(0), u"Die Belegnummer : A2400080ist in der Auftragsverwaltung");
  EXPECT_EQ(counter("A2400080"), u"  ");
  EXPECT_EQ(status("02", "A2400080"), u"1  ");
  // The file opened, so the document is marked; the invoice is entered.
  EXPECT_EQ(clerkMark(documentPath("A2400080.AUF")), u"ABCDEF6H");
  EXPECT_EQ(field("05", "R2400080", 597, 8), u"A2400080");
}

}  // namespace
}  // namespace adopt_test
