// The module's 99 entry points, unmangled. Every parameter is a reference;
// records travel as element 1 (element 0 where noted) of a one-element table.
// The linker version script Q6Aft32U.map lists the same names and exports
// nothing else.
#pragma once

#include <Pevra/Pevra.h>
#include <Q6Aft/records/forward.h>

extern "C" {

// Order-management files and access.
void P_auftdateiopen(B_String& dateiname, B_String& posblock, short& offen, short& status, B_String& dateinr);
void P_auftdateicreate(B_String& dateiname, short& status, B_String& dateinr, short& satzlaenge);
void P_auftdateiclose(B_String& dateiname, B_String& posblock, short& offen, short& status);
void P_auftdateizugriff(short& operation, short& schluesselnr, B_String& schluessel, short& datenlaenge,
                        short& adresselo, short& adressehi, B_String& posblock, short& offen, short& status);

// Order capture, adoption, prefill, initialise and delete.
void P_auftdateierfassen(B_String& belegnr, B_String& art);
void P_aufvwbtr_adresseleer(B_Array<adresse1, B_ArrayChecked>& adresse);
void P_auftdateiuebernehmen(B_String& zielnr, B_String& quellnr, B_String& zielart, B_String& quellart,
                            short& markieren, B_String& statuscode);
void P_auftdateivorbelegen(B_String& art);
void P_auftinitialisieren(B_String& art);
void P_auftloeschen(B_String& belegnr, B_String& art, short& status);

// Partial invoices.
void P_auftteilrechnungerfassen(B_String& auftragnr, B_String& rechnungnr);
void P_auftteilrechnungloeschen(B_String& auftragnr, B_String& rechnungnr);

// Order text file.
void P_auftdateitextcreate(short& status);
void P_auftdateitextopen(B_Array<auftvtxt, B_ArrayChecked>& satz, short& status, B_String& posblock, short& offen);
void P_auftdateitextclose(B_Array<auftvtxt, B_ArrayChecked>& satz, short& status, B_String& posblock, short& offen);

// Dunning.
void P_auftdateimahnung(B_String& posblock, short& offen, short& status, B_String& rechnungnr,
                        B_String& mahnzeichen2, B_String& mahnzeichen1, B_String& mahntext8, B_String& mahntext15);

// Lock query, utilities, collating sequence.
void P_weiterabfrage(short& weiter, B_String& belegnr);
void P_aufvwbtr_allgstat(B_String& format, short& nachkomma);
void P_aufvwbtr_stringformat(double& wert1, B_String& text1, double& wert2, B_String& text2, double& wert3,
                             B_String& text3, B_String& format, short& nachkomma);
void P_deutschaltlesen(B_String& inhalt);

// Discounts, surcharges and down payments.
void P_auftezuabschlagrechnen(B_String& kennung1, B_String& kennung2, B_String& belegart, short& modus,
                              short& anzahl, B_Array<posmwst0, B_ArrayChecked>& mwst,
                              B_Array<abschlagbildschirm, B_ArrayChecked>& abschlag,
                              B_Array<posmwst0, B_ArrayChecked>& mwst2,
                              B_Array<abschlagbildschirm, B_ArrayChecked>& abschlag2,
                              B_Array<waehrungimbeleg, B_ArrayChecked>& waehrung);

// Discount record, user data, surcharges into the calculation.
void P_aufteabschlagssatz(short& frei);
void P_aufteabschlagtextspeichern(B_Array<B_String, B_ArrayChecked>& texte);
void P_auftebenutzerdatenlesen(B_String& art, short& zaehler);
void P_auftebenutzerdatenschreiben(B_String& art);
void P_auftezuschlaegeschreiben(short& frei);

// Per-user setting tables.
void P_auftedruckerlesen(B_Array<B_String, B_ArrayChecked>& tabelle);
void P_auftekalkdatenlesen(B_Array<B_String, B_ArrayChecked>& tabelle);
void P_auftekalkdatenschreiben(B_Array<B_String, B_ArrayChecked>& tabelle);
void P_aufteplanzeitendatenlesen(B_Array<B_String, B_ArrayChecked>& tabelle);
void P_aufteplanzeitendatenschreiben(B_Array<B_String, B_ArrayChecked>& tabelle);
void P_auftepreisermittlungdatenlesen(B_Array<B_String, B_ArrayChecked>& tabelle);
void P_auftepreisermittlungdatenschreiben(B_Array<B_String, B_ArrayChecked>& tabelle);
void P_aufteletztedatenlesen(B_Array<B_String, B_ArrayChecked>& tabelle, B_String& schluessel, short& wert);
void P_aufteletztewerteschreiben(B_Array<B_String, B_ArrayChecked>& tabelle, B_String& schluessel, short& wert);
void P_aufteuebersichtdatenlesen(B_Array<B_String, B_ArrayChecked>& tabelle, B_String& schluessel, short& auswahl);
void P_aufteuebersichtdatenschreiben(B_Array<B_String, B_ArrayChecked>& tabelle, B_String& schluessel,
                                     short& auswahl);

// Material-management change status.
void P_aufteabs_MawiAenderungsStatusSetzen(short& wert);
void P_aufteabs_MawiAenderungsStatusLesen(B_String& status);
void P_aufteabs_MawiAenderungsStatusAllgSetzen(short& wert);
void P_aufteabs_MawiAenderungsStatusAllgLesen(B_String& status);

// BI update and status of the old file.
void P_auftebiupdate(short& zaehler, short& wert2, short& wert1, short& wert5, short& wert6, short& wert3,
                     short& wert4);
void P_auftetrebiupdate(short& zaehler);
void P_auftestatusaltedatei(short& ergebnis, B_String& frei, B_String& belegart, short& variante);

// Check marks and opening with a lock.
void P_auftehaekchenschreiben(short& richtung, short& maske);
void P_aufteoeffnenmitlock(B_String& dateiname, short& status, short& modus,
                           B_Array<B_String, B_ArrayChecked>& meldungen, short& ergebnis);

// Delivery-date file (header and records in element 0).
short F_auftrlt_open(short& dateinr, B_String& dateiname);
short F_auftrlt_close(short& dateinr, short& zwischennr);
short F_auftrlt_istdateivorhanden(B_String& dateiname);
short F_auftrlt_zwischendateiopen(short& dateinr);
void P_auftrlt_versioninzwischendatei(B_Array<auftrltversion, B_ArrayChecked>& kopf, short& dateinr);
void P_auftrlt_auftraginzwischendatei(B_Array<auftrlt, B_ArrayChecked>& satz, short& dateinr);
void P_auftrlt_zwischendateiinoriginaldatei(short& frei);

// Delivery dates into the order and the order management.
short F_auftrlt_InitLieferTerminSatz(B_Array<termine, B_ArrayChecked>& satz);
void P_auftrlt_liefertermininauftrag(B_Array<auftrlt, B_ArrayChecked>& satz, short& status);
void P_auftrlt_liefertermininauftragsverwaltung(B_Array<auftrlt, B_ArrayChecked>& satz, short& status);

// Capacity booking run.
void P_auftrlt_lieferterminauskapabuchen(short& frei);
short F_auftrlt_kapaini(short& frei);
short F_auftrlt_istnichtoriginalgedruckt(B_Array<auftrlt, B_ArrayChecked>& satz);

// Capacity change status and capacity transfer.
void P_aufteabs_kapaaenderungsstatuslesen(B_String& status);
void P_aufteabs_kapaaenderungsstatussetzen(B_String& status);
void P_aufteabs_kapaausallgstat(short& wert);
void P_aufteabs_kapauebertragung(B_String& auftragnr, B_String& belegart, B_String& aufrufart);

// Document currency.
void P_auftewae_waehrungsatzanlegen(B_Array<waehrungimbeleg, B_ArrayChecked>& satz, short& status);
void P_auftewae_waehrungsatzholen(B_Array<waehrungimbeleg, B_ArrayChecked>& satz, short& status, short& keinstandard);
void P_auftewae_waehrungsatzschreiben(B_Array<waehrungimbeleg, B_ArrayChecked>& satz, short& status);

// Entry points the host still calls but which have nothing left to do.
void P_auftedon_buchungbeidienstpg(B_String&);
void P_auftedon_buchungderstueckzahl(B_String&, short&);
void P_auftedon_kontrollederstueckzahl(short&);
void P_auftedon_sollundiststueckzahlanzeigen(B_String&);
}

// Geometry and area calculation.
#include <Q6Aft/exports/geometry.h>
