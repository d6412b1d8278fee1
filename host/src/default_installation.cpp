// The installation that writeInstallation and `q6aft init` write: German
// default texts at the widths the module reads them with.
#include <Q6Host/installation.h>

#include <Pevra/B_String.h>

namespace q6host {
namespace {

std::u16string u(const char* utf8) { return B_String::fromUtf8(utf8).str(); }

// A text of `width` blanks with `value` put at the 1-based character `pos`.
struct Line {
  explicit Line(int width) : s(static_cast<size_t>(width), u' ') {}
  Line& at(int pos, const char* value) {
    std::u16string v = u(value);
    for (size_t i = 0; i < v.size() && pos - 1 + i < s.size(); ++i) s[static_cast<size_t>(pos - 1) + i] = v[i];
    return *this;
  }
  std::u16string s;
};

TextBlock block(int length, std::vector<std::tuple<int, int, const char*>> texts) {
  TextBlock b;
  b.length = length;
  for (auto& [at, width, text] : texts) b.texts.push_back({at, width, u(text)});
  return b;
}

}  // namespace

Installation defaultInstallation(const std::filesystem::path& dir, const InstallOptions& options) {
  Installation inst;
  inst.home = std::filesystem::absolute(dir).lexically_normal();
  inst.program = u(options.program.c_str());
  inst.user = u(options.user.c_str());
  for (size_t i = 0; i < 3; ++i) {
    std::filesystem::path p(options.areas[i]);
    inst.areas[i] = (p.is_absolute() ? p : inst.home / p).lexically_normal();
  }
  inst.settingsDatabase = inst.home / "settings.db";
  inst.server = options.server;
  inst.workstation = options.workstation;

  // General settings, 30 characters each. 1: flag 5 of the house currency at
  // 11. 18: decimal places at 25, currency flags at 1, 4, 27, 28. 23: folder
  // of KAPA.INI (relative names are looked up in the installation). 29: house
  // currency key at 2-7, capacity setting at 22.
  inst.generalSettings[1] = Line(30).at(11, "0").s;
  inst.generalSettings[18] = Line(30).at(1, "0").at(4, "0").at(25, "2").at(27, "0").at(28, "0").s;
  inst.generalSettings[23] = Line(30).at(1, ".\\").s;
  inst.generalSettings[29] = Line(30).at(1, "1").at(2, "EUR").at(22, "0").s;

  // System data. Text 2: default VAT code at 11-14, number of free surcharges
  // at 36-37, the "L " discount line at 38-39 (00 = none).
  inst.systemData[0] = Line(40).at(1, "Fensterbau Muster GmbH").s;
  inst.systemData[1] = Line(40).at(1, "Musterstraße 1, 12345 Musterstadt").s;
  inst.systemData[2] = Line(40).at(11, "1").at(36, "05").at(38, "00").s;

  inst.vat = {{u"0", u"0", u("Steuerfrei")},
              {u"1", u"19", u("Mehrwertsteuer 19 %")},
              {u"2", u"7", u("Ermäßigte Mehrwertsteuer 7 %")}};

  // The currency table: key, second key (the numeric code), long and short
  // text, decimal places, five flags, sign and short sign, a remark.
  inst.currencies = {
      {u"EUR", u"978", u"Euro", u"Euro", u"2", u"00000", u("€"), u"", u("Europäische Währungsunion")},
      {u"CHF", u"756", u"Schweizer Franken", u"Franken", u"2", u"00000", u"", u"Fr", u"Schweiz"},
      {u"GBP", u"826", u"Pfund Sterling", u"Pfund", u"2", u"00000", u("£"), u"", u("Vereinigtes Königreich")},
      {u"USD", u"840", u"US-Dollar", u"Dollar", u"2", u"00000", u"$", u"", u("Vereinigte Staaten")}};

  inst.textBlocks["AUFVWBTR1"] = block(152, {{0, 14, "AUFVWBTR 1"},
                                             {28, 7, "Status:"},
                                             {42, 55, " - Auftragsverwaltung kann nicht geöffnet werden"}});
  inst.textBlocks["AUFVWBTR2"] = block(88, {{0, 14, "AUFVWBTR 2"}, {28, 30, "Barverkauf"}});
  inst.textBlocks["AUFVWBTR4"] = block(178, {{0, 14, "AUFVWBTR 4"},
                                             {28, 60, "Die Auftragsverwaltung konnte nicht geöffnet werden."},
                                             {148, 15, "Status:"}});
  inst.textBlocks["AUFVWBTR5"] = block(178, {{0, 14, "AUFVWBTR 5"},
                                             {28, 60, "Der Eintrag der Auftragsverwaltung wurde nicht gespeichert."},
                                             {148, 15, "Fehler:"}});
  inst.textBlocks["AUFTE004" "2"] = block(3330, {{0, 14, "AUFTE004 2"},
                                                 {318, 35, "Warenwert"},
                                                 {388, 35, "Zwischensumme"},
                                                 {458, 35, "Rabatt"},
                                                 {528, 35, "Sonderrabatt"},
                                                 {598, 35, "Zuschlag"},
                                                 {668, 35, "Nettobetrag"},
                                                 {738, 35, "Mehrwertsteuer"},
                                                 {1188, 35, "Bruttobetrag"},
                                                 {3250, 20, "Endbetrag"}});
  inst.textBlocks["AUFTEBEN2"] = block(428, {{0, 14, "AUFTEBEN 2"},
                                             {28, 25, "Materialzuschlag Holz"},
                                             {78, 25, "Materialzuschlag Glas"},
                                             {128, 25, "Beschläge"},
                                             {178, 25, "Dichtungen"},
                                             {228, 25, "Farbe und Lasur"},
                                             {278, 25, "Sprossen"},
                                             {328, 25, "Rollläden"},
                                             {378, 25, "Sonstiges Material"}});
  return inst;
}

}  // namespace q6host
