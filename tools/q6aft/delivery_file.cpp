/*
 * Reads the delivery-date file, appends to it, and converts its records from user input and to
 * text or JSON. The file is a 4-byte version followed by 40-byte records. A file held by another
 * program is told apart from real errors by the PermissionDenied number: readers get an empty
 * optional, and the waiting variants try again until kAddWait has passed. Appending takes an
 * exclusive lock first, so the length it measures stays true while it writes.
 */
#include "delivery_file.h"
#include "cli.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <unistd.h>

namespace q6cli {
namespace {

// Put together anew at each call from the active Q_Global, so one must be active before a function
// here touches the file.
B_String fileName() { return Q_Global::GetActive()->GetBereichS().gA(1, 1) + B_String("AUF\\AUFTRLT.DAT"); }

[[noreturn]] void inUse() {
  throw UserError("the delivery-date file " + deliveryFilePath().string() +
                  " is held by a booking run or another program; try again when it has finished");
}

bool digits(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  // The loop variable is unsigned because isdigit is undefined for negative values, which bytes
  // above 0x7F can be in a plain char.
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

}  // namespace

std::filesystem::path deliveryFilePath() { return B_HostPath(fileName()); }

// For callers that cannot go on without the contents: a held file is an error here, not an empty
// result.
DeliveryFile readDeliveryFile() {
  auto d = readDeliveryFileIfFree();
  if (!d) inUse();
  return *d;
}

std::optional<DeliveryFile> readDeliveryFileIfFree() {
  DeliveryFile d;
  // A missing file is a valid, empty result with `exists` false; nullopt is kept for a file that
  // is held.
  if (B_dpath(fileName()).len() == 0) return d;
  d.exists = true;
  short nr = B_freefile();
  try {
    B_open("BINARY |ACCESS |READ", nr, fileName(), -1, false);
  } catch (const B_RuntimeError& e) {
    if (e.number() == B_Errors::PermissionDenied) return std::nullopt;
    throw UserError("cannot read " + deliveryFilePath().string() + ": " + B_ErrorText(e.number()));
  }
  long length = B_lof(nr);
  if (length >= 4) B_getk(nr, 1, 4, &d.version);
  for (long at = 4; at + 40 <= length; at += 40) {
    auftrlt r;
    B_getk(nr, at + 1, 40, &r);
    d.records.push_back(r);
  }
  // Bytes that make up no full record: a length of 90 gives two records and 6 trailing bytes, a
  // length of 3 gives 3.
  d.trailingBytes = length < 4 ? length : (length - 4) % 40;
  B_close(nr);
  return d;
}

namespace {

// Runs `attempt` until it succeeds or kAddWait has passed; false then.
bool waitingFor(const std::function<bool()>& attempt) {
  // A steady clock, so that setting the system time does not change the wait.
  const auto deadline = std::chrono::steady_clock::now() + kAddWait;
  // Seeded with the process id, so that processes waiting side by side pause differently.
  std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
  for (int round = 0;; ++round) {
    // Tried before the deadline is looked at, so at least one attempt is made however short the
    // wait.
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Nothing tells when the holder lets go: a short pause, longer as the
    // rounds go on, and uneven so that waiting adds do not move in step.
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + jitter() % (round < 20 ? 5 : 25)));
  }
}

// Opens the file with the run's lock, waiting while a run or another add
// holds it. Returns the file number.
short openLockedWaiting() {
  short nr = 0;
  bool opened = waitingFor([&] {
    // A new number for each round, as the one before was never opened.
    nr = B_freefile();
    try {
      B_open("BINARY |ACCESS |READ |WRITE |LOCK |READ |WRITE", nr, fileName(), -1, true);
      return true;
    } catch (const B_RuntimeError& e) {
      if (e.number() == B_Errors::PathNotFound)
        throw UserError("cannot create " + deliveryFilePath().string() + ": the folder is missing");
      // Thrown straight through waitingFor, which ends the waiting: trying again helps when the
      // file is held, not for other errors.
      if (e.number() != B_Errors::PermissionDenied)
        throw UserError("cannot open " + deliveryFilePath().string() + ": " + B_ErrorText(e.number()));
      return false;
    }
  });
  if (!opened) inUse();
  return nr;
}

}  // namespace

std::optional<DeliveryFile> readDeliveryFileWaiting() {
  std::optional<DeliveryFile> d;
  // On a timeout `d` holds the result of the last attempt, which is nullopt.
  waitingFor([&] { return (d = readDeliveryFileIfFree()).has_value(); });
  return d;
}

void appendDeliveryRecords(const std::vector<auftrlt>& records, int32_t version) {
  short nr = openLockedWaiting();
  long length = B_lof(nr);
  // A new file, or one too short for its header, gets the version passed in. An existing header is
  // kept and `version` is then ignored.
  if (length < 4) {
    auftrltversion kopf;
    kopf.version = version;
    B_putk(nr, 1, 4, &kopf);
    length = 4;
  }
  // The integer division rounds down to whole records: for a length of 90 it gives 4 + 86 / 40 *
  // 40 = 84, so writing starts at position 85.
  long at = 4 + (length - 4) / 40 * 40;  // a torn last record is overwritten
  for (const auto& r : records) {
    B_putk(nr, at + 1, 40, &r);
    at += 40;
  }
  // Flushed while the lock is still held; closing releases it.
  B_flush(nr);
  B_close(nr);
}

// Builds a record from command-line or CSV text, refusing bad input with exit code 2. The day is
// tested against 31 alone; whether the month has it is for checkDeliveryDate.
auftrlt deliveryRecord(const std::string& order, const std::string& year, const std::string& monthday,
                       const std::string& week, long flags) {
  std::string nr = checkDocNr(order);
  if (!digits(year, 4)) throw UserError("year '" + year + "': give four digits, e.g. 2024", 2);
  // Text that is not four digits becomes 0 and fails the range test below, so stoi never sees it.
  // "0412" gives month 4 and day 12.
  int month = digits(monthday, 4) ? std::stoi(monthday.substr(0, 2)) : 0;
  int day = digits(monthday, 4) ? std::stoi(monthday.substr(2)) : 0;
  if (month < 1 || month > 12 || day < 1 || day > 31)
    throw UserError("month and day '" + monthday + "': give MMDD, e.g. 0412 for 12 April", 2);
  // "7" is stored as "07". A single "0" becomes "00" and is refused with it.
  std::string w = week.size() == 1 ? "0" + week : week;
  if (!digits(w, 2) || w == "00" || std::stoi(w) > 53) throw UserError("week '" + week + "': give 1 to 53", 2);
  // The record holds 32 bits, so a larger value would be changed by the cast below.
  if (flags < 0 || flags > 0x7FFFFFFF) throw UserError("flags " + std::to_string(flags) + ": give 0 to 2147483647", 2);
  auftrlt r;
  r.auftragsnr = B_String::fromUtf8(nr);
  r.jahr = B_String(year.c_str());
  r.monattag = B_String(monthday.c_str());
  r.woche = B_String(w.c_str());
  r.ltkennung = static_cast<int32_t>(flags);
  return r;
}

std::string orderText(const auftrlt& r) {
  // Control characters become "?" so that a damaged record cannot break up the line it is printed
  // in.
  std::u16string s = r.auftragsnr.str().rTrim().str();
  for (char16_t& c : s)
    if (c < 0x20 || c == 0x7F) c = u'?';
  return B_String(s).utf8();
}

nlohmann::ordered_json toJson(const auftrlt& r) {
  nlohmann::ordered_json j;
  // Control characters may stay here, as JSON output escapes them. Year, month with day, and week
  // remain strings to keep leading zeros, as in "0412".
  j["order"] = B_String(r.auftragsnr.str().rTrim()).utf8();
  j["year"] = r.jahr.str().utf8();
  j["monthday"] = r.monattag.str().utf8();
  j["week"] = r.woche.str().utf8();
  j["flags"] = r.ltkennung.get();
  return j;
}

}  // namespace q6cli
