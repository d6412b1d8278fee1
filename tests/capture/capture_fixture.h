// A fixture installation with documents built by the document builder, one
// of them open on position block 5 as the host holds it, and the order
// management read back through its record structs.
#pragma once

#include "capture_documents.h"
#include "host_installation.h"
#include "om_access.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/codes.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Aft/records/discount.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Host/document_builder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace capture_test {

inline std::u16string blanks(int n) { return std::u16string(static_cast<size_t>(n), u' '); }
inline std::u16string padded(const char* utf8, int n) {
  std::u16string s = u(utf8);
  s.resize(static_cast<size_t>(n), u' ');
  return s;
}

template <class T>
T as(const DocumentRecord& r) {
  T t;
  EXPECT_EQ(r.image().size(), sizeof(T));
  std::memcpy(&t, r.image().data(), sizeof(T));
  return t;
}

class CaptureFixture : public ::testing::Test {
 protected:
  explicit CaptureFixture(const q6host::InstallOptions& options = {}) : inst_(options) {}
  ~CaptureFixture() override { closeDocument(); }

  std::filesystem::path documentPath(const std::string& name) const { return inst_.dir / "AUF" / name; }

  // Builds the document and opens it on position block 5.
  void openDocument(const std::string& name, const std::vector<DocumentRecord>& records) {
    {
      auto file = q6host::DocumentFile::create(documentPath(name));
      for (const auto& r : records) file.put(r);
    }
    document_ = name;
    B_String fileName = B_String(q6host::areaPathText(inst_.dir / "AUF")) + B_String::fromUtf8(name) + B_String(u" ");
    short status = -1, length = 0;
    P_btrvfar(0, status, block(5), 0, 0, length, fileName, 0, true);
    ASSERT_EQ(status, 0);
  }
  void closeDocument() {
    if (document_.empty()) return;
    short status = 0, length = 0;
    B_String key;
    P_btrvfar(1, status, block(5), 0, 0, length, key, 0, true);
    block(5) = B_String(u' ', 128);
    document_.clear();
  }
  // Changes records of the open document as another program would.
  void putRecords(const std::vector<DocumentRecord>& records) {
    auto file = q6host::DocumentFile::open(documentPath(document_));
    for (const auto& r : records) file.put(r);
  }
  void removeRecord(const char* tag) { q6host::DocumentFile::open(documentPath(document_)).remove(tag); }
  DocumentRecord documentRecord(const char* tag) {
    auto r = q6host::DocumentFile::open(documentPath(document_)).get(tag);
    EXPECT_TRUE(r.has_value()) << tag;
    return r ? *r : record("adresse1");
  }

  void capture(const char* number, const char* kind) {
    B_String nr = B_String::fromUtf8(number), art = B_String::fromUtf8(kind);
    P_auftdateierfassen(nr, art);
  }

  B_String& block(long i) { return inst_.context.GetPosBlockS().gA(1, i); }
  B_String omFile(const char* kind) {
    return inst_.context.GetBereichS().gA(1, 2) + B_String(u"AUFTVE") + B_String::fromUtf8(kind) + B_String(u".DTA ");
  }

  // The entry of a document, read back whole.
  template <class R>
  std::optional<R> entry(const char* kind, const char* number) {
    R satz{};
    short status = omCall(kind, 5, number, satz);
    if (status != 0) return std::nullopt;
    return satz;
  }
  // Replaces a stored entry as another operation (adoption, partial
  // invoices) would: read it on a block of its own, then update it there.
  template <class R>
  void rewrite(const char* kind, const R& satz) {
    B_String pb(u' ', 128), name = omFile(kind), none, key = satz.belegnr.str();
    short status = 0, length = 0;
    P_btrvfar(0, status, pb, 0, 0, length, name, 0, true);
    ASSERT_EQ(status, 0);
    R copy{};
    B_BufferAddress adresse(copy);
    length = sizeof(R);
    P_btrvfar(5, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    EXPECT_EQ(status, 0);
    copy = satz;
    length = sizeof(R);
    P_btrvfar(3, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    EXPECT_EQ(status, 0);
    length = 0;
    P_btrvfar(1, status, pb, 0, 0, length, none, 0, true);
  }

  const std::vector<q6host::Alert>& alerts() const { return inst_.port->alerts(); }

  TempInstallation inst_;
  std::string document_;
};

}  // namespace capture_test
