/*
 * Converts a file specification between its packed byte form and FileSpec. The packed form is a
 * fixed file part, then one entry per key segment, then a collating sequence if some segment uses
 * one, with 16-bit fields stored low byte first. parseSpec checks each part as it reads it, and
 * encodeSpec writes the same offsets, so a change to the layout has to be made in both. The server
 * backend stores the encoded bytes in its catalogue and parses them at each lookup.
 */
#include <recman/spec.h>

namespace recman {

namespace {

// Built from single bytes, so neither alignment nor the host's byte order matters: 00 02 reads as
// 512.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v));
  put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
// Counts characters of two bytes, so 4 chars fill 8 bytes.
void blanks(std::vector<uint8_t>& b, size_t at, size_t chars) {
  for (size_t i = 0; i < chars; ++i) put16(b, at + 2 * i, 0x20);
}

constexpr size_t kMaxSegments = 420;
constexpr size_t kMaxKeys = 119;
constexpr size_t kMaxKeyChars = 255;
constexpr size_t kMaxCharPosition = 32767;  // a 65,535-byte record

// Reads at fixed offsets without a length; the caller has made sure that a whole segment is there.
Status parseSegment(const uint8_t* p, Segment& s) {
  s.position = u16(p);
  s.length = u16(p + 2);
  s.flags = u16(p + 4);
  uint16_t type = u16(p + 14);
  s.nullValue = u16(p + 16);
  // Without the extended flag the type field is ignored and the binary flag alone decides the
  // type.
  if (s.flags & keyflag::extendedType) {
    if (type > 0xFF) return status::invalidKeyType;
    s.type = static_cast<uint8_t>(type);
  } else {
    s.type = (s.flags & keyflag::binary) ? keytype::unsignedBinary : keytype::string;
  }
  if (s.position < 1) return status::invalidKeyPosition;
  if (s.length < 1) return status::invalidKeyLength;
  // Positions count from 1, so the last character is position + length - 1: 32760 with length 8
  // ends at 32767 and passes, length 9 does not.
  if (size_t(s.position) + s.length - 1 > kMaxCharPosition) return status::invalidKeyPosition;
  switch (s.type) {
    case keytype::string: break;
    case keytype::integer:
    case keytype::unsignedBinary:
      // 2, 4 or 8 bytes: one, two or four characters.
      if (s.length != 1 && s.length != 2 && s.length != 4) return status::invalidKeyLength;
      if (s.flags & keyflag::collating) return status::inconsistentKeyFlags;
      break;
    default: return status::invalidKeyType;
  }
  return status::ok;
}

}  // namespace

size_t Key::length() const {
  size_t n = 0;
  for (const Segment& s : segments) n += s.length;
  return n;
}

// out is reset first and filled along the way, so after an error it may hold part of a
// specification.
Status parseSpec(const uint8_t* b, size_t length, FileSpec& out) {
  out = FileSpec{};
  if (!b || length < kFilePartBytes) return status::bufferTooShort;
  out.recordLength = u16(b);
  out.pageSize = u16(b + 2);
  uint16_t keyCount = u16(b + 4);
  out.fileFlags = u16(b + 14);
  out.preallocatedPages = u16(b + 20);
  if (out.pageSize < 512 || out.pageSize > 16384 || out.pageSize % 512) return status::invalidPageSize;
  if (out.recordLength == 0) return status::invalidRecordLength;
  if (keyCount == 0 || keyCount > kMaxKeys) return status::invalidKeyCount;

  size_t at = kFilePartBytes;
  size_t segments = 0;
  bool wantsAcs = false;
  for (uint16_t k = 0; k < keyCount; ++k) {
    Key key;
    // keyCount counts keys, not segments. The segmented flag says that the next entry continues
    // the same key, so three entries flagged yes, yes, no make one key of three segments.
    for (;;) {
      if (++segments > kMaxSegments) return status::invalidKeyCount;
      if (at + kSegmentBytes > length) return status::bufferTooShort;
      Segment s;
      if (Status st = parseSegment(b + at, s)) return st;
      at += kSegmentBytes;
      if (!key.segments.empty()) {
        // These two flags describe the key as a whole, so each later segment has to agree with the
        // first.
        constexpr uint16_t same = keyflag::duplicates | keyflag::modifiable;
        if ((s.flags & same) != (key.segments.front().flags & same)) return status::inconsistentKeyFlags;
      }
      wantsAcs |= s.usesCollating();
      key.segments.push_back(s);
      if (!(s.flags & keyflag::segmented)) break;
    }
    if (key.length() > kMaxKeyChars) return status::invalidKeyLength;
    out.keys.push_back(std::move(key));
  }

  if (wantsAcs) {
    if (at + kAcsBytes > length) return status::invalidCollatingSequence;
    const uint8_t* a = b + at;
    // Signature, name and table: each character holds one byte.
    for (size_t i = 0; i < 265; ++i)
      if (u16(a + 2 * i) > 0xFF) return status::invalidCollatingSequence;
    if (u16(a) != 0xAC) return status::invalidCollatingSequence;
    CollatingSequence acs;
    for (size_t i = 0; i < 8; ++i) acs.name.push_back(static_cast<char>(a[2 + 2 * i]));
    for (size_t i = 0; i < 256; ++i) acs.weights[i] = a[18 + 2 * i];
    out.acs = std::move(acs);
  }
  return status::ok;
}

std::vector<uint8_t> encodeSpec(const FileSpec& spec, uint32_t recordCount,
                                const std::vector<uint32_t>* uniqueCounts) {
  size_t segments = 0;
  bool acs = false;
  for (const Key& k : spec.keys) {
    segments += k.segments.size();
    for (const Segment& s : k.segments) acs |= s.usesCollating();
  }
  acs = acs && spec.acs;
  // Sized in full beforehand, because the put functions write at offsets and never grow the
  // vector.
  std::vector<uint8_t> b(kFilePartBytes + segments * kSegmentBytes + (acs ? kAcsBytes : 0));
  put16(b, 0, spec.recordLength);
  put16(b, 2, spec.pageSize);
  put16(b, 4, static_cast<uint16_t>(spec.keys.size()));
  blanks(b, 6, 4);
  // A count of 0 leaves the field blank; any other overwrites the first 4 of its 8 blank bytes.
  if (recordCount) put32(b, 6, recordCount);
  put16(b, 14, spec.fileFlags);
  blanks(b, 16, 2);
  put16(b, 20, spec.preallocatedPages);
  size_t at = kFilePartBytes;
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    for (const Segment& s : spec.keys[k].segments) {
      put16(b, at, s.position);
      put16(b, at + 2, s.length);
      put16(b, at + 4, s.flags);
      blanks(b, at + 6, 4);
      // Each segment of a key carries the count of the whole key.
      if (uniqueCounts && k < uniqueCounts->size()) put32(b, at + 6, (*uniqueCounts)[k]);
      // Written as 0 without the extended flag, since parseSpec then works the type out from the
      // flags.
      put16(b, at + 14, (s.flags & keyflag::extendedType) ? s.type : 0);
      put16(b, at + 16, s.nullValue);
      blanks(b, at + 18, 4);
      at += kSegmentBytes;
    }
  }
  if (acs) {
    put16(b, at, 0xAC);
    // A shorter name is padded with spaces and a longer one cut at 8 characters.
    for (size_t i = 0; i < 8; ++i)
      put16(b, at + 2 + 2 * i, i < spec.acs->name.size() ? uint8_t(spec.acs->name[i]) : 0x20);
    for (size_t i = 0; i < 256; ++i) put16(b, at + 18 + 2 * i, spec.acs->weights[i]);
    blanks(b, at + 530, 2);
  }
  return b;
}

}  // namespace recman
