// The document records the builder knows, generated from the module's record
// structs: every field's offset, width, kind and count is taken from the
// struct member it names, so the table cannot drift from what the module reads.
#include <Q6Host/document_builder.h>

#include "layout_fields.h"

#include <Q6Aft/records/bi.h>
#include <Q6Aft/records/calculation.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Aft/records/currency.h>
#include <Q6Aft/records/discount.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/user_settings.h>

namespace q6host {
namespace {

using detail::layout;

// A shaped element of the document, kept by the host beside the module's
// records: its outline as JSON in the form the area command reads, so that
// a view can draw it and compute its area.
struct formelement {
  FixedText<12> satzart;
  FixedText<8000> umriss;
};

// One entry per record, each one block:
//   layout<STRUCT>("STRUCT", "TAG of 12   ", {Q6_FIELD(STRUCT, member), ...}),
// STRUCT starts with its 12-character tag (`FixedText<12> satzart` where the
// struct names it; the table's field "satzart" is added by layout<>); a member is a
// FixedText<N>, an LE<int16_t|int32_t|float|double> or an array of one of
// them (addressed as name(i)); Q6_NUMBERED(STRUCT, member) names an array's
// elements name1..nameN instead; Q6_EACH(STRUCT, array, member, "name") is
// `member` of each element of an array of structs. Members left out (fillers)
// stay reachable as "@offset:width".
std::vector<RecordLayout> makeLayouts() {
  return detail::layouts({
      layout<adresse1>("adresse1", "ADRESSE1    ",
                       {Q6_FIELD(adresse1, kenn), Q6_FIELD(adresse1, zeile), Q6_FIELD(adresse1, feld20),
                        Q6_FIELD(adresse1, feld50), Q6_FIELD(adresse1, code3), Q6_FIELD(adresse1, zahl),
                        Q6_FIELD(adresse1, code4), Q6_FIELD(adresse1, code10), Q6_FIELD(adresse1, kz)}),
      layout<adresse2>("adresse2", "ADRESSE2    ",
                       {Q6_FIELD(adresse2, kenn), Q6_FIELD(adresse2, zeile), Q6_FIELD(adresse2, feld20),
                        Q6_FIELD(adresse2, feld50)}),
      layout<vertreterliste>("vertreterliste", "VERTRETER   ", {Q6_FIELD(vertreterliste, vertreter)}),
      layout<bearbeiter>("bearbeiter", "BEARBEITER  ",
                         {Q6_FIELD(bearbeiter, datum), Q6_FIELD(bearbeiter, name), Q6_FIELD(bearbeiter, feld8),
                          Q6_FIELD(bearbeiter, originaldruck), Q6_FIELD(bearbeiter, zahl1),
                          Q6_FIELD(bearbeiter, kapaauftragsnr), Q6_FIELD(bearbeiter, kapastatus),
                          Q6_FIELD(bearbeiter, zahl2), Q6_FIELD(bearbeiter, mawistatus),
                          Q6_FIELD(bearbeiter, mawiallgstatus)}),
      layout<termine>("termine", "TERMINE     ",
                      {Q6_FIELD(termine, ltwoche1), Q6_FIELD(termine, ltdatum1), Q6_FIELD(termine, ltwoche2),
                       Q6_FIELD(termine, ltdatum2), Q6_FIELD(termine, ltwoche3), Q6_FIELD(termine, ltdatum3),
                       Q6_FIELD(termine, ltwoche4), Q6_FIELD(termine, ltdatum4)}),
      layout<grunddatenallgemein>("grunddatenallgemein", "GRUNDALLG   ", {Q6_FIELD(grunddatenallgemein, feld7)}),
      layout<grunddatenholz>("grunddatenholz", "GRUNDHOLZ   ", {Q6_FIELD(grunddatenholz, feld8)}),
      layout<grunddatenholzalu>("grunddatenholzalu", "GRUNDHOAL   ", {}),
      layout<grunddatenkunst>("grunddatenkunst", "GRUNDKUNS   ",
                              {Q6_FIELD(grunddatenkunst, eintragkz), Q6_FIELD(grunddatenkunst, eintragname)}),
      layout<grunddatenkunst>("grunddatenkunst", "GRUNDALU    ",
                              {Q6_FIELD(grunddatenkunst, eintragkz), Q6_FIELD(grunddatenkunst, eintragname)}),
      layout<abschlagbildschirm>(
          "abschlagbildschirm", "ABSCHLAG    ",
          {Q6_FIELD(abschlagbildschirm, kopfwert1),        Q6_FIELD(abschlagbildschirm, kopfwert2),
           Q6_FIELD(abschlagbildschirm, mwstkz),           Q6_FIELD(abschlagbildschirm, mwsttext),
           Q6_FIELD(abschlagbildschirm, mwstsatz),         Q6_FIELD(abschlagbildschirm, kopfkz),
           Q6_FIELD(abschlagbildschirm, kopfwert3),        Q6_FIELD(abschlagbildschirm, zeilenart),
           Q6_FIELD(abschlagbildschirm, zeilentext),       Q6_FIELD(abschlagbildschirm, stufenwert1),
           Q6_FIELD(abschlagbildschirm, stufenwert2),      Q6_FIELD(abschlagbildschirm, stufenwert3),
           Q6_FIELD(abschlagbildschirm, stufenwert4),      Q6_FIELD(abschlagbildschirm, stufenwert5),
           Q6_NUMBERED(abschlagbildschirm, summenwert),    Q6_FIELD(abschlagbildschirm, stufenkz),
           Q6_FIELD(abschlagbildschirm, stufentext1),      Q6_FIELD(abschlagbildschirm, stufentext2),
           Q6_FIELD(abschlagbildschirm, schalter),         Q6_FIELD(abschlagbildschirm, stufenbezeichnung),
           Q6_FIELD(abschlagbildschirm, endwert1),         Q6_FIELD(abschlagbildschirm, endwert2),
           Q6_FIELD(abschlagbildschirm, endwert3),         Q6_FIELD(abschlagbildschirm, endwert4),
           Q6_FIELD(abschlagbildschirm, endwert5),         Q6_FIELD(abschlagbildschirm, endzahl),
           Q6_FIELD(abschlagbildschirm, endwert6)}),
      layout<fibu>("fibu", "FIBU        ", {Q6_FIELD(fibu, konto)}),
      // The surcharge table of the calculation: 24 fixed entries, 99 free ones.
      layout<kalkulation>("kalkulation", "KALKULATION ",
                          {Q6_EACH(kalkulation, festzuschlag, zuschlagtext, "festzuschlagtext"),
                           Q6_EACH(kalkulation, festzuschlag, zuschlagwert1, "festzuschlagwert1"),
                           Q6_EACH(kalkulation, freizuschlag, zuschlagtext, "freizuschlagtext"),
                           Q6_EACH(kalkulation, freizuschlag, zuschlagwert1, "freizuschlagwert1"),
                           Q6_EACH(kalkulation, freizuschlag, zuschlagwert2, "freizuschlagwert2")}),
      // The document's currencies: (n) names currency n.
      layout<waehrungimbeleg>("waehrungimbeleg", "WAEHRUNG    ",
                              {Q6_FIELD(waehrungimbeleg, kennzeichen),
                               Q6_EACH(waehrungimbeleg, waehrung, schluessel, "schluessel"),
                               Q6_EACH(waehrungimbeleg, waehrung, schluessel2, "schluessel2"),
                               Q6_EACH(waehrungimbeleg, waehrung, text30, "text30"),
                               Q6_EACH(waehrungimbeleg, waehrung, text15, "text15"),
                               Q6_EACH(waehrungimbeleg, waehrung, nachkommastellen, "nachkommastellen"),
                               Q6_EACH(waehrungimbeleg, waehrung, merkmal, "merkmal"),
                               Q6_EACH(waehrungimbeleg, waehrung, zeichen1, "zeichen1"),
                               Q6_EACH(waehrungimbeleg, waehrung, zeichen2, "zeichen2"),
                               Q6_EACH(waehrungimbeleg, waehrung, text34, "text34")}),
      layout<bisatz>("bisatz", "BI          ",
                     {Q6_FIELD(bisatz, bizaehler), Q6_FIELD(bisatz, bizaehlertext), Q6_FIELD(bisatz, biwert1),
                      Q6_FIELD(bisatz, biwert2), Q6_FIELD(bisatz, bimerker), Q6_FIELD(bisatz, haekchen),
                      Q6_FIELD(bisatz, biwert3), Q6_FIELD(bisatz, biwert4), Q6_FIELD(bisatz, biwert5),
                      Q6_FIELD(bisatz, biwert6)}),
      // Positions: the tag is the start of the key; the record's body is one
      // text, its quantities named by their character position counted from 1.
      layout<belegposition>("belegposition", "PD          ",
                            {Q6_PACKED_AT(belegposition, "menge369", 368), Q6_PACKED_AT(belegposition, "menge425", 424),
                             Q6_PACKED_AT(belegposition, "menge541", 540), Q6_PACKED_AT(belegposition, "menge545", 544),
                             Q6_PACKED_AT(belegposition, "menge549", 548)})
          .tagPrefix(),
      layout<formelement>("formelement", "FORM        ", {Q6_FIELD(formelement, umriss)}).tagPrefix(),
  });
}

}  // namespace

const std::vector<RecordLayout>& documentLayouts() {
  static const std::vector<RecordLayout> layouts = makeLayouts();
  return layouts;
}

}  // namespace q6host
