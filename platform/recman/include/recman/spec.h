// A file's specification and its wide create/stat buffer.
//
// The buffer is the classic layout with every n-byte text field widened to n
// 16-bit characters: a 22-byte file part, one 26-byte part per key segment,
// then (when a key uses it) the collating sequence as 267 characters of one
// byte each.
#pragma once

#include <recman/status.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recman {

namespace keyflag {
constexpr uint16_t duplicates = 0x1;
constexpr uint16_t modifiable = 0x2;
constexpr uint16_t binary = 0x4;
constexpr uint16_t segmented = 0x10;
constexpr uint16_t collating = 0x20;
constexpr uint16_t descending = 0x40;
constexpr uint16_t extendedType = 0x100;
constexpr uint16_t caseInsensitive = 0x400;
}  // namespace keyflag

namespace fileflag {
constexpr uint16_t variableLength = 0x1;
constexpr uint16_t preallocate = 0x4;
}  // namespace fileflag

namespace keytype {
constexpr uint8_t string = 0;
constexpr uint8_t integer = 1;
constexpr uint8_t unsignedBinary = 14;
}  // namespace keytype

constexpr size_t kFilePartBytes = 22;
constexpr size_t kSegmentBytes = 26;
constexpr size_t kAcsChars = 267;
constexpr size_t kAcsBytes = kAcsChars * 2;

struct Segment {
  uint16_t position = 1;  // 1-based, in characters
  uint16_t length = 1;    // characters
  uint16_t flags = 0;
  uint8_t type = keytype::string;  // resolved from 0x100/0x4 and the extended type
  uint16_t nullValue = 0x20;

  bool usesCollating() const { return flags & keyflag::collating; }
};

struct Key {
  std::vector<Segment> segments;
  uint16_t flags() const { return segments.empty() ? 0 : segments.front().flags; }
  bool duplicates() const { return flags() & keyflag::duplicates; }
  bool modifiable() const { return flags() & keyflag::modifiable; }
  // Total length in characters.
  size_t length() const;
};

struct CollatingSequence {
  std::string name;  // 8 bytes as stored, blank padded
  std::array<uint8_t, 256> weights{};
};

struct FileSpec {
  uint16_t recordLength = 0;  // bytes; the fixed part with variable-length records
  uint16_t pageSize = 4096;
  uint16_t fileFlags = 0;
  uint16_t preallocatedPages = 0;
  std::vector<Key> keys;
  std::optional<CollatingSequence> acs;

  bool variableLength() const { return fileFlags & fileflag::variableLength; }
};

// Parses and validates a create buffer. Statuses: 22 short buffer, 24 page
// size, 26 key count, 27 key position, 28 record length, 29 key length,
// 45 key flags, 48 collating sequence, 49 key type.
Status parseSpec(const uint8_t* buffer, size_t length, FileSpec& out);
// The create buffer of a specification (stat adds the counts).
std::vector<uint8_t> encodeSpec(const FileSpec& spec, uint32_t recordCount = 0,
                                const std::vector<uint32_t>* uniqueCounts = nullptr);

}  // namespace recman
