/*
 * Checks that the module's per-user records are stored and returned as whole byte images. The
 * P_leseint0 calls both read and write: mode 0 reads into the array's first element, and mode 1
 * stores it. A record is found again by user, kind, key and selector together, so a change in one
 * of them leads to status 4, nothing stored. The store belongs to the active installation, so the
 * calls fail once it is deactivated.
 */
#include <Q6Aft/frame/host_settings.h>
#include <Q6Host/settings_store.h>

#include "host_installation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SettingsStore, WholeImagesPerUserKindKeyAndSelector) {
  TempInstallation inst;
  B_Array<benutzerabschlag, B_ArrayChecked> t;
  t.redim(1, 1, 1);
  short status = 0;
  P_leseint0_benutzerabschlagdaten(t, 0, status);
  EXPECT_EQ(status, 4);

  // Every byte survives, zeros and all.
  auto& rec = t.gA(1, 1);
  // The pattern i * 7 is cut to a byte, so offset 37 holds 259 - 256 = 3. As 7 is odd, 256 places
  // pass before it repeats, and shifted bytes would show.
  for (size_t i = 0; i < sizeof rec; ++i) reinterpret_cast<unsigned char*>(&rec)[i] = static_cast<unsigned char>(i * 7);
  // A copy is kept for the comparison because the array is dimensioned anew before the read.
  benutzerabschlag written = rec;
  P_leseint0_benutzerabschlagdaten(t, 1, status);
  EXPECT_EQ(status, 0);
  t.redim(1, 1, 1);
  P_leseint0_benutzerabschlagdaten(t, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::memcmp(&t.gA(1, 1), &written, sizeof written), 0);

  // Keys compare without trailing blanks; selectors and kinds keep records apart.
  B_Array<uebersichtswerte, B_ArrayChecked> u;
  u.redim(1, 1, 1);
  u.gA(1, 1).spalte[0] = B_String("AB");
  // Stored under "211 " with selector 3, then read as "211".
  P_leseint0_benutzeruebersichtswerte(u, B_String("211 "), 3, 1, status);
  EXPECT_EQ(status, 0);
  u.redim(1, 1, 1);
  P_leseint0_benutzeruebersichtswerte(u, B_String("211"), 3, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(u.gA(1, 1).spalte[0].str().utf8(), "AB");
  P_leseint0_benutzeruebersichtswerte(u, B_String("211 "), 4, 0, status);
  EXPECT_EQ(status, 4);
  B_Array<kalkwerte, B_ArrayChecked> k;
  k.redim(1, 1, 1);
  k.gA(1, 1).schalter[0] = B_String("K");
  P_leseint0_benutzerkalkwerte(k, 1, status);
  P_leseint0_benutzerplanzeitenwerte(k, 0, status);
  EXPECT_EQ(status, 4);  // same record type, another kind

  // Another user sees nothing of it.
  auto loaded = q6host::loadInstallation(inst.dir);
  // Same directory and context, so the user name is the one thing that differs from the successful
  // read above.
  loaded.user = u"ANDERER";
  q6host::activate(loaded, inst.context);
  P_leseint0_benutzerabschlagdaten(t, 0, status);
  EXPECT_EQ(status, 4);
}

TEST(SettingsStore, LongerStoredImageReadsAsStatus22AndBadModeFails) {
  TempInstallation inst;
  std::vector<uint8_t> image(40, 0x41);
  // Writing to the store directly allows an image of 40 bytes, longer than the record that reads
  // it.
  q6host::activeSettingsStore().write(u"BENUTZER", "letztewerte", u"7", 0, image.data(), image.size());
  B_Array<letztewerte, B_ArrayChecked> t;
  t.redim(1, 1, 1);
  short status = 0;
  P_leseint0_benutzerletztewerte(t, B_String("7   "), 0, status);
  EXPECT_EQ(status, 22);
  // The leading bytes are delivered despite status 22: two bytes of 0x41 read as the short 0x4141.
  EXPECT_EQ(static_cast<short>(t.gA(1, 1).wert), 0x4141);
  // Mode 5 is neither read nor write and is reported as a failure.
  P_leseint0_benutzerletztewerte(t, B_String("7   "), 5, status);
  EXPECT_GT(status, 0);
  q6host::deactivate();
  P_leseint0_benutzerletztewerte(t, B_String("7   "), 0, status);
  EXPECT_GT(status, 0);
}

}  // namespace
