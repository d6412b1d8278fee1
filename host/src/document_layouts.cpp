// The document records the builder knows, by character offset. These agree
// with the module's record structs (checked by the builder's tests).
#include <Q6Host/document_builder.h>

namespace q6host {
namespace {

constexpr FieldKind T = FieldKind::Text;
constexpr FieldKind I16 = FieldKind::Int16;
constexpr FieldKind D = FieldKind::Double;
constexpr FieldKind PS = FieldKind::PackedSingle;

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
      {"bisatz", "BI          ", 520,
       {kTag,
        {"bizaehler", 14, 1, I16},
        {"bizaehlertext", 15, 8},
        {"biwert1", 23, 1, I16},
        {"biwert2", 24, 1, I16},
        {"bimerker", 25, 1, I16},
        {"haekchen", 106, 1, I16},
        {"biwert3", 113, 1, I16},
        {"biwert4", 114, 1, I16},
        {"biwert5", 162, 1, I16},
        {"biwert6", 163, 1, I16}}},
      // Positions: the tag is the start of the key; quantities by character
      // position counted from 1.
      {"belegposition", "PD          ", 10216,
       {kTag,
        {"menge369", 368, 4, PS},
        {"menge425", 424, 4, PS},
        {"menge541", 540, 4, PS},
        {"menge545", 544, 4, PS},
        {"menge549", 548, 4, PS}},
       true},
  };
}

}  // namespace

const std::vector<RecordLayout>& documentLayouts() {
  static const std::vector<RecordLayout> layouts = makeLayouts();
  return layouts;
}

}  // namespace q6host
