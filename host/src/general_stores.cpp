// System data, general-settings records and VAT rates from the installation.
#include <Q6Aft/frame/host.h>
#include <Q6Aft/frame/host_settings.h>

#include "host_state.h"

namespace {
// Status when no installation is active: the store's file is not there.
constexpr short kNoInstallation = 12;
constexpr short kNotFound = 4;
}  // namespace

// Fills elements 0 to 5; a table that does not hold them is dimensioned 0 to 5.
void P_sd0_lesen(B_Array<B_String, B_ArrayChecked>& texts, short& status) {
  const auto* inst = q6host::detail::installation();
  if (!inst) {
    status = kNoInstallation;
    return;
  }
  if (texts.dimensions() != 1 || texts.lBound() > 0 || texts.uBound() < 5) texts.redim(1, 0, 5);
  for (long i = 0; i <= 5; ++i) texts.gA(1, i) = B_String(inst->systemData[static_cast<size_t>(i)]);
  status = 0;
}

void P_allgint0_satzausallgstatlesen0(B_String& record, short recordNumber, short, short& status) {
  const auto* inst = q6host::detail::installation();
  if (!inst) {
    status = kNoInstallation;
    return;
  }
  auto it = inst->generalSettings.find(recordNumber);
  if (it == inst->generalSettings.end()) {
    status = kNotFound;
    return;
  }
  record = B_String(it->second);
  status = 0;
}

// An unknown code gives rate "0" and an empty text.
void P_mwststeuersatz(const B_String& code, B_String& rate, B_String& text) {
  rate = B_String(u"0");
  text = B_String();
  const auto* inst = q6host::detail::installation();
  if (!inst) return;
  const B_String wanted = code.trim();
  for (const auto& v : inst->vat) {
    if (v.code == wanted.str()) {
      rate = B_String(v.rate);
      text = B_String(v.text);
      return;
    }
  }
}
