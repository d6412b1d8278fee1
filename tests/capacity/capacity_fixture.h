// Documents for the BI, check-mark and capacity tests: the capture fixture's
// installation and open document, plus the records these families use.
#pragma once

#include "capture_fixture.h"

#include <Q6Aft/records/bi.h>
#include <Q6Aft/records/capacity.h>
#include <Q6Aft/records/vat_summary.h>

#include <cstdint>
#include <string>

namespace capacity_test {

using capture_test::as;
using capture_test::record;
using capture_test::u;
using q6host::DocumentRecord;

// A position "PD" + number with the reference quantity and one compared one.
inline DocumentRecord position(const char* tag, double bezug, int vergleich = 0, double menge = 0) {
  DocumentRecord r = record("belegposition").set("@0:12", tag).set("menge369", bezug);
  if (vergleich) r.set("menge" + std::to_string(vergleich), menge);
  return r;
}

class CapacityFixture : public capture_test::CaptureFixture {
 protected:
  using CaptureFixture::CaptureFixture;

  bisatz bi() { return as<bisatz>(documentRecord("BI          ")); }
  bool hasRecord(const char* tag) {
    return q6host::DocumentFile::open(documentPath(document_)).get(tag).has_value();
  }
  bearbeiter clerk() { return as<bearbeiter>(documentRecord("BEARBEITER  ")); }

  // Opens a second document on position block 20, as the host holds an old one.
  void openOld(const std::string& name, const std::vector<DocumentRecord>& records) {
    {
      auto file = q6host::DocumentFile::create(documentPath(name));
      for (const auto& r : records) file.put(r);
    }
    openOn(block(20), name, 0);
  }
  void closeOld() {
    short status = 0, length = 0;
    B_String key;
    P_btrvfar(1, status, block(20), 0, 0, length, key, 0, true);
    block(20) = B_String(u' ', 128);
  }
  // Reopens the open document read-only (open mode -2), so writes fail.
  void reopenReadOnly() {
    std::string name = document_;
    closeDocument();
    document_ = name;
    openOn(block(5), name, -2);
  }
  // The host's program name, changed in host.json and reloaded.
  void setProgram(const char* program) {
    auto inst = q6host::loadInstallation(inst_.dir);
    inst.program = u(program);
    q6host::saveInstallation(inst, inst_.dir);
    std::string name = document_;
    closeDocument();
    inst_.activate();
    document_ = name;
    if (!name.empty()) openOn(block(5), name, 0);
  }

  void openOn(B_String& pb, const std::string& name, short mode) {
    B_String fileName = B_String(q6host::areaPathText(inst_.dir / "AUF")) + B_String::fromUtf8(name) + B_String(u" ");
    short status = -1, length = 0;
    P_btrvfar(0, status, pb, 0, 0, length, fileName, mode, true);
    ASSERT_EQ(status, 0) << name;
  }
};

// Runs `op` and returns the runtime error it raised (number 0 if none).
template <class F>
B_RuntimeError raised(F&& op) {
  try {
    op();
  } catch (const B_RuntimeError& e) {
    return e;
  }
  return B_RuntimeError(0, "", 0, 0);
}

}  // namespace capacity_test
