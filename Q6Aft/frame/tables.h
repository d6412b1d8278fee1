// The module's seventeen one-record tables. They exist from load to unload;
// each operation that uses one dimensions it (bounds 1 to 1), which leaves
// its record with every byte 0.
#pragma once

#include <Pevra/Pevra.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/order_management.h>


namespace q6::tab {

template <class T>
using Tabelle = B_Array<T, B_ArrayChecked>;

// 1 to 6: the order-management record being built for each kind, carried
// from prefill through capture and adoption.
extern Tabelle<auftverw01> satz01;
extern Tabelle<auftverw02> satz02;
extern Tabelle<auftverw03> satz03;
extern Tabelle<auftverw04> satz04;
extern Tabelle<auftverw05> satz05;
extern Tabelle<auftverw06> satz06;
// 7 to 12: the record of each file, dimensioned when the file is opened and
// by the partial-invoice and dunning operations.
extern Tabelle<auftverw01> datei01;
extern Tabelle<auftverw02> datei02;
extern Tabelle<auftverw03> datei03;
extern Tabelle<auftverw04> datei04;
extern Tabelle<auftverw05> datei05;
extern Tabelle<auftverw06> datei06;
// 13 to 16: document records of the partial invoice.
extern Tabelle<bearbeiter> belegbearbeiter;
extern Tabelle<adresse1> belegadresse1;
extern Tabelle<adresse2> belegadresse2;
extern Tabelle<fibu> belegfibu;
// 17: the message texts of the open operation.
extern Tabelle<auftopentexte> opentexte;

}  // namespace q6::tab
