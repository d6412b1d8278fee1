/*
 * Checks what a user adds to the delivery-date file and removes single records from it. The date,
 * week and room checks only compute and report; dropDeliveryRecord changes the file. It takes the
 * lock, reads the records into memory, writes the remaining ones to a second file and swaps that
 * in, so a failure while writing leaves the old file as it was.
 */
#include "delivery_checks.h"
#include "cli.h"
#include "delivery_file.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>
#include <Q6Aft/exports/exports.h>
#include <Q6Host/input_checks.h>

#include <algorithm>
#include <cstring>

namespace q6cli {
namespace {

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// 4 becomes "04"; numbers from 10 on are left as they are.
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// The month must already be 1 to 12, because the message uses it as an index into the month names.
void checkDeliveryDate(int year, int month, int day) {
  if (!q6host::isCalendarDate(year, month, day))
    throw UserError("there is no " + std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(year) +
                        ": give a day the month has",
                    2);
}

std::string weekWarning(int year, int month, int day, int week) {
  q6host::IsoWeek w = q6host::isoWeekOf(year, month, day);
  // The year counts too, since an ISO week can belong to the next or the previous year: 30
  // December 2024 lies in week 1 of 2025, so year 2024 with week 1 gets a warning.
  if (w.week == week && w.year == year) return "";
  return "week " + std::to_string(year) + two(week) + " does not hold " + std::to_string(year) + two(month) +
         two(day) + ", which lies in week " + std::to_string(w.year) + two(w.week) + " (added as given)";
}

void checkRoomFor(size_t waiting, size_t adding) {
  // Reaching the limit exactly is allowed: 32760 waiting and 7 more pass, 8 more do not.
  if (waiting + adding > kMaxWaitingDeliveryDates)
    throw UserError("the delivery-date file holds " + counted(waiting, "waiting record") +
                    ": the booking run counts at most " + std::to_string(kMaxWaitingDeliveryDates) +
                    ", so nothing is added; book the waiting ones first ('q6aft book')");
}

std::string overLimitText(size_t waiting) {
  return "the delivery-date file " + deliveryFilePath().string() + " holds " + counted(waiting, "waiting record") +
         ", more than the " + std::to_string(kMaxWaitingDeliveryDates) +
         " the booking run can count: it would book none of them, so nothing was booked; bring the file to at most " +
         std::to_string(kMaxWaitingDeliveryDates) + " records ('q6aft delivery-dates drop ORDER' removes one)";
}

bool dropDeliveryRecord(const std::string& order, auftrlt* dropped) {
  // The module's own open: the lock a booking run takes, so none runs meanwhile.
  B_String name = deliveryFileName();
  // Without a file nothing can be waiting; returning here also keeps the open below from being
  // tried.
  if (B_dpath(name).len() == 0) return false;
  short nr = 0;
  F_auftrlt_open(nr, name);
  // Closes the file, and so gives up the lock, on each way out of the function. Errors are
  // swallowed because an exception leaving a destructor would end the program.
  struct Closer {
    short nr;
    ~Closer() {
      try {
        B_close(nr);
      } catch (...) {
      }
    }
  } closer{nr};
  long length = 0;
  try {
    // The open itself reports no failure here; asking for the length of a number that is not open
    // raises the error instead.
    length = B_lof(nr);
  } catch (const B_RuntimeError&) {  // the open gave up
    throw UserError("the delivery-date file " + deliveryFilePath().string() +
                    " is held by a booking run or another program; try again when it has finished");
  }
  std::vector<auftrlt> records;
  int32_t version = 1;
  if (length >= 4) B_getk(nr, 1, 4, &version);
  // Four bytes of version come first, then records of 40 bytes. File positions count from 1, hence
  // at + 1: the first record starts at 5. An incomplete record at the end is not read and so not
  // carried over.
  for (long at = 4; at + 40 <= length; at += 40) {
    auftrlt r;
    B_getk(nr, at + 1, 40, &r);
    records.push_back(r);
  }
  auto it = std::find_if(records.begin(), records.end(), [&](const auftrlt& r) {
    return B_String(r.auftragsnr.str().trim()).utf8() == order;
  });
  // Nothing has been written yet, so the file stays untouched.
  if (it == records.end()) return false;
  if (dropped) *dropped = *it;
  // Further records of the same order stay; another call removes the next one.
  records.erase(it);
  // The rest is written beside the file and put in its place in one step.
  B_String temp = name + B_String(".drop");
  if (B_dpath(temp).len() > 0) B_kill(temp);  // left by a drop that was killed
  short out = B_freefile();
  B_open("BINARY |ACCESS |READ |WRITE", out, temp, -1, true);
  B_putk(out, 1, 4, &version);
  long at = 5;
  for (const auto& r : records) {
    B_putk(out, at, 40, &r);
    at += 40;
  }
  B_flush(out);
  // Flushed and closed before the swap, so the file that takes the name is complete.
  B_close(out);
  // `nr` is still open here and is closed on return, so the lock is held until the swap is done.
  B_replace(temp, name);
  return true;
}

}  // namespace q6cli
