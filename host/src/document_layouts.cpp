// The document records the builder knows, by character offset. These agree
// with the module's record structs (checked by the builder's tests).
#include <Q6Host/document_builder.h>

namespace q6host {
namespace {

constexpr FieldKind T = FieldKind::Text;
constexpr FieldKind I16 = FieldKind::Int16;
constexpr FieldKind D = FieldKind::Double;
constexpr FieldKind F = FieldKind::Float;

const FieldLayout kTag{"satzart", 0, 12};

std::vector<RecordLayout> makeLayouts() {
  return {
      {"adresse1", "ADRESSE1    ", 1972,
       {kTag,
        {"kenn", 12, 15, T, 2},
        {"zeile", 42, 50, T, 5},
        {"feld20", 292, 20},
        {"feld50", 312, 50, T, 2},
        {"code3", 427, 3},
        {"zahl", 430, 9, T, 3},
        {"code4", 762, 4},
        {"code10", 796, 10},
        {"kz", 983, 1, T, 3}}},
      {"adresse2", "ADRESSE2    ", 854,
       {kTag, {"kenn", 12, 15, T, 2}, {"zeile", 42, 50, T, 5}, {"feld20", 292, 20}, {"feld50", 312, 50, T, 2}}},
      {"vertreterliste", "VERTRETER   ", 144, {kTag, {"vertreter", 12, 15, T, 4}}},
      {"bearbeiter", "BEARBEITER  ", 372,
       {kTag,
        {"datum", 12, 10},
        {"name", 22, 30},
        {"feld8", 60, 8},
        {"originaldruck", 78, 10},
        {"zahl1", 94, 1, I16},
        {"kapaauftragsnr", 107, 8},
        {"kapastatus", 115, 1},
        {"zahl2", 116, 1, I16},
        {"mawistatus", 126, 1},
        {"mawiallgstatus", 127, 1}}},
      {"termine", "TERMINE     ", 650,
       {kTag,
        {"ltwoche1", 12, 6},
        {"ltdatum1", 18, 10},
        {"ltwoche2", 28, 6},
        {"ltdatum2", 34, 10},
        {"ltwoche3", 44, 6},
        {"ltdatum3", 50, 10},
        {"ltwoche4", 63, 6},
        {"ltdatum4", 69, 10}}},
      {"grunddatenallgemein", "GRUNDALLG   ", 292, {kTag, {"feld7", 29, 7}}},
      {"grunddatenholz", "GRUNDHOLZ   ", 2800, {kTag, {"feld8", 566, 8}}},
      {"grunddatenholzalu", "GRUNDHOAL   ", 2800, {kTag}},
      {"grunddatenkunst", "GRUNDKUNS   ", 2800, {kTag, {"eintragkz", 219, 2, T, 9}, {"eintragname", 237, 20, T, 9}}},
      {"grunddatenkunst", "GRUNDALU    ", 2800, {kTag, {"eintragkz", 219, 2, T, 9}, {"eintragname", 237, 20, T, 9}}},
      {"abschlagbildschirm", "ABSCHLAG    ", 3486,
       {kTag,
        {"kopfwert1", 12, 4, D},
        {"kopfwert2", 16, 4, D},
        {"mwstkz", 20, 3},
        {"mwsttext", 23, 35},
        {"mwstsatz", 58, 4, D},
        {"kopfkz", 62, 3},
        {"kopfwert3", 65, 4, D},
        {"zeilenart", 69, 2, T, 20},
        {"zeilentext", 109, 35, T, 20},
        {"stufenwert1", 809, 4, D, 10},
        {"stufenwert2", 849, 4, D, 10},
        {"stufenwert3", 889, 4, D, 10},
        {"stufenwert4", 929, 4, D, 10},
        {"stufenwert5", 969, 4, D, 10},
        {"summenwert", 1009, 4, D, 9, 0, true},
        {"stufenkz", 1045, 8, T, 10},
        {"stufentext1", 1125, 10, T, 10},
        {"stufentext2", 1225, 10, T, 10},
        {"schalter", 1365, 1, T, 3},
        {"stufenbezeichnung", 1368, 35, T, 10},
        {"endwert1", 1718, 4, D},
        {"endwert2", 1722, 4, D},
        {"endwert3", 1726, 4, D},
        {"endwert4", 1730, 4, D},
        {"endwert5", 1734, 4, D},
        {"endzahl", 1738, 1, I16},
        {"endwert6", 1739, 4, D}}},
      {"fibu", "FIBU        ", 200, {kTag, {"konto", 12, 15, T, 2}}},
      // The surcharge table of the calculation: 24 fixed entries of 27
      // characters, 99 free ones of 29.
      {"kalkulation", "KALKULATION ", 7390,
       {kTag,
        {"festzuschlagtext", 12, 25, T, 24, 27},
        {"festzuschlagwert1", 37, 2, F, 24, 27},
        {"freizuschlagtext", 660, 25, T, 99, 29},
        {"freizuschlagwert1", 685, 2, F, 99, 29},
        {"freizuschlagwert2", 687, 2, F, 99, 29}}},
      // The document's currencies: (n) names currency n, 100 characters each.
      {"waehrungimbeleg", "WAEHRUNG    ", 632,
       {kTag,
        {"kennzeichen", 12, 1, T, 4},
        {"schluessel", 16, 6, T, 3, 100},
        {"schluessel2", 22, 6, T, 3, 100},
        {"text30", 28, 30, T, 3, 100},
        {"text15", 58, 15, T, 3, 100},
        {"nachkommastellen", 73, 1, T, 3, 100},
        {"merkmal", 74, 5, T, 3, 100},
        {"zeichen1", 79, 1, T, 3, 100},
        {"zeichen2", 80, 2, T, 3, 100},
        {"text34", 82, 34, T, 3, 100}}},
  };
}

}  // namespace

const std::vector<RecordLayout>& documentLayouts() {
  static const std::vector<RecordLayout> layouts = makeLayouts();
  return layouts;
}

}  // namespace q6host
