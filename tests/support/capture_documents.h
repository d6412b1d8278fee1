// The documents the capture tests and benchmarks build: realistic records
// by field name through the document builder.
#pragma once

#include <Pevra/B_String.h>
#include <Q6Host/document_builder.h>

#include <string>
#include <vector>

namespace capture_test {

using q6host::DocumentRecord;

// Builds document records from field names and readable text, so tests and benchmarks need not
// know byte offsets. record starts a record of a named layout, and chained set calls fill its
// fields; the type must be one that findLayout knows, because its result is dereferenced directly.
// fullDocument puts such records together into one complete order and returns a new list on each
// call, so a caller can alter its copy freely.
inline DocumentRecord record(const char* type) { return DocumentRecord(*q6host::findLayout(type)); }
// For text with umlauts, which take two bytes in UTF-8 but one character in the UTF-16 result.
inline std::u16string u(const char* utf8) { return B_String::fromUtf8(utf8).str(); }

// An order of a joinery's customer with every record the capture reads.
inline std::vector<DocumentRecord> fullDocument() {
  // Several values are deliberately awkward: numbers padded with blanks on either side, a
  // ten-character ltdatum1 with letters after the date, and weeks out of order (14, 16, 15, 18).
  // Tidying them would remove those cases from whatever uses this document.
  return {
      record("adresse1")
          .set("kenn(1)", "K10042")
          .set("kenn(2)", "MUELLER")
          .set("zeile(1)", "Firma")
          .set("zeile(2)", "Schreinerei Müller & Söhne Fensterbau GmbH")
          .set("zeile(3)", "Müller, Hans-Peter Fensterbau und Innenausbau")
          .set("zeile(4)", "Industriestraße 12 Hinterhaus links")
          .set("zeile(5)", "79100 Freiburg im Breisgau Baden-Württemberg")
          .set("feld20", "0761-4711-0815-99")
          .set("feld50(1)", "h.mueller@schreinerei-mueller.example")
          .set("feld50(2)", "Baustelle Wiehre Neubau Haus 3")
          .set("code3", "DE ")
          .set("zahl(1)", "   14    ")
          .set("zahl(2)", "  2")
          .set("zahl(3)", " 123456  ")
          .set("code4", "STAM")
          .set("code10", "KUNDE-A   ")
          .set("kz(3)", "X"),
      record("adresse2").set("zeile(3)", "Lieferadresse Baustelle Wiehre, Tor 2 bei der Kirche"),
      record("bearbeiter")
          .set("datum", "05.03.2024")
          .set("name", "Erika Mustermann")
          .set("mawistatus", " ")
          .set("mawiallgstatus", " "),
      record("vertreterliste")
          .set("vertreter(1)", "V-NORD")
          .set("vertreter(2)", "V-SUED")
          .set("vertreter(3)", "V-WEST")
          .set("vertreter(4)", "V-OST"),
      record("termine")
          .set("ltwoche1", "202414")
          .set("ltdatum1", "20240405XY")
          .set("ltwoche2", "202416")
          .set("ltdatum2", "20240419")
          .set("ltwoche3", "202415")
          .set("ltdatum3", "20240412")
          .set("ltwoche4", "202418")
          .set("ltdatum4", "20240503"),
      record("grunddatenallgemein").set("feld7", "ALLG-07"),
      record("grunddatenholz").set("feld8", "KIEFER88"),
      record("abschlagbildschirm").set("endwert2", 200.0).set("summenwert2", 150.0).set("endzahl", 7.0),
      record("fibu").set("konto(1)", "8400").set("konto(2)", "1200"),
  };
}

}  // namespace capture_test
