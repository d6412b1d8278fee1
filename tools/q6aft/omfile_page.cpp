// A page of an order-management file: continued from a record position
// (get direct re-establishes the key path there), so that paging through a
// large file reads only the rows it shows.
#include "cli.h"
#include "omfile.h"

#include <Pevra/Pevra.h>
#include <Q6Aft/exports/exports.h>

#include <cstring>

namespace q6cli {
namespace {
// The first group holds operation numbers and the second the status numbers that page() tells
// apart. Status 22 passes as a successful read of an entry, so an entry that does not fit the
// image still counts.
constexpr short kGetNext = 6, kGetPrevious = 7, kGetGreaterOrEqual = 9, kGetFirst = 12, kGetPosition = 22, kGetDirect = 23;
constexpr short kEof = 9, kNotFound = 4, kShortBuffer = 22, kInvalidPosition = 43;
}  // namespace

// Positions the file, then reads forward until the page is full or the key path ends. With `count`
// 0 it reads a single entry, sets `more` if there is one, and returns no images and `last` 0.
OmFile::Page OmFile::page(short key, uint32_t after, size_t count, const std::u16string& from) {
  Page out;
  short len = omImageLength(kind_);
  std::vector<uint8_t> image(static_cast<size_t>(len));
  // The address points into `image`, so the vector must keep its size until the last call. Each
  // read overwrites it, which is why the page stores copies.
  B_BufferAddress addr(image.data(), image.size());
  B_String keyBuf(u' ', 255);
  auto call = [&](short op, short dataLen) {
    short status = 0, lo = addr.lo(), hi = addr.hi(), keyNr = key;
    runOperation([&] { P_auftdateizugriff(op, keyNr, keyBuf, dataLen, lo, hi, posBlock_, open_, status); });
    return status;
  };
  auto fail = [&](short status) {
    throw UserError("reading the order management of kind " + kind_ + " failed: record-manager status " +
                    std::to_string(status));
  };
  short op = kGetFirst;
  if (after != 0) {
    // The position goes into the front of the data buffer, where get direct looks for it. The
    // entry read here was already shown on the page before, so it is not stored and the loop
    // starts with get next.
    std::memcpy(image.data(), &after, sizeof after);
    short st = call(kGetDirect, len);
    if (st == kInvalidPosition || st == kNotFound)
      throw UserError("that page is gone: the entry it continued from was removed", 2);
    if (st != 0 && st != kShortBuffer) fail(st);
    op = kGetNext;
  } else if (!from.empty()) {
    // The start value is padded with blanks to the width of the key buffer: "ABC" gets 252 of
    // them, and a value of 255 or more characters gets none.
    keyBuf = B_String(from) + B_String(u' ', 255 - static_cast<long>(std::min<size_t>(from.size(), 255)));
    op = kGetGreaterOrEqual;
  }
  // One entry beyond the page tells whether there is more.
  while (out.images.size() <= count) {
    short st = call(op, len);
    if (st == kEof || st == kNotFound) break;
    if (st != 0 && st != kShortBuffer) fail(st);
    // With `count` 20 this is the 21st entry: it proves that there is more and is not stored.
    if (out.images.size() == count) {
      out.more = true;
      break;
    }
    out.images.push_back(image);
    op = kGetNext;
  }
  // Only the last entry shown needs its position: the next page starts there.
  if (out.images.empty()) return out;
  // The extra read left the file standing on the entry after the page. One step back makes the
  // last shown entry current again, otherwise `last` would name the extra one and the next page
  // would skip it.
  if (out.more) {
    short st = call(kGetPrevious, len);
    if (st != 0 && st != kShortBuffer) fail(st);
  }
  short st = call(kGetPosition, 4);
  if (st != 0) fail(st);
  std::memcpy(&out.last, image.data(), sizeof out.last);
  return out;
}

}  // namespace q6cli

namespace q6cli {

// The index in this list is the key number that parseOmKey returns, so the order must not change:
// "date" stands at index 3 and selects key 3.
const std::vector<OmKey>& omKeys() {
  static const std::vector<OmKey> keys = {
      {"number", "belegnr"},  {"customer", "adrkenn1"}, {"name", "adrzeile3"},
      {"date", "kopfdatum3"}, {"status", "belegstatus"}, {"mark1", "kennung1"},
      {"mark2", "kennung2"},  {"name2", "adr2zeile3"},   {"week", "terminwoche1"},
  };
  return keys;
}

// A single digit is taken as the key number itself. Other input must match a name or field
// exactly, including case; "9" matches neither and ends in the error that lists the names.
short parseOmKey(const std::string& by) {
  if (by.size() == 1 && by[0] >= '0' && by[0] <= '8') return static_cast<short>(by[0] - '0');
  const auto& keys = omKeys();
  for (size_t k = 0; k < keys.size(); ++k)
    if (by == keys[k].name || by == keys[k].field) return static_cast<short>(k);
  std::string names;
  for (const auto& k : keys) names += std::string(names.empty() ? "" : ", ") + k.name;
  throw UserError("unknown key '" + by + "': use 0 to 8 or one of " + names, 2);
}


}  // namespace q6cli
