// Document files: records by tag in a record-manager file, and whole
// documents built under a temporary name and renamed into place.
#include <Q6Host/document_builder.h>

#include "document_text.h"
#include "host_state.h"
#include "whole_file.h"

#include <recman/engine.h>

#include <atomic>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace fs = std::filesystem;

namespace q6host {
namespace {

using detail::getText;
using detail::utf8;

// Each single-record operation pads the tag to the fixed key, runs one or two record-manager calls
// through Impl, and turns any status other than success or an expected miss into an exception.
// Reads wrap the bytes they get in a DocumentRecord, and JSON goes in and out through the same put
// and records paths. buildDocument fills a fresh DocumentFile, lets it close, and only then swaps
// it in for the target. Its temporary names carry a process number, which removeAbandonedDocuments
// later reads back to find what dead builders left.
constexpr size_t kMaxRecord = 65535;

std::string statusText(const char* what, const fs::path& file, recman::Status st) {
  return recordManagerFailure(what, file, st);
}

// Keys compare as exactly 12 characters, so a shorter tag is filled with blanks and a longer one
// is cut: "FIBU" becomes "FIBU" and eight blanks.
std::u16string tag12(std::string_view tag) {
  std::u16string t = detail::u16(tag);
  t.resize(12, u' ');
  return t;
}

// A record read from the file, with the layout of its tag when known.
DocumentRecord decoded(std::vector<uint8_t> image) {
  // The tag is the first 24 bytes, 12 characters of two bytes each. The minimum keeps an image
  // shorter than that from being read past its end.
  const RecordLayout* layout = findLayout(utf8(getText(image.data(), std::min<int>(24, static_cast<int>(image.size())))));
  if (layout && static_cast<int>(image.size()) < layout->bytes) layout = nullptr;  // too short to decode by name
  return DocumentRecord(layout, std::move(image));
}

recman::Options optionsFor(DocumentStorage storage) {
  return storage == DocumentStorage::Local ? recman::Options{} : detail::recordManagerOptions();
}

}  // namespace

struct DocumentFile::Impl {
  explicit Impl(DocumentStorage storage) : engine(optionsFor(storage)) {}
  fs::path file;
  recman::Engine engine;
  recman::PositionBlock block;
  // The buffer a write probes for the record it replaces, kept across writes.
  std::vector<uint8_t> probe;

  // length goes in as the buffer size, or as the size to write, and comes back from a read as the
  // record's length, so callers set it before each call. An empty vector is passed as a null
  // buffer, as remove does.
  recman::Status call(int op, std::vector<uint8_t>& data, uint16_t& length, std::u16string& key) {
    return engine.call(op, block, data.empty() ? nullptr : data.data(), length, key, 0);
  }
};

DocumentFile::DocumentFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DocumentFile::~DocumentFile() {
  // A moved-from DocumentFile has no Impl, and one whose open failed has no set block; neither has
  // anything to close.
  if (impl_ && impl_->block.isSet()) impl_->engine.close(impl_->block);
}
DocumentFile::DocumentFile(DocumentFile&&) noexcept = default;
DocumentFile& DocumentFile::operator=(DocumentFile&&) noexcept = default;

DocumentFile DocumentFile::create(const fs::path& file, DocumentStorage storage) {
  // Keyed by the 12-character tag; records are variable-length beyond it.
  recman::FileSpec spec = detail::oneKeySpec(24, 12, recman::fileflag::variableLength);
  {
    recman::Engine engine{optionsFor(storage)};
    recman::Status st = engine.create(file.string(), spec, true);
    if (st != recman::status::ok) throw std::runtime_error(statusText("cannot create", file, st));
  }
  // The creating engine is gone by now. Opening with the same storage makes the second engine look
  // where the first one created the file.
  return open(file, storage);
}

DocumentFile DocumentFile::open(const fs::path& file, DocumentStorage storage) {
  auto impl = std::make_unique<Impl>(storage);
  impl->file = file;
  recman::Status st = impl->engine.open(impl->block, file.string());
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot open", file, st));
  return DocumentFile(std::move(impl));
}

void DocumentFile::beginTransaction() {
  if (recman::Status st = impl_->engine.beginTransaction(impl_->block))
    throw std::runtime_error(statusText("cannot write", impl_->file, st));
}

void DocumentFile::commit() {
  if (recman::Status st = impl_->engine.endTransaction(impl_->block))
    throw std::runtime_error(statusText("cannot write", impl_->file, st));
}

std::optional<DocumentRecord> DocumentFile::get(std::string_view tag) {
  std::vector<uint8_t> data(kMaxRecord);
  uint16_t length = static_cast<uint16_t>(kMaxRecord);
  std::u16string key = tag12(tag);
  recman::Status st = impl_->call(recman::op::getEqual, data, length, key);
  if (st == recman::status::keyNotFound) return std::nullopt;
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot read", impl_->file, st));
  // Cuts the 65535-byte buffer to what was read, so that the size check in decoded sees the
  // record's real length.
  data.resize(length);
  return decoded(std::move(data));
}

void DocumentFile::put(const DocumentRecord& record) {
  impl_->probe.resize(kMaxRecord);
  uint16_t length = static_cast<uint16_t>(kMaxRecord);
  std::u16string key = record.tag();
  recman::Status st = impl_->call(recman::op::getEqual, impl_->probe, length, key);
  if (st != recman::status::ok && st != recman::status::keyNotFound)
    throw std::runtime_error(statusText("cannot read", impl_->file, st));
  std::vector<uint8_t> data = record.image();
  length = static_cast<uint16_t>(data.size());
  key = record.tag();
  st = impl_->call(st == recman::status::ok ? recman::op::update : recman::op::insert, data, length, key);
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot write", impl_->file, st));
}

bool DocumentFile::remove(std::string_view tag) {
  std::vector<uint8_t> data(kMaxRecord);
  uint16_t length = static_cast<uint16_t>(kMaxRecord);
  std::u16string key = tag12(tag);
  // The read finds the record that erase then deletes, and lets a missing tag return false instead
  // of throwing.
  recman::Status st = impl_->call(recman::op::getEqual, data, length, key);
  if (st == recman::status::keyNotFound) return false;
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot read", impl_->file, st));
  length = 0;
  std::vector<uint8_t> none;
  st = impl_->call(recman::op::erase, none, length, key);
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot delete from", impl_->file, st));
  return true;
}

std::vector<DocumentRecord> DocumentFile::records() {
  std::vector<DocumentRecord> out;
  std::u16string key(12, u' ');
  for (int op = recman::op::getFirst;; op = recman::op::getNext) {
    std::vector<uint8_t> data(kMaxRecord);
    uint16_t length = static_cast<uint16_t>(kMaxRecord);
    recman::Status st = impl_->call(op, data, length, key);
    // An empty file may answer the first read with either status, and both give an empty list.
    // After the first record, keyNotFound is an error and throws.
    if (st == recman::status::endOfFile || (op == recman::op::getFirst && st == recman::status::keyNotFound)) break;
    if (st != recman::status::ok) throw std::runtime_error(statusText("cannot read", impl_->file, st));
    data.resize(length);
    out.push_back(decoded(std::move(data)));
  }
  return out;
}

std::vector<std::string> DocumentFile::putJson(std::string_view text) {
  DocumentDescription d = parseDocument(text);  // all of it checked before the first record is written
  // A put that throws ends the loop, and the records before it stay written. buildDocument avoids
  // this for whole documents by working on a temporary file.
  for (const auto& r : d.records) put(r);
  return d.warnings;
}

std::string DocumentFile::toJson() {
  nlohmann::ordered_json j;
  // Set up front so that a document without records gives an empty array rather than no "records"
  // entry.
  j["records"] = nlohmann::ordered_json::array();
  for (const auto& r : records()) j["records"].push_back(detail::recordJson(r));
  return j.dump(2);
}

namespace {

// A build's temporary document: hidden, beside its target, named with the
// builder's process so that a later start can tell an abandoned one.
constexpr std::string_view kBuilding = ".building-";

// On a server, workstations of other machines build beside this one, and a
// process number says nothing about theirs: the marker names the machine,
// and only this machine's leftovers are taken for abandoned.
std::string buildingMarker(bool onServer) {
  return std::string(kBuilding) + (onServer ? defaultWorkstationName() + "-" : std::string());
}

fs::path temporaryFor(const fs::path& file, bool onServer) {
  static std::atomic<unsigned> serial{0};
  return file.parent_path() / ("." + file.filename().string() + buildingMarker(onServer) + std::to_string(getpid()) +
                               "-" + std::to_string(serial++));
}

// The files the record manager keeps beside a file of that name.
void removeWithCompanions(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lck"}) fs::remove(file.string() + suffix, ec);
}

// Writes the log the replaced document may still have beside it into that
// document, so that it cannot be replayed onto the new one under the name.
void settle(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file.string() + "-wal", ec);
  // A missing log sets ec and an empty one holds nothing to write back, so neither needs the
  // document opened.
  if (ec || size == 0) return;
  recman::Engine engine;
  recman::PositionBlock block;
  if (engine.open(block, file.string()) == recman::status::ok) engine.close(block);
}

// A temporary document that is not to be placed, with its companions.
void discard(const fs::path& temp, DocumentStorage storage) {
  recman::Engine engine{optionsFor(storage)};
  engine.remove(temp.string());
  removeWithCompanions(temp);
}

}  // namespace

BuiltDocument::BuiltDocument(const fs::path& file, const DocumentDescription& d,
                             const std::function<void(size_t, size_t)>& progress, DocumentStorage storage)
    : file_(file), storage_(storage) {
  temp_ = temporaryFor(file, !optionsFor(storage).server.empty());
  try {
    {
      DocumentFile doc = DocumentFile::create(temp_, storage);
      doc.beginTransaction();  // closed without commit, none of it is written
      for (size_t i = 0; i < d.records.size(); ++i) {
        doc.put(d.records[i]);
        if (progress) progress(i + 1, d.records.size());
      }
      doc.commit();
    }  // closed: the record manager holds a closed file whole at its path
    // unless it could not write a log back (a full disk): then the
    // records are not all in the file that would be renamed.
    if (fs::exists(temp_.string() + "-wal"))
      throw std::runtime_error(statusText("cannot write", file, recman::status::diskFull));
  } catch (...) {
    discard(temp_, storage_);
    throw;
  }
}

BuiltDocument::~BuiltDocument() {
  if (temp_.empty()) return;
  try {
    discard(temp_, storage_);
  } catch (...) {  // a leftover: the next build removes it
  }
}

BuiltDocument::BuiltDocument(BuiltDocument&& o) noexcept
    : file_(std::move(o.file_)), temp_(std::exchange(o.temp_, {})), storage_(o.storage_) {}

void BuiltDocument::place() {
  if (temp_.empty()) return;
  settle(file_);
  // Through the record manager, so that a document on a server moves too.
  recman::Engine engine{optionsFor(storage_)};
  if (recman::Status st = engine.rename(temp_.string(), file_.string()))
    throw std::runtime_error(statusText("cannot write", file_, st));
  removeWithCompanions(temp_);  // what is left beside the old name
  temp_.clear();
}

std::vector<std::string> buildDocument(const fs::path& file, std::string_view json,
                                       const std::function<void(size_t, size_t)>& progress, DocumentStorage storage) {
  DocumentDescription d = parseDocument(json);
  BuiltDocument(file, d, progress, storage).place();
  return d.warnings;
}

bool leftOverByGoneProcess(std::string_view name, std::string_view marker) {
  // The last marker counts, so a document whose own name contains it is still read correctly. From
  // ".A1.doc.building-4711-0" the rest is "4711-0", giving pid 4711 with the parse stopping at the
  // dash.
  size_t at = name.rfind(marker);
  if (at == std::string_view::npos) return false;
  std::string_view rest = name.substr(at + marker.size());
  long pid = 0;
  auto r = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  // A number without a following dash is not a builder's name. Zero and negative values must not
  // reach kill, where they address process groups, and this process's own builds are still in use.
  if (r.ec != std::errc() || r.ptr == rest.data() + rest.size() || *r.ptr != '-' || pid <= 0 || pid == getpid())
    return false;
  // Signal 0 only tests for existence. Only ESRCH proves the process gone; a refusal such as EPERM
  // means it is running under another user.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

size_t removeAbandonedDocuments(const fs::path& folder) {
  size_t removed = 0;
  std::error_code ec;
  recman::Engine engine{optionsFor(DocumentStorage::Installation)};
  std::vector<std::string> names;
  if (engine.options().server.empty()) {
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  } else {
    engine.list(folder.string(), names);  // on the server
  }
  for (const std::string& name : names) {
    if (name.size() < 2 || name[0] != '.' || !leftOverByGoneProcess(name, buildingMarker(!engine.options().server.empty())))
      continue;
    fs::path p = folder / name;
    if (!engine.options().server.empty() ? engine.remove(p.string()) == recman::status::ok : fs::remove(p, ec))
      ++removed;
  }
  return removed;
}

}  // namespace q6host
