// The installation the order-management benchmarks run on: written and
// activated in a temporary folder, order-management files filled as in a
// working installation, and a document open on position block 5.
#pragma once

#include "capture_documents.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace capture_test {

class BenchInstallation {
 public:
  explicit BenchInstallation(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    dir = ::mkdtemp(pattern.data());
    q6host::writeInstallation(dir);
    q6host::activate(dir, context);
    q6host::setMessagePort(std::make_shared<q6host::RecordingPort>());
  }
  ~BenchInstallation() {
    closeDocument();
    q6host::deactivate();
    std::filesystem::remove_all(dir);
  }
  BenchInstallation(const BenchInstallation&) = delete;
  BenchInstallation& operator=(const BenchInstallation&) = delete;

  // "B0000001" and on: the numbers of the filled entries.
  static B_String number(int i) {
    std::string s = std::to_string(i);
    return B_String::fromUtf8("B" + std::string(7 - s.size(), '0') + s);
  }

  B_String omFile(const char* kind) {
    return context.GetBereichS().gA(1, 2) + B_String(u"AUFTVE") + B_String::fromUtf8(kind) + B_String(u".DTA ");
  }

  // Entries 1 to n of a kind, made by the module's open and direct inserts.
  template <class R>
  void fill(const char* kind, int n) {
    B_String name = omFile(kind), pb, art = B_String::fromUtf8(kind);
    short offen = 0, status = 0;
    P_auftdateiopen(name, pb, offen, status, art);
    auto satz = std::make_unique<R>();
    B_BufferAddress adresse(*satz);
    for (int i = 1; i <= n; ++i) {
      B_SetChars(satz.get(), 0, sizeof(R) / 2, B_String());
      satz->belegnr = number(i);
      satz->adrkenn[0] = B_String::fromUtf8("K" + std::to_string(i % 977));
      satz->adrzeile3 = B_String::fromUtf8("Kunde " + std::to_string(i * 7919 % n));
      satz->belegstatus = u"1  ";
      B_String key = number(i);
      short length = sizeof(R);
      P_btrvfar(2, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    }
    P_auftdateiclose(name, pb, offen, status);
  }

  // Builds a document in AUF and opens it on position block 5, as the host holds it.
  void openDocument(const char* fileName, const std::vector<DocumentRecord>& records) {
    closeDocument();
    {
      auto doc = q6host::DocumentFile::create(dir / "AUF" / fileName);
      for (const auto& r : records) doc.put(r);
    }
    B_String docName = B_String(q6host::areaPathText(dir / "AUF")) + B_String::fromUtf8(fileName) + B_String(u" ");
    short status = 0, length = 0;
    P_btrvfar(0, status, block5(), 0, 0, length, docName, 0, true);
    documentOpen_ = status == 0;
  }
  B_String& block5() { return context.GetPosBlockS().gA(1, 5); }

  std::filesystem::path dir;
  Q_Global context;

 private:
  void closeDocument() {
    if (!documentOpen_) return;
    short status = 0, length = 0;
    B_String none;
    P_btrvfar(1, status, block5(), 0, 0, length, none, 0, true);
    documentOpen_ = false;
  }
  bool documentOpen_ = false;
};

}  // namespace capture_test
