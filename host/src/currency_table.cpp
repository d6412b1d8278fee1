// The host's currency table, kept in the installation.
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/currency.h>

#include "currency_fields.h"
#include "host_state.h"

namespace {
constexpr int widths() {
  int n = 0;
  for (const auto& f : q6host::detail::kCurrencyFields) n += f.width;
  return n;
}
static_assert(2 * widths() == sizeof(waehrungtype));
constexpr short kNotFound = 4;
constexpr short kNoInstallation = 12;
}  // namespace

// Keys compare without surrounding blanks; the entry goes to element 1 (the
// table is dimensioned 1 to 1 when it does not hold it). An unknown key
// leaves the table as it was.
void P_hiwut_lesewaehrung(const B_String& key, B_Array<waehrungtype, B_ArrayChecked>& entry, short& status) {
  const auto* inst = q6host::detail::installation();
  if (!inst) {
    status = kNoInstallation;
    return;
  }
  const B_String wanted = key.trim();
  for (const auto& c : inst->currencies) {
    if (B_String(c.schluessel).trim() != wanted || wanted.len() == 0) continue;
    if (entry.dimensions() != 1 || entry.lBound() > 1 || entry.uBound() < 1) entry.redim(1, 1, 1);
    unsigned char* image = reinterpret_cast<unsigned char*>(&entry.gA(1, 1));
    int at = 0;
    for (const auto& f : q6host::detail::kCurrencyFields) {
      B_SetChars(image, at, f.width, B_String(c.*f.member));
      at += f.width;
    }
    status = 0;
    return;
  }
  status = kNotFound;
}
