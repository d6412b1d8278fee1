// Error-line codes of the exported operations: group * 1,000,000 +
// module * 1,000 + 10 * procedure.
#pragma once

#include <cstdint>

namespace q6::code {

// Group 4, module 14, procedure 0: 4 * 1,000,000 + 14 * 1,000 + 0. Procedure numbers start at 0 in
// this module but at 1 in some others, so the first code of a module need not end in 000.
constexpr int32_t P_aufteabschlagssatz = 4014000;
constexpr int32_t P_aufteabschlagtextspeichern = 4014010;
constexpr int32_t P_auftebenutzerdatenlesen = 4014020;
constexpr int32_t P_auftebenutzerdatenschreiben = 4014030;
constexpr int32_t P_aufteuebersichtdatenlesen = 4014040;
constexpr int32_t P_aufteuebersichtdatenschreiben = 4014050;
constexpr int32_t P_auftezuschlaegeschreiben = 4014060;
// Write comes before read for this pair, and again for the planzeiten pair below, while the other
// pairs of this module have read first. A code therefore cannot be worked out from its neighbour;
// take it by name.
constexpr int32_t P_aufteletztewerteschreiben = 4014070;
constexpr int32_t P_aufteletztedatenlesen = 4014080;
constexpr int32_t P_auftedruckerlesen = 4014090;
constexpr int32_t P_auftekalkdatenlesen = 4014100;
constexpr int32_t P_auftekalkdatenschreiben = 4014110;
constexpr int32_t P_auftepreisermittlungdatenlesen = 4014120;
constexpr int32_t P_auftepreisermittlungdatenschreiben = 4014130;
// Procedure 14 gives 10 * 14 = 140, hence 4014140. A procedure number has to stay below 100,
// because 10 * 100 = 1,000 would run into the next module's range.
constexpr int32_t P_aufteplanzeitendatenschreiben = 4014140;
constexpr int32_t P_aufteplanzeitendatenlesen = 4014150;
constexpr int32_t P_auftehaekchenschreiben = 4015000;
constexpr int32_t P_auftebiupdate = 4019010;
constexpr int32_t P_auftestatusaltedatei = 4019020;
constexpr int32_t P_auftetrebiupdate = 4019030;
// The constant has the same name as the exported function, which is why callers write q6::code::
// in front. Inside the operation the bare name means the function, and a using-directive for this
// namespace would make it ambiguous.
constexpr int32_t P_aufteoeffnenmitlock = 4023000;
constexpr int32_t P_auftezuabschlagrechnen = 4027000;
constexpr int32_t P_aufteabs_kapaaenderungsstatussetzen = 4027010;
constexpr int32_t P_aufteabs_kapaausallgstat = 4027020;
constexpr int32_t P_aufteabs_kapauebertragung = 4027030;
constexpr int32_t P_aufteabs_kapaaenderungsstatuslesen = 4027040;
constexpr int32_t P_aufteabs_MawiAenderungsStatusSetzen = 4027050;
constexpr int32_t P_aufteabs_MawiAenderungsStatusLesen = 4027060;
constexpr int32_t P_aufteabs_MawiAenderungsStatusAllgSetzen = 4027070;
constexpr int32_t P_aufteabs_MawiAenderungsStatusAllgLesen = 4027080;
constexpr int32_t P_auftewae_waehrungsatzanlegen = 4033000;
constexpr int32_t P_auftewae_waehrungsatzholen = 4033010;
constexpr int32_t P_auftewae_waehrungsatzschreiben = 4033020;
// Module 120 needs three digits: 4 * 1,000,000 + 120 * 1,000 = 4120000. To take a code apart,
// divide by 1,000,000 for the group, then divide the remainder by 1,000 for the module.
constexpr int32_t P_auftrlt_auftraginzwischendatei = 4120000;
constexpr int32_t F_auftrlt_close = 4120010;
constexpr int32_t F_auftrlt_istdateivorhanden = 4120020;
constexpr int32_t F_auftrlt_istnichtoriginalgedruckt = 4120030;
constexpr int32_t F_auftrlt_kapaini = 4120040;
constexpr int32_t P_auftrlt_lieferterminauskapabuchen = 4120050;
constexpr int32_t P_auftrlt_liefertermininauftrag = 4120060;
constexpr int32_t P_auftrlt_liefertermininauftragsverwaltung = 4120070;
constexpr int32_t F_auftrlt_open = 4120080;
constexpr int32_t P_auftrlt_zwischendateiinoriginaldatei = 4120090;
constexpr int32_t F_auftrlt_InitLieferTerminSatz = 4120100;
constexpr int32_t P_auftrlt_versioninzwischendatei = 4120110;
constexpr int32_t F_auftrlt_zwischendateiopen = 4120120;
// Group 6 spreads the geometry operations over modules 190, 191, 203 and 212, which do not match
// the sections of the geometry header.
constexpr int32_t P_quam_berechnung = 6190010;
constexpr int32_t P_quam_bogenteilung = 6190020;
constexpr int32_t P_quam_dreieckberechnung = 6190030;
constexpr int32_t P_quam_kreissegment = 6190040;
constexpr int32_t F_quam_punktimdreieck = 6190050;
constexpr int32_t F_quam_punktinbogensekante = 6190060;
constexpr int32_t F_abstandanachb = 6191010;
constexpr int32_t P_allg_winkelhalbierende = 6191020;
constexpr int32_t F_kurzpunkt = 6191030;
constexpr int32_t P_linieziehen = 6191040;
constexpr int32_t F_punktinstrecke = 6191050;
// Procedure 7 follows procedure 5 here; the numbers have gaps, so adding an entry by counting
// lines would give a wrong code.
constexpr int32_t F_umwandeln = 6191070;
constexpr int32_t F_vollezeilenproseite = 6191080;
constexpr int32_t F_allg_zahlinanzeigestring = 6191090;
constexpr int32_t P_allg_mittelpunkt = 6203010;
constexpr int32_t P_kreisaus3punkten = 6203020;
constexpr int32_t P_lot = 6203030;
constexpr int32_t P_lotbogen = 6203040;
constexpr int32_t F_schnittkreiskreis = 6203050;
constexpr int32_t F_schnittkreislinie = 6203060;
constexpr int32_t F_schnittlinielinie = 6203070;
constexpr int32_t F_vonrechtsoderlinks = 6203080;
constexpr int32_t F_maximum = 6212010;
constexpr int32_t F_minimum = 6212020;
constexpr int32_t F_punktinbogen = 6212030;
constexpr int32_t F_richtungumgekehrt = 6212040;
constexpr int32_t F_allg_runden = 6212050;
constexpr int32_t F_allg_winkel = 6212060;
constexpr int32_t F_richtung = 6212060;
// The group has two digits from here on: 12005000 is group 12, module 5, procedure 0. The largest
// code in this list is far below the int32_t limit of 2,147,483,647.
constexpr int32_t P_auftdateiclose = 12005000;
constexpr int32_t P_auftdateicreate = 12005010;
constexpr int32_t P_auftdateimahnung = 12005020;
constexpr int32_t P_auftdateiopen = 12005030;
constexpr int32_t P_auftdateitextclose = 12005040;
constexpr int32_t P_auftdateitextcreate = 12005050;
constexpr int32_t P_auftdateitextopen = 12005060;
constexpr int32_t P_auftdateizugriff = 12005080;
constexpr int32_t P_auftteilrechnungerfassen = 12005090;
constexpr int32_t P_auftteilrechnungloeschen = 12005100;
constexpr int32_t P_deutschaltlesen = 12005110;
// Module 6 of group 12 begins; its procedures run on without a gap from 0 here to 10 at the end of
// the list.
constexpr int32_t P_auftdateierfassen = 12006000;
constexpr int32_t P_auftdateiuebernehmen = 12006010;
constexpr int32_t P_auftdateivorbelegen = 12006020;
constexpr int32_t P_auftinitialisieren = 12006030;
constexpr int32_t P_auftloeschen = 12006040;
constexpr int32_t P_aufvwbtr_allgstat = 12006050;
constexpr int32_t P_aufvwbtr_stringformat = 12006060;
constexpr int32_t P_weiterabfrage = 12006070;
constexpr int32_t P_aufvwbtr_adresseleer = 12006080;
// Internal procedures of the capture.
constexpr int32_t erfassen_zaehler1 = 12006090;
// 12 * 1,000,000 + 6 * 1,000 + 10 * 10 = 12006100. The internal procedures share the numbering of
// the exported ones, so a new export in this module has to start after this code.
constexpr int32_t erfassen_zaehler2 = 12006100;

}  // namespace q6::code
