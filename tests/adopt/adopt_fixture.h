// The capture's fixture installation with the steps of an adoption: a
// source document captured into its kind, a target document open on
// position block 5, and entries read back as stored, byte for byte.
#pragma once

#include "capture_fixture.h"

#include <Pevra/FixedText.h>

#include <cstdint>
#include <vector>

namespace adopt_test {

using namespace capture_test;

inline short imageLength(const std::string& kind) {
  static constexpr short len[6] = {1600, 1640, 932, 1096, 6322, 3140};
  return len[kind[1] - '1'];
}

class AdoptFixture : public CaptureFixture {
 protected:
  // A document of its own captured into `kind`, then closed again.
  void captured(const char* number, const char* kind, const std::vector<DocumentRecord>& records = fullDocument()) {
    openDocument(std::string(number) + ".DOC", records);
    capture(number, kind);
    closeDocument();
  }

  // P_auftdateiuebernehmen with the target document open on block 5 (when
  // `open`); returns parameter 6 as the operation left it.
  std::u16string adopt(const char* target, const char* source, const char* targetKind, const char* sourceKind,
                       short mark, const char16_t* status, bool open = true) {
    if (open) openDocument(std::string(target) + ".DOC", fullDocument());
    B_String zn = B_String::fromUtf8(target), qn = B_String::fromUtf8(source), za = B_String::fromUtf8(targetKind),
             qa = B_String::fromUtf8(sourceKind), code(status);
    P_auftdateiuebernehmen(zn, qn, za, qa, mark, code);
    if (open) closeDocument();
    return code.str();
  }

  void mode(const char16_t* m) { block(17) = B_String(m); }

  // The stored image of an entry; empty when there is none.
  std::vector<uint8_t> raw(const char* kind, const char* number) {
    std::vector<uint8_t> image(static_cast<size_t>(imageLength(kind)), 0);
    B_String pb(u' ', 128), name = omFile(kind), none;
    short status = 0, length = 0;
    P_btrvfar(0, status, pb, 0, 0, length, name, 0, true);
    if (status != 0) return {};
    B_BufferAddress adresse(image.data(), image.size());
    B_String key = B_String::fromUtf8(number);
    key = key + B_String(u' ', 8 - key.len());
    short result = 0;
    length = imageLength(kind);
    P_btrvfar(5, result, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    length = 0;
    P_btrvfar(1, status, pb, 0, 0, length, none, 0, true);
    if (result != 0 && result != 22) return {};  // 22: only the image part
    return image;
  }
  // A text of a stored entry by character offset.
  std::u16string field(const char* kind, const char* number, int offset, int width) {
    auto image = raw(kind, number);
    if (image.empty()) return u"<none>";
    return B_GetChars(image.data(), offset, width).str();
  }
  std::u16string status(const char* kind, const char* number) { return field(kind, number, 377, 3); }

  bool omFileExists(const char* kind) { return std::filesystem::exists(inst_.dir / "AUFVW" / (std::string("AUFTVE") + kind + ".DTA")); }
};

}  // namespace adopt_test
