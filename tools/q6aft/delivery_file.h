// The installation's delivery-date file "AUF\AUFTRLT.DAT", read and
// appended to through the runtime, so that a booking run's lock is honoured.
#pragma once

#include <Q6Aft/records/delivery.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace q6cli {

struct DeliveryFile {
  bool exists = false;
  int32_t version = 0;
  std::vector<auftrlt> records;
  long trailingBytes = 0;  // after the last whole record; ignored by a run
};

std::filesystem::path deliveryFilePath();
// Reads the whole file; a UserError when a booking run holds it.
DeliveryFile readDeliveryFile();
// The same, or nothing when a booking run holds the file.
std::optional<DeliveryFile> readDeliveryFileIfFree();
// The same, waiting up to kAddWait while a run holds the file.
std::optional<DeliveryFile> readDeliveryFileWaiting();
// How long an add waits for the file while a booking run or another add
// holds it, before it gives up with a UserError.
inline constexpr std::chrono::seconds kAddWait{10};
// Appends the records under the file's exclusive lock, creating the file
// with `version` as its header when it is new or empty.
void appendDeliveryRecords(const std::vector<auftrlt>& records, int32_t version = 1);

// A record from what a user types; a UserError names a bad value.
auftrlt deliveryRecord(const std::string& order, const std::string& year, const std::string& monthday,
                       const std::string& week, long flags);
// The order number as text: trailing blanks dropped, NUL and other control
// characters shown as "?".
std::string orderText(const auftrlt& r);
nlohmann::ordered_json toJson(const auftrlt& r);

}  // namespace q6cli
