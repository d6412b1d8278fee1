// The German collating sequence that order-management files are created with.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

namespace {

// Gives the file number back also when a read fails half-way.
struct Schliessen {
  short nummer;
  ~Schliessen() { B_close(nummer); }
};

}  // namespace

extern "C" void P_deutschaltlesen(B_String& inhalt) {
  q6::Frame frame(q6::code::P_deutschaltlesen, 300);
  inhalt = B_String();
  short nummer = B_freefile();
  B_open(B_String(u"R"), nummer, Q_Global::GetActive()->GetBereichS().gA(1, 3) + B_String(u"DEUTSCH.ALT"), 1,
         true);
  Schliessen schliessen{nummer};
  // The file is read byte by byte, one character per byte.
  short laenge = static_cast<short>(B_lof(nummer));
  B_String zeichen(u' ', 1);
  for (int i = 1; i <= laenge; ++i) {
    B_getk(nummer, i, zeichen);
    inhalt += zeichen;
  }
}
