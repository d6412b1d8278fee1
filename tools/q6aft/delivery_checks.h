// What the delivery-date file may hold and what a user may add to it: real
// calendar dates, a week that holds the date, and no more records than the
// booking run can count.
#pragma once

#include <Q6Aft/records/delivery.h>

#include <cstddef>
#include <string>

namespace q6cli {

// The booking run counts the waiting records in a signed 16-bit number:
// with more it books none of them.
constexpr size_t kMaxWaitingDeliveryDates = 32767;

// A UserError (exit 2) for a day the calendar does not have (31 February).
void checkDeliveryDate(int year, int month, int day);
// A warning when `week` (1 to 53) is not the ISO week of the date; "" when it is.
std::string weekWarning(int year, int month, int day, int week);
// A UserError when `waiting` records and `adding` more would pass the limit.
void checkRoomFor(size_t waiting, size_t adding);
// What a file of `waiting` records beyond the limit means, and the way out.
std::string overLimitText(size_t waiting);

// Removes the first waiting record of `order` from the delivery-date file,
// under the file's lock; false when none waits for it.
bool dropDeliveryRecord(const std::string& order, auftrlt* dropped = nullptr);

}  // namespace q6cli
