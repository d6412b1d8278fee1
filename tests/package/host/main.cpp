// Calls the module the way a host application does: one header, one context.
#include <Q6Aft/Q6Aft32U.h>

#include <cstdio>

int main() {
  Q_Global context;
  Q_Global::SetActive(&context);
  context.GetFehlerZeileL() = 4711;

  short count = 17;
  B_String text(u"Stück");
  P_auftedon_kontrollederstueckzahl(count);
  P_auftedon_buchungderstueckzahl(text, count);

  B_Array<B_String, B_ArrayChecked> lines;
  lines.redim(1, 1, 2);
  lines.gA(1, 2) = text;

  B_Array<abschlagbildschirm, B_ArrayChecked> discount;  // a record type, complete
  discount.redim(1, 1, 1);

  bool ok = count == 17 && context.GetFehlerZeileL() == 4711 && lines.gA(1, 2).IsEqualB(B_String(u"Stück"));
  std::puts(ok ? "outside host: ok" : "outside host: FAILED");
  return ok ? 0 : 1;
}
