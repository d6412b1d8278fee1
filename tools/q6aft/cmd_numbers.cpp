// format and round: the module's number helpers, for people checking figures.
#include "cli.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/exports/geometry.h>
#include <Q6Host/input_checks.h>

#include <cmath>
#include <iostream>

namespace q6cli {
namespace {

// Accepts text only when std::stod uses up every character: "12abc" stops after 2 of 5 and is
// refused. "nan" and "inf" do parse, so std::isfinite has to turn them away.
double parseNumber(const std::string& text) {
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    // Covers text without a number as well as std::out_of_range, as for 1e999. A count of 0
    // differs from the length of any non-empty text, so the check below refuses it.
    used = 0;
  }
  // Empty text needs its own test, because used and size are then both 0.
  if (used != text.size() || text.empty() || !std::isfinite(v))
    throw UserError("'" + q6host::printable(text) + "' is not a number (use a point for decimals, e.g. 1234.5)", 2);
  return v;
}

void runFormat(Session& s, const std::string& text) {
  double value = parseNumber(text);
  s.openIfPresent();  // the decimals come from the installation's settings
  B_String unit, out1, out2, out3;
  short decimals = 0;
  double zero = 0;
  runOperation([&] {
    P_aufvwbtr_allgstat(unit, decimals);
    // Needs unit and decimals from the call above, so the order matters. The value goes in twice,
    // once for the amount and once for the percentage; out2 only takes the text for zero.
    P_aufvwbtr_stringformat(value, out1, zero, out2, value, out3, unit, decimals);
  });
  if (s.opt.json) {
    printJson({{"value", value},
               {"decimals", decimals},
               {"unit", unit.utf8()},
               {"amount", out1.utf8()},
               {"percentage", out3.utf8()}});
    return;
  }
  std::cout << out1.trim().utf8() << "\n";
}

// The rounding works on the decimal text of |x| * 10^n, which keeps every
// digit below 10^15 only; the result is single precision.
constexpr int kDigits = 15;

// Narrows first and tests the narrowed value, since that is what the rounding gets: 1e39 becomes
// infinite and 1e-50 becomes 0, both refused. The digit limit is then tested on |f| * 10^places:
// 2.345 with 2 places gives 234.5 and passes, 1e14 with 2 places gives about 10^16 and does not.
float roundable(const std::string& text, double v, int places) {
  float f = static_cast<float>(v);
  if (std::isinf(f)) throw UserError("'" + text + "' is beyond single precision (at most about 3.4E+38)", 2);
  if (f == 0 && v != 0) throw UserError("'" + text + "' is below single precision (it would be 0)", 2);
  // Has to precede the power below, which relies on an exponent from 0 to 15.
  if (places < 0 || places > kDigits)
    throw UserError("decimal places must lie between 0 and " + std::to_string(kDigits), 2);
  // With a margin for the half added before the digits are cut.
  if (std::fabs(static_cast<double>(f)) * std::pow(10.0, places) + 1 >= std::pow(10.0, kDigits))
    throw UserError("'" + text + "' with " + std::to_string(places) + " decimal places needs more than " +
                        std::to_string(kDigits) + " digits, the most the rounding works with",
                    2);
  return f;
}

void runRound(Session& s, const std::string& text, const std::string& placesText) {
  // A whole number first ("" or "2.5" are no count of places); its range next.
  int places = 0;
  try {
    places = static_cast<int>(wholeNumber("decimal places", placesText, -999, 999));
  } catch (const UserError&) {
    throw UserError("decimal places '" + q6host::printable(placesText) + "' are no whole number: give 0 to " +
                        std::to_string(kDigits),
                    2);
  }
  float value = roundable(text, parseNumber(text), places);
  // Must follow roundable, which lets only 0 to 15 through, so the narrowing loses nothing.
  short n = static_cast<short>(places);
  B_String shown;
  runOperation([&] { shown = F_allg_zahlinanzeigestring(value, n); });
  if (s.opt.json) {
    printJson({{"value", value}, {"places", n}, {"text", shown.utf8()}});
    return;
  }
  std::cout << shown.utf8() << "\n";
}

}  // namespace

// The option targets are static because CLI11 keeps references to them and fills them while
// parsing, after this function has returned.
void addNumberCommands(CLI::App& app, Session& s) {
  static std::string fvalue, rvalue;
  static std::string places = "2";

  auto* f = app.add_subcommand("format", "Format an amount as the order management stores it");
  f->add_option("VALUE", fvalue, "The number")->required()->allow_extra_args(false);
  f->add_flag("--json", s.opt.json, "Output as JSON (value, decimals, unit, amount, percentage)");
  f->footer(
      "The decimals come from the installation's general settings (2 when there is none).\n\n"
      "Example:\n  q6aft format 1234.567\n  q6aft format -- -12.5");
  f->callback([&s] { runFormat(s, fvalue); });

  auto* r = app.add_subcommand("round", "Round a number for display");
  r->add_option("VALUE", rvalue, "The number")->required();
  r->add_option("N", places, "Decimal places, 0 to 15")->required();
  r->add_flag("--json", s.opt.json, "Output as JSON");
  r->footer(
      "The number is taken in single precision; |VALUE| * 10^N must stay below 10^15.\n\n"
      "Example:\n  q6aft round 2.345 2      # prints 2.35");
  r->callback([&s] { runRound(s, rvalue, places); });
}

}  // namespace q6cli
