// The surcharge master file "ZufKKalk.Dat" in area path 3: a record-manager
// file of 102-byte records, key 0 the 3-character surcharge key ("M1 ",
// "H5 ", "K07"). `q6aft init` writes one with sample rates; `rmutil save`
// and `rmutil load` carry it to and from a text form.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace q6host {

struct Installation;

struct Surcharge {
  std::string key;   // 1 to 3 characters
  std::string text;  // UTF-8, at most 25 characters
  float rate1 = 0;
  float rate2 = 0;  // read for group K only
};

// The sample rates of a new installation: every fixed surcharge (M1-M8,
// H1-H5, S1-S6, E1-E5) and the free ones K01 to K03.
std::vector<Surcharge> defaultSurcharges();

// Creates (replacing) the file with these records; throws
// std::runtime_error naming the record-manager status or a bad entry.
// Written where `installation` keeps its record-manager files (its folders or
// its server); without one, where the active installation keeps them.
void writeSurchargeFile(const std::filesystem::path& file, const std::vector<Surcharge>& rates,
                        const Installation* installation = nullptr);

// Where the module looks for the file: area path 3.
std::filesystem::path surchargeFilePath(const Installation& installation);

}  // namespace q6host
