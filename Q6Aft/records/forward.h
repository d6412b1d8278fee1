// Record types that the entry points take, named before their layouts are
// known. Each is defined as a struct of the same name in its own header here.
#pragma once

struct adresse1;             // first address of a document
struct auftvtxt;             // order text file record
struct posmwst0;             // VAT summary line
struct abschlagbildschirm;   // discount record of a document
struct waehrungimbeleg;      // currency record of a document
struct auftrltversion;       // delivery-date file header
struct auftrlt;              // delivery-date file record
struct termine;              // delivery-date record of a document
struct echtkoord;            // point of the arc and angle functions
struct eckpunkt;             // corner of the area calculation
struct berechnungbildgrenzen;  // element of a shaped outline

// Records of host services that later families call.
struct waehrungtype;         // one entry of the host's currency table
struct uebcallkapaaufruf;    // a request to the capacity planning
