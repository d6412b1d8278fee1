// The document builder's JSON import: any input is refused with
// std::invalid_argument or read into records that the file takes and the
// export describes.
#include <Q6Host/document_builder.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

std::filesystem::path scratch;
std::optional<q6host::DocumentFile> doc;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("RECMAN_SYNCHRONOUS", "OFF", 1);  // speed; nothing here must survive a crash
  std::string tmpl = (std::filesystem::temp_directory_path() / "q6fuzz-doc-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  scratch = tmpl;
  doc = q6host::DocumentFile::create(scratch / "fuzz.doc");
  std::atexit([] {
    doc.reset();
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  q6host::DocumentDescription d;
  try {
    d = q6host::parseDocument(text);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  if (d.records.empty()) return 0;
  for (const auto& r : d.records) doc->put(r);
  // Read back and described as the export does; a file of many records starts afresh.
  auto records = doc->records();
  for (const auto& r : records) (void)r.toJson();
  if (records.size() > 200) doc = q6host::DocumentFile::create(scratch / "fuzz.doc");
  return 0;
}
