/*
 * Holds what the rmutil commands share: the open file, status texts, printable and base64 forms of
 * record bytes, and the JSON form of a file specification. OpenFile keeps a reference to the
 * engine it was given, so the engine must outlive it. specToJson and specFromJson use the same
 * field names, as base64 and unbase64 use the same alphabet, and a change to one side needs the
 * same change to the other. Input that cannot be used leaves as Failure with a text for the user.
 */
#include "rmutil.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace rmutil {

using json = nlohmann::json;

// When the open fails the constructor throws, so the destructor does not run and nothing is closed
// that was never open.
OpenFile::OpenFile(recman::Engine& e, const std::string& path, int mode) : e_(e) {
  if (recman::Status st = e_.open(pb_, path, mode)) throw Failure("cannot open " + path + ": " + statusText(e_, st), 2);
}

OpenFile::~OpenFile() { e_.close(pb_); }

// Offers the largest buffer a 16-bit length can describe, then cuts the record to the length the
// engine reported. On any status but 0 the record comes back empty. Callers can pass the same
// vector again and again, as it is widened anew for each read.
recman::Status OpenFile::read(int op, int keyNum, std::u16string& key, std::vector<uint8_t>& record) {
  record.resize(65535);
  uint16_t len = 65535;
  recman::Status st = e_.call(op, pb_, record.data(), len, key, keyNum);
  record.resize(st == 0 ? len : 0);
  return st;
}

// The environment is read once, on the first call. The reference is to the one shared object, so a
// change made through it applies to engines built afterwards.
recman::Options& engineOptions() {
  static recman::Options o = recman::Options::fromEnvironment();
  return o;
}

std::string statusText(recman::Status st) {
  const char* what = "";
  switch (st) {
    case 20: what = "the record-manager server cannot be reached"; break;
    case 2: what = "damaged file"; break;
    case 3: what = "not open"; break;
    case 5: what = "duplicate key"; break;
    case 11: what = "invalid file name"; break;
    case 12: what = "file not found"; break;
    case 18: what = "disk full"; break;
    case 22: what = "buffer too short"; break;
    case 30: what = "not a record-manager file"; break;
    case 46: what = "access denied"; break;
    case 59: what = "file already exists"; break;
    case 84: what = "record locked"; break;
    case 85: what = "file locked"; break;
    // Statuses 30 and 46 lie in this range but have their own cases above. So 27 gives "status 27
    // (invalid specification)", while 99 gives just "status 99".
    default: what = st >= 24 && st <= 49 ? "invalid specification" : "";
  }
  return "status " + std::to_string(st) + (*what ? std::string(" (") + what + ")" : "");
}

// Adds what only the engine knows: the server's reason for four statuses, when a server is in use,
// and the holder for the two lock statuses, with or without one.
std::string statusText(const recman::Engine& e, recman::Status st) {
  std::string text = statusText(st);
  bool server = !e.options().server.empty();
  if (server && (st == 20 || st == 46 || st == 2 || st == 18)) {
    std::string why = e.lastError();
    if (!why.empty()) text += ": " + why;
  }
  if (st == 84 || st == 85) {
    std::string who = e.lockHolder();
    if (!who.empty()) text += ": locked by " + who;
  }
  return text;
}

namespace {

// Writes one to three bytes, enough for a single 16-bit unit; showChar keeps surrogates away from
// it. U+00E4 takes the middle branch and becomes C3 A4.
void utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

void showChar(std::string& out, char16_t c) {
  char buf[12];
  bool printable = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && (c < 0xD800 || c >= 0xE000) && c < 0xFFFE);
  if (c == u'\\') {
    out += "\\\\";
  } else if (printable) {
    utf8(out, c);
  } else {
    std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
    out += buf;
  }
}

}  // namespace

// Reads the bytes as 16-bit units, low byte first. An odd last byte has no partner and is shown as
// \xXX: the bytes 41 00 07 give A\x07.
std::string showText(const uint8_t* data, size_t bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes; i += 2) showChar(out, char16_t(data[i] | (data[i + 1] << 8)));
  if (bytes % 2) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(data[bytes - 1]));
    out += buf;
  }
  return out;
}

std::string showKey(const std::u16string& key) {
  std::string out;
  for (char16_t c : key) showChar(out, c);
  return out;
}

namespace {
const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64(const std::vector<uint8_t>& b) {
  std::string out;
  for (size_t i = 0; i < b.size(); i += 3) {
    // Three bytes form a 24-bit number that is cut into four groups of six bits, with absent bytes
    // counted as 0. A lone 41 gives 0x410000, so the groups 16 and 16 and then two pads: "QQ==".
    uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                 (i + 2 < b.size() ? b[i + 2] : 0);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < b.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < b.size() ? kAlphabet[v & 63] : '=');
  }
  return out;
}

// Collects six bits per character and emits a byte whenever eight are there. Decoding stops at the
// first '=', and bits left over at the end are dropped: "QQ" gives 12 bits, 0x410, of which the
// upper eight are the byte 41. Blanks and line breaks are refused like any other foreign
// character.
std::vector<uint8_t> unbase64(const std::string& t) {
  std::vector<uint8_t> out;
  uint32_t v = 0;
  int bits = 0;
  for (char c : t) {
    if (c == '=') break;
    const char* p = std::strchr(kAlphabet, c);
    // std::strchr also finds the closing zero of the alphabet, so a zero character needs its own
    // test.
    if (!p || !c) throw Failure("bad base64 data");
    // Old bits run off the top of `v`, which does no harm: at most 13 low bits are still wanted,
    // and unsigned shifts are well defined.
    v = v << 6 | uint32_t(p - kAlphabet);
    if ((bits += 6) >= 8) {
      bits -= 8;
      out.push_back(uint8_t(v >> bits));
    }
  }
  return out;
}

json specToJson(const recman::FileSpec& spec) {
  json keys = json::array();
  for (const recman::Key& k : spec.keys) {
    json segs = json::array();
    for (const recman::Segment& s : k.segments)
      segs.push_back({{"position", s.position}, {"length", s.length}, {"flags", s.flags}, {"type", s.type},
                      {"null", s.nullValue}});
    keys.push_back({{"segments", segs}});
  }
  json j = {{"recordLength", spec.recordLength}, {"pageSize", spec.pageSize}, {"fileFlags", spec.fileFlags},
            {"preallocatedPages", spec.preallocatedPages}, {"keys", keys}};
  // Left out when the file has no collating sequence, and specFromJson then leaves `acs` unset in
  // turn.
  if (spec.acs) j["collatingSequence"] = {{"name", spec.acs->name}, {"weights", spec.acs->weights}};
  return j;
}

namespace {

// Takes a JSON number or a string, so that flags can be written in hexadecimal: base 0 reads
// "0x10" as 16 and "010" as 8. A missing field gives the fallback, and 65536 or more is refused
// before the cast could cut it.
uint16_t number(const json& j, const char* field, uint16_t fallback) {
  if (!j.contains(field)) return fallback;
  const json& v = j[field];
  unsigned long n = v.is_string() ? std::stoul(v.get<std::string>(), nullptr, 0) : v.get<unsigned long>();
  if (n > 0xFFFF) throw Failure(std::string("spec: ") + field + " is out of range");
  return uint16_t(n);
}

}  // namespace

// Only "keys" and the "segments" of each key must be present; other fields have fallbacks. An
// inline "collatingSequence" is preferred, and "collatingFile" is not looked at when both are
// given.
recman::FileSpec specFromJson(const json& j, const std::string& base) {
  recman::FileSpec spec;
  try {
    spec.recordLength = number(j, "recordLength", 0);
    spec.pageSize = number(j, "pageSize", 4096);
    spec.fileFlags = number(j, "fileFlags", 0);
    spec.preallocatedPages = number(j, "preallocatedPages", 0);
    for (const json& k : j.at("keys")) {
      recman::Key key;
      for (const json& s : k.at("segments")) {
        recman::Segment seg;
        seg.position = number(s, "position", 1);
        seg.length = number(s, "length", 1);
        seg.flags = number(s, "flags", 0);
        seg.type = uint8_t(number(s, "type", 0));
        seg.nullValue = number(s, "null", 0x20);
        key.segments.push_back(seg);
      }
      spec.keys.push_back(key);
    }
    if (j.contains("collatingSequence")) {
      const json& a = j["collatingSequence"];
      recman::CollatingSequence acs;
      acs.name = a.value("name", std::string("        "));
      std::vector<int> w = a.at("weights").get<std::vector<int>>();
      if (w.size() != 256) throw Failure("spec: collatingSequence.weights needs 256 values");
      for (size_t i = 0; i < 256; ++i) acs.weights[i] = uint8_t(w[i]);
      spec.acs = acs;
    } else if (j.contains("collatingFile")) {
      // A collating-sequence file: signature 0xAC, eight-byte name, 256 weights.
      std::string name = j["collatingFile"].get<std::string>();
      // An absolute name is used as it is; any other is taken from `base`, so "specs" and "x.alt"
      // give "specs/x.alt".
      std::string p = !name.empty() && name[0] == '/' ? name : base + "/" + name;
      std::ifstream in(p, std::ios::binary);
      std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // 265 is 1 + 8 + 256 bytes. A file that cannot be opened reads as empty and fails here too;
      // bytes beyond the 265 are ignored.
      if (b.size() < 265 || b[0] != 0xAC) throw Failure("spec: " + p + " is not a collating sequence");
      recman::CollatingSequence acs;
      acs.name.assign(b.begin() + 1, b.begin() + 9);
      std::copy(b.begin() + 9, b.begin() + 265, acs.weights.begin());
      spec.acs = acs;
    }
  } catch (const json::exception& e) {
    throw Failure(std::string("spec: ") + e.what());
  } catch (const std::logic_error& e) {
    // std::stoul in number() reports text that is no number, or one too large, with exceptions
    // derived from std::logic_error, which the JSON handler above does not catch.
    throw Failure(std::string("spec: bad number: ") + e.what());
  }
  return spec;
}

}  // namespace rmutil
