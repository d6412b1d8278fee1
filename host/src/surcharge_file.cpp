/*
 * Builds a default list of surcharges and writes such a list into a record-manager file, one
 * fixed-layout zuschlagstamm record per entry. writeSurchargeFile creates the file, opens it, then
 * checks and writes the entries in list order and closes the position block. Because entries are
 * checked as they come, a rejected one ends the run after the earlier ones have been written.
 */
#include <Q6Aft/records/calculation.h>
#include <Q6Host/installation.h>
#include <Q6Host/surcharges.h>
#include <recman/engine.h>

#include "host_state.h"
#include "whole_file.h"

#include <stdexcept>

namespace q6host {

std::vector<Surcharge> defaultSurcharges() {
  std::vector<Surcharge> out;
  const char* material[8] = {"Holz",  "Glas",     "Beschläge", "Dichtungen",
                             "Farbe", "Sprossen", "Rollläden", "Sonstiges"};
  // Keys count from 1 and the array from 0, hence i - 1. The rate grows with the number: M1 gets
  // 2.5, M8 gets 20.
  for (int i = 1; i <= 8; ++i)
    out.push_back({"M" + std::to_string(i), material[i - 1], 2.5f * static_cast<float>(i), 0});
  for (int i = 1; i <= 5; ++i)
    out.push_back({"H" + std::to_string(i), "Lohnzuschlag Stufe " + std::to_string(i),
                   10.0f + static_cast<float>(i), 0});
  for (int i = 1; i <= 6; ++i)
    out.push_back(
        {"S" + std::to_string(i), "Sonderzuschlag " + std::to_string(i), 1.5f * static_cast<float>(i), 0});
  for (int i = 1; i <= 5; ++i)
    out.push_back(
        {"E" + std::to_string(i), "Einbauzuschlag " + std::to_string(i), 4.0f * static_cast<float>(i), 0});
  out.push_back({"K01", "Transport", 45.0f, 0.5f});
  out.push_back({"K02", "Montage Sonntag", 25.0f, 12.5f});
  out.push_back({"K03", "Kleinmengenzuschlag", 30.0f, 0});
  return out;
}

void writeSurchargeFile(const std::filesystem::path& file, const std::vector<Surcharge>& rates,
                        const Installation* installation) {
  recman::FileSpec spec = detail::oneKeySpec(sizeof(zuschlagstamm), 3);
  recman::Engine engine{installation ? detail::recordManagerOptions(*installation) : detail::recordManagerOptions()};
  auto fail = [&](const std::string& what, recman::Status st) {
    throw std::runtime_error(recordManagerFailure(what, file, st));
  };
  // A nonzero status means failure. fail always throws, so the code below runs only after success.
  if (recman::Status st = engine.create(file.string(), spec, true)) fail("cannot create", st);
  recman::PositionBlock block;
  if (recman::Status st = engine.open(block, file.string())) fail("cannot open", st);
  for (const auto& r : rates) {
    B_String k = B_String::fromUtf8(r.key), text = B_String::fromUtf8(r.text);
    // Lengths are taken after the conversion, in 16-bit units: "Beschläge" counts 9, although its
    // UTF-8 form has 10 bytes.
    if (k.len() == 0 || k.len() > 3 || text.len() > 25) {
      // The block is closed by hand before each throw inside the loop, since the close at the end
      // is then skipped.
      engine.close(block);
      throw std::invalid_argument("surcharge " + r.key + ": a key has 1 to 3 characters, a text at most 25");
    }
    zuschlagstamm satz{};
    satz.zuschlagschluessel = k;
    satz.zuschlagtext = text;
    satz.zuschlagwert1 = r.rate1;
    satz.zuschlagwert2 = r.rate2;
    satz.fueller1 = u"";
    uint16_t length = sizeof satz;
    std::u16string none;
    if (recman::Status st = engine.call(2, block, &satz, length, none, 0)) {
      engine.close(block);
      fail("surcharge " + r.key + " not written into", st);
    }
  }
  engine.close(block);
}

std::filesystem::path surchargeFilePath(const Installation& installation) {
  return installation.areas[2] / "ZufKKalk.Dat";
}

}  // namespace q6host
