// The exported building blocks of the area calculation and the calculation
// itself: each brackets the engine's arithmetic with its frame.
#include <Q6Aft/exports/geometry.h>
#include <Q6Aft/frame/frame.h>

#include <cmath>

#include "engine/area.h"
#include "engine/plane.h"

using namespace q6::geo;

extern "C" {

void P_quam_bogenteilung(short& i, short& n, B_Array<berechnungbildgrenzen, B_ArrayChecked>& elemente,
                         B_Array<short, B_ArrayChecked>& nachfolger) {
  q6::Frame frame(q6::code::P_quam_bogenteilung);
  if (n == 32767) B_raise(6);  // a 16-bit count cannot go further
  n = static_cast<short>(n + 1);
  elemente.redimPreserve(1, 1, n);
  nachfolger.redimPreserve(1, 1, n);
  splitArc(elemente.gA(1, i), elemente.gA(1, n));
  nachfolger.gA(1, n) = nachfolger.gA(1, i);
  nachfolger.gA(1, i) = n;
}

void P_quam_dreieckberechnung(eckpunkt& a, eckpunkt& b, eckpunkt& c, float& flaeche) {
  q6::Frame frame(q6::code::P_quam_dreieckberechnung);
  flaeche = triangleArea(a.x, a.y, b.x, b.y, c.x, c.y);
}

void P_quam_kreissegment(berechnungbildgrenzen& element, float& flaeche) {
  q6::Frame frame(q6::code::P_quam_kreissegment);
  flaeche = 0;
  flaeche = segmentArea(element);
}

short F_quam_punktimdreieck(short& a, short& b, short& c, B_Array<eckpunkt, B_ArrayChecked>& ecken) {
  q6::Frame frame(q6::code::F_quam_punktimdreieck);
  const eckpunkt &A = ecken.gA(1, a), &B = ecken.gA(1, b), &C = ecken.gA(1, c);
  float ax = A.x, ay = A.y, bx = B.x, by = B.y, cx = C.x, cy = C.y;
  size_t steps = ecken.count();  // a ring that never comes back to a ends here
  for (long v = ecken.gA(1, c).naechster; v != a && steps-- > 0; v = ecken.gA(1, v).naechster) {
    const eckpunkt& V = ecken.gA(1, v);
    if (cornerCountsInside(ax, ay, bx, by, cx, cy, V.x, V.y)) return -1;
  }
  return 0;
}

short F_quam_punktinbogensekante(short& n, short& index, B_Array<berechnungbildgrenzen, B_ArrayChecked>& elemente) {
  q6::Frame frame(q6::code::F_quam_punktinbogensekante);
  const berechnungbildgrenzen arc = elemente.gA(1, index);
  for (long j = 1; j <= n; ++j) {
    if (j == index) continue;
    const berechnungbildgrenzen& e = elemente.gA(1, j);
    if (pointInArcSegment(arc, e.x1, e.y1) || pointInArcSegment(arc, e.x2, e.y2)) return -1;
  }
  return 0;
}

// Works on a copy of the caller's table and writes the rewritten elements
// back at the end.
void P_quam_berechnung(short& n, B_Array<berechnungbildgrenzen, B_ArrayChecked>& elemente, float& flaeche) {
  q6::Frame frame(q6::code::P_quam_berechnung);
  flaeche = 0;
  if (n <= 0) return;  // nothing to enclose
  const short given = n;
  std::vector<berechnungbildgrenzen> el(size_t(given) + 1);
  for (long i = 1; i <= given; ++i) el[size_t(i)] = elemente.gA(1, i);
  int64_t count = given;
  float area = 0;
  bool split = q6::geo::computeArea(el, count, area, 32767);
  // Splitting re-dimensions the table to the new count; without it the
  // positions behind the count keep what the steps left there.
  long last = split ? static_cast<long>(count) : given;
  if (split) elemente.redimPreserve(1, 1, last);
  for (long i = 1; i <= last; ++i) elemente.gA(1, i) = el[size_t(i)];
  n = static_cast<short>(count);
  flaeche = area;
}

}  // extern "C"
