// Pieces the document builder's record and file halves share.
#pragma once

#include <Q6Host/document_builder.h>

#include <Pevra/B_String.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace q6host::detail {

inline std::u16string u16(std::string_view utf8) { return B_String::fromUtf8(utf8).str(); }
inline std::string utf8(const std::u16string& s) { return B_String(s).utf8(); }

inline std::u16string rtrim(std::u16string s) {
  while (!s.empty() && s.back() == u' ') s.pop_back();
  return s;
}

inline std::u16string getText(const uint8_t* p, int byteWidth) {
  std::u16string s;
  for (int i = 0; i + 1 < byteWidth; i += 2) s += static_cast<char16_t>(p[i] | (p[i + 1] << 8));
  return s;
}

// {"tag", "type" or "length", "fields"} of one record, as the export writes it.
nlohmann::ordered_json recordJson(const DocumentRecord& r);

}  // namespace q6host::detail
