// An installation with order documents captured into the order management,
// a delivery-date file written byte for byte as the capacity planning writes
// it, and the documents and entries read back after a run.
#pragma once

#include "capture_documents.h"
#include "holder_process.h"
#include "host_installation.h"
#include "om_access.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/codes.h>
#include <Q6Aft/records/delivery.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Host/document_builder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace delivery_test {

using capture_test::record;
using capture_test::u;
using q6host::DocumentRecord;
namespace fs = std::filesystem;

// Builds the world a booking run works on and reads it back afterwards. A test puts documents in
// place with order(), writes waiting records with writeDates(), calls book() and compares
// inDocument(), inEntry() and waiting() with what it expects. Records are copied to and from disk
// as raw memory images, so the struct layout is the file layout. Document access goes through
// position block 5 of the shared context, which order() and book() close again so that the next
// step starts with a free block.
inline std::u16string blanks(int n) { return std::u16string(static_cast<size_t>(n), u' '); }

// Starts from a zeroed record; the text fields have fixed lengths, so a short number such as "DAT"
// is padded with blanks.
inline auftrlt satz(const std::u16string& nr, const char16_t* jahr, const char16_t* monattag, const char16_t* woche,
                    int32_t kennung) {
  auftrlt s{};
  s.auftragsnr = B_String(nr);
  s.jahr = jahr;
  s.monattag = monattag;
  s.woche = woche;
  s.ltkennung = kennung;
  return s;
}
// Keeps the padding, so expected values have to be written with all eight characters.
inline std::u16string nrOf(const auftrlt& s) { return s.auftragsnr.str().str(); }

// The delivery-date file's content: header value and records.
struct Inhalt {
  int32_t version = 0;
  std::vector<auftrlt> saetze;
  std::string rest;  // bytes after the last whole record
};

// Week and date of the first pair in the document or in the entry.
struct Termin {
  std::u16string woche, datum;
  bool operator==(const Termin&) const = default;
};

class DeliveryFixture : public ::testing::Test {
 protected:
  explicit DeliveryFixture(int mode = 2) : inst_(options(mode)) {}
  // Runs before inst_ is destroyed, which matters because the block lives in the installation's
  // context.
  ~DeliveryFixture() override { closeBlock5(); }

  static q6host::InstallOptions options(int mode) {
    q6host::InstallOptions o;
    o.kapaBookingMode = mode;
    return o;
  }

  fs::path auf() const { return inst_.dir / "AUF"; }
  fs::path datFile() const { return auf() / "AUFTRLT.DAT"; }
  fs::path zwiFile() const { return auf() / "AUFTRLT.ZWI"; }
  fs::path docFile(const std::string& nr) const { return auf() / (nr + ".AUF"); }
  // The name in the form the runtime's file functions take, as opposed to the fs::path used by the
  // test's own reads and writes.
  B_String areaName(const char* file) const { return B_String(q6host::areaPathText(auf())) + B_String(file); }

  void writeKapaIni(const std::string& content) { std::ofstream(inst_.dir / "KAPA.INI", std::ios::binary) << content; }

  // Four header bytes, the records back to back, then any loose bytes; a test can use rest to
  // build a file that ends inside a record.
  static std::string bytes(const Inhalt& d) {
    std::string b(4, '\0');
    std::memcpy(b.data(), &d.version, 4);
    for (const auto& s : d.saetze) b.append(reinterpret_cast<const char*>(&s), sizeof s);
    return b + d.rest;
  }
  // Replaces the content of an existing file, so nothing of an earlier, longer one remains.
  static void writeBytes(const fs::path& file, const std::string& b) { std::ofstream(file, std::ios::binary) << b; }
  static std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void writeDates(const std::vector<auftrlt>& saetze, int32_t version = 0x00010002) {
    writeBytes(datFile(), bytes({version, saetze, {}}));
  }
  // A missing file gives nullopt, which differs from a file without records. Below 4 bytes the
  // version stays 0 and no records are read.
  static std::optional<Inhalt> readDates(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    std::string b = readBytes(file);
    Inhalt d;
    if (b.size() >= 4) std::memcpy(&d.version, b.data(), 4);
    size_t at = 4;
    // For 163 bytes this reads records at 4, 44 and 84 and stops at 124, leaving 39 bytes for
    // rest.
    for (; at + sizeof(auftrlt) <= b.size(); at += sizeof(auftrlt)) {
      auftrlt s;
      std::memcpy(&s, b.data() + at, sizeof s);
      d.saetze.push_back(s);
    }
    if (at < b.size()) d.rest = b.substr(at);
    return d;
  }
  // Order numbers left in the delivery-date file.
  std::vector<std::u16string> waiting() {
    // A missing file and one without records both give an empty list.
    std::vector<std::u16string> out;
    if (auto d = readDates(datFile()))
      for (const auto& s : d->saetze) out.push_back(nrOf(s));
    return out;
  }

  // An order document built from the capture's full document, with the
  // given records replacing those of the same tag, captured into "02".
  void order(const std::string& nr, const std::vector<DocumentRecord>& changes = {}, bool captured = true) {
    {
      // The inner block ends the DocumentFile's life before the same document is opened for
      // capture below.
      auto file = q6host::DocumentFile::create(docFile(nr));
      for (const auto& r : capture_test::fullDocument()) file.put(r);
      file.put(record("termine"));  // no delivery date yet
      for (const auto& r : changes) file.put(r);
    }
    // Leaves a document that the order management has no entry for.
    if (!captured) return;
    B_String name = B_String::fromUtf8(docFile(nr).string() + " ");
    short status = -1, length = 0;
    // Btrieve operation 0 opens the document on block 5; it stays open during the capture and is
    // closed after it.
    P_btrvfar(0, status, block(5), 0, 0, length, name, 0, true);
    ASSERT_EQ(status, 0);
    B_String belegnr = B_String::fromUtf8(nr), art(u"02");
    P_auftdateierfassen(belegnr, art);
    closeBlock5();
  }
  // Operation 1 closes. The status is ignored, so this may be called with nothing open, and the
  // block is blanked in any case.
  void closeBlock5() {
    short status = 0, length = 0;
    B_String key;
    P_btrvfar(1, status, block(5), 0, 0, length, key, 0, true);
    block(5) = B_String(u' ', 128);
  }
  B_String& block(long i) { return inst_.context.GetPosBlockS().gA(1, i); }

  termine termineOf(const std::string& nr) {
    termine t{};
    auto r = q6host::DocumentFile::open(docFile(nr)).get("TERMINE");
    EXPECT_TRUE(r.has_value()) << nr;
    // Copies no more than the shorter of struct and stored image; whatever a short image does not
    // cover stays zero.
    if (r) std::memcpy(&t, r->image().data(), std::min(sizeof t, r->image().size()));
    return t;
  }
  std::optional<auftverw02> entryOf(const std::string& nr) {
    auftverw02 e{};
    // Operation 5 looks the entry up by equal key; any status other than 0 is taken as no entry.
    if (omCall("02", 5, nr, e) != 0) return std::nullopt;
    return e;
  }
  Termin inDocument(const std::string& nr) {
    termine t = termineOf(nr);
    return {t.ltwoche1.str().str(), t.ltdatum1.str().str()};
  }
  Termin inEntry(const std::string& nr) {
    auto e = entryOf(nr);
    EXPECT_TRUE(e.has_value()) << nr;
    // A missing entry fails the test but still returns an empty pair, so the remaining checks run.
    return e ? Termin{e->terminwoche1.str().str(), e->termindatum1.str().str()} : Termin{};
  }

  // Runs the whole booking in this process, then frees block 5 for the next step.
  void book() {
    short frei = 0;
    P_auftrlt_lieferterminauskapabuchen(frei);
    closeBlock5();
  }

  // The lock is certain only after the caller has read "held" from the returned process.
  HolderProcess holdDocument(const std::string& nr) {
    return HolderProcess({DELIVERY_HOLDER, "document", docFile(nr).string()});
  }
  HolderProcess holdDates() { return HolderProcess({DELIVERY_HOLDER, "dates", datFile().string()}); }

  TempInstallation inst_;
};

}  // namespace delivery_test
