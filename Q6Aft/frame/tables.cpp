// Created empty when the library is loaded, released when it is unloaded.
#include <Q6Aft/frame/tables.h>

namespace q6::tab {

Tabelle<auftverw01> satz01;
Tabelle<auftverw02> satz02;
Tabelle<auftverw03> satz03;
Tabelle<auftverw04> satz04;
Tabelle<auftverw05> satz05;
Tabelle<auftverw06> satz06;
Tabelle<auftverw01> datei01;
Tabelle<auftverw02> datei02;
Tabelle<auftverw03> datei03;
Tabelle<auftverw04> datei04;
Tabelle<auftverw05> datei05;
Tabelle<auftverw06> datei06;
Tabelle<bearbeiter> belegbearbeiter;
Tabelle<adresse1> belegadresse1;
Tabelle<adresse2> belegadresse2;
Tabelle<fibu> belegfibu;
Tabelle<auftopentexte> opentexte;

}  // namespace q6::tab
