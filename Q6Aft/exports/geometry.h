// Geometry and area entry points: plane primitives, arcs and angles, the area
// of shaped elements, number display and line drawing. Coordinates are single
// precision; every parameter is a reference.
#pragma once

#include <Pevra/Pevra.h>
#include <Q6Aft/records/geometry.h>

extern "C" {

// Plane primitives.
float F_abstandanachb(float& x1, float& y1, float& x2, float& y2);
// A non-const reference binds to a float variable, not to a literal, so F_minimum(a, 0.0f) does
// not compile; a constant has to be put into a variable first.
float F_minimum(float& a, float& b);
float F_maximum(float& a, float& b);
short F_richtung(float& x1, float& y1, float& x2, float& y2);
short F_kurzpunkt(float& xa, float& ya, float& xb, float& yb, float& xr, float& yr, float& xo, float& yo);
short F_punktinstrecke(float& x1, float& y1, float& x2, float& y2, float& xp, float& yp);
short F_schnittlinielinie(float& x1, float& y1, float& x2, float& y2, float& x3, float& y3, float& x4, float& y4,
                          float& xs, float& ys);
// Unmangled names carry no parameter types, so a changed parameter list still links against a host
// built with the old one and the arguments are then misread. Rebuild both sides together when a
// signature here changes.
short F_schnittkreislinie(float& x1, float& y1, float& x2, float& y2, float& xm, float& ym, float& r, float& xs1,
                          float& ys1, float& xs2, float& ys2, float& k);
short F_schnittkreiskreis(float& x1, float& y1, float& r1, float& x2, float& y2, float& r2, float& xs1, float& ys1,
                          float& xs2, float& ys2, float& k);
void P_lot(float& x1, float& y1, float& x2, float& y2, float& xp, float& yp, float& xf, float& yf);
// The eight shared-type arguments after these first ones give the compiler no way to notice two
// swapped points or a swapped x and y.
short F_vonrechtsoderlinks(B_String& seite, short& vorgabe, float& x1, float& y1, float& x2, float& y2, float& xp,
                           float& yp);
void P_allg_mittelpunkt(float& x1, float& y1, float& x2, float& y2, float& xr, float& yr, float& r, float& xm,
                        float& ym);
void P_kreisaus3punkten(float& x1, float& y1, float& x2, float& y2, float& x3, float& y3, float& xm, float& ym,
                        float& r);

// Arcs and angles.
float F_allg_runden(float& x, short& n);
float F_allg_winkel(B_String& modus, float& x1, float& y1, float& x2, float& y2, float& x3, float& y3, float& pi);
short F_punktinbogen(B_String& bogenmodus, B_String& richtung, float& xm, float& ym, float& xa, float& ya, float& xe,
                     float& ye, float& xp, float& yp);
void P_lotbogen(B_String& versatz, float& x1, float& y1, float& x2, float& y2, float& xm, float& ym, float& r,
                float& d, float& xp, float& yp, float& xf, float& yf);
short F_richtungumgekehrt(echtkoord& a, echtkoord& b);
// halbierende stands first here, while P_lot and P_lotbogen put xf and yf last. All three
// arguments are echtkoord, so a wrong order still compiles.
void P_allg_winkelhalbierende(echtkoord& halbierende, echtkoord& a, echtkoord& b);

// Area of shaped elements.
void P_quam_berechnung(short& n, B_Array<berechnungbildgrenzen, B_ArrayChecked>& elemente, float& flaeche);
void P_quam_bogenteilung(short& i, short& n, B_Array<berechnungbildgrenzen, B_ArrayChecked>& elemente,
                         B_Array<short, B_ArrayChecked>& nachfolger);
void P_quam_dreieckberechnung(eckpunkt& a, eckpunkt& b, eckpunkt& c, float& flaeche);
void P_quam_kreissegment(berechnungbildgrenzen& element, float& flaeche);
// Takes three short values plus the ecken table, whereas P_quam_dreieckberechnung takes three
// eckpunkt records directly.
short F_quam_punktimdreieck(short& a, short& b, short& c, B_Array<eckpunkt, B_ArrayChecked>& ecken);
short F_quam_punktinbogensekante(short& n, short& index, B_Array<berechnungbildgrenzen, B_ArrayChecked>& elemente);

// Number display and drawing. The host calls these two from C++ and takes the
// runtime string they return.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
// Returning a class by value under C linkage works only between C++ modules that agree on the
// layout of B_String and on the calling convention. Clang warns about this, and the push and pop
// limit the silence to these two declarations.
B_String F_allg_zahlinanzeigestring(float& x, short& n);
B_String F_umwandeln(B_String& text, short& zahl);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
short F_vollezeilenproseite(short& a, short& b, short& zeilen, short& proseite);
// The coordinates are short here, so float variables from the plane primitives cannot be passed
// without converting them into short variables first.
void P_linieziehen(short& stil, short& x1, short& y1, short& x2, short& y2, B_String& anfang, B_String& ende,
                   short& stift);
}
