// A fresh installation per test, and the order-management files of it as
// the module names and the file system names them.
#pragma once

#include "host_installation.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/tables.h>
#include <Q6Aft/records/order_management.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class AufvwbtrTest : public ::testing::Test {
 protected:
  // An order-management file as the caller of the file operations holds it.
  struct Datei {
    B_String name, posblock, art;
    short offen = 0, status = 0;
  };

  B_String dateiname(const B_String& art) {
    return inst.context.GetBereichS().gA(1, 2) + B_String(u"AUFTVE") + art + B_String(u".DTA ");
  }
  std::filesystem::path pfad(const std::string& art) { return inst.dir / "AUFVW" / ("AUFTVE" + art + ".DTA"); }

  Datei oeffnen(const B_String& art) {
    Datei d;
    d.name = dateiname(art);
    d.art = art;
    P_auftdateiopen(d.name, d.posblock, d.offen, d.status, d.art);
    return d;
  }
  void schliessen(Datei& d) { P_auftdateiclose(d.name, d.posblock, d.offen, d.status); }

  // One access through the module with a record of the caller.
  template <class R>
  short zugriff(Datei& d, short operation, R& satz, const B_String& belegnr) {
    B_BufferAddress adresse(satz);
    short nummer = 0, laenge = sizeof(R), lo = adresse.lo(), hi = adresse.hi();
    B_String key = belegnr + B_String(u' ', 8 - belegnr.len());
    P_auftdateizugriff(operation, nummer, key, laenge, lo, hi, d.posblock, d.offen, d.status);
    return d.status;
  }

  // A blank record of a document number, with something to recognise it by.
  template <class R>
  static R eintrag(const B_String& belegnr, const B_String& name) {
    R satz;
    for (size_t i = 0; i < sizeof(R); i += 2) reinterpret_cast<unsigned char*>(&satz)[i] = ' ',
                                              reinterpret_cast<unsigned char*>(&satz)[i + 1] = 0;
    satz.belegnr = belegnr;
    satz.adrzeile3 = name;
    return satz;
  }

  int32_t& fehlerZeile() { return inst.context.GetFehlerZeileL(); }

  TempInstallation inst;
};
