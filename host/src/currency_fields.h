// The fields of a currency-table entry: the name in host.json, the member of
// Currency and the width in the `waehrungtype` record.
#pragma once

#include <Q6Host/installation.h>

#include <array>

namespace q6host::detail {

struct CurrencyField {
  const char* name;
  std::u16string Currency::*member;
  int width;
};

inline constexpr std::array<CurrencyField, 9> kCurrencyFields{{
    {"schluessel", &Currency::schluessel, 6},
    {"schluessel2", &Currency::schluessel2, 6},
    {"text30", &Currency::text30, 30},
    {"text15", &Currency::text15, 15},
    {"nachkommastellen", &Currency::nachkommastellen, 1},
    {"merkmal", &Currency::merkmal, 5},
    {"zeichen1", &Currency::zeichen1, 1},
    {"zeichen2", &Currency::zeichen2, 2},
    {"text34", &Currency::text34, 34},
}};

}  // namespace q6host::detail
