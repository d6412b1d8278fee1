// migrate: record-manager files between an installation's folders and a
// database server; check through the record manager's calls.
#include "rmutil.h"

#include <filesystem>
#include <iostream>

namespace rmutil {

namespace fs = std::filesystem;
namespace op = recman::op;

namespace {

// Copies one file record by record in physical order, so duplicates keep
// their order; the target is created with the source's specification.
uint64_t copyFile(recman::Engine& from, recman::Engine& to, const std::string& path, bool replace) {
  // Opened read-only by default. Both files are held by OpenFile, so they are closed as well when
  // a Failure leaves the function halfway.
  OpenFile src(from, path);
  recman::FileSpec spec;
  uint64_t count = 0;
  if (recman::Status st = from.spec(src.block(), spec, count)) throw Failure(path + ": " + statusText(st));
  // Without replace an existing target stops the copy, and the message then names the option that
  // allows it.
  if (recman::Status st = to.create(path, spec, replace))
    throw Failure("cannot create " + path + " there: " + statusText(st) +
                  (st == recman::status::fileExists ? " (--replace replaces it)" : ""));
  OpenFile dst(to, path, recman::mode::exclusive);
  std::u16string k;
  std::vector<uint8_t> record;
  uint64_t n = 0;
  recman::Status st;
  // The count goes up only after a record was inserted, so inside the loop n + 1 is the number of
  // the current record: if the third insert fails, n is 2 and the message says record 3.
  for (st = src.read(op::stepFirst, 0, k, record); st == 0; st = src.read(op::stepNext, 0, k, record), ++n) {
    uint16_t len = uint16_t(record.size());
    std::u16string key;
    if (recman::Status w = to.call(op::insert, dst.block(), record.data(), len, key, -1))
      throw Failure(path + ": record " + std::to_string(n + 1) + ": " + statusText(w));
  }
  // Any status other than 0 ends the loop, but only endOfFile means that all records were read.
  // Without this test a read error would pass for a complete, shorter copy.
  if (st != recman::status::endOfFile) throw Failure(path + ": " + statusText(st));
  return n;
}

}  // namespace

int cmdMigrate(const std::string& dirText, bool toServer, bool replace) {
  // A copy, so the folder set below stays local to this command. DIR takes the place of --root
  // here.
  recman::Options server = engineOptions();
  if (server.server.empty()) throw Failure("migrate needs --server CONNINFO (or RECMAN_SERVER)", 2);
  fs::path dir = fs::absolute(dirText).lexically_normal();
  if (!fs::is_directory(dir)) throw Failure("no folder " + dir.string(), 2);
  server.serverRoot = dir.string();
  recman::Options files;
  recman::Engine serverEngine{server}, fileEngine{files};
  // A server that cannot be used ends the run here with its own words, before a folder is walked.
  if (recman::Status st = serverEngine.ready()) throw Failure(statusText(st) + ": " + serverEngine.lastError());
  // Both engines get the same absolute paths, so the direction is settled by these two references
  // and the rest of the code does not depend on it.
  recman::Engine& from = toServer ? fileEngine : serverEngine;
  recman::Engine& to = toServer ? serverEngine : fileEngine;

  // Every folder of the installation, the record-manager files in it as the
  // source lists them (other files of the folders are not ours and stay).
  std::vector<fs::path> folders{dir};
  // The list starts with the installation folder itself, as the iterator yields only what lies
  // below it. The folders are read from the disk in both directions. A link to a folder is added,
  // because is_directory follows it, but the walk does not go down into it.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec)) folders.push_back(it->path());
  uint64_t fileCount = 0, records = 0;
  for (const fs::path& folder : folders) {
    std::vector<std::string> names;
    if (recman::Status st = from.list(folder.string(), names)) throw Failure(folder.string() + ": " + statusText(st));
    for (const std::string& name : names) {
      std::string path = (folder / name).string();
      recman::PositionBlock probe;
      recman::Status st = from.open(probe, path, recman::mode::readOnly);
      // These two statuses pass over a file without a message; any other failure to open ends the
      // migration.
      if (st == recman::status::notOurFile || st == recman::status::ioError) continue;  // not a record-manager file
      if (st) throw Failure("cannot open " + path + ": " + statusText(st));
      // Closed before the copy, which opens the file again with a block of its own.
      from.close(probe);
      records += copyFile(from, to, path, replace);
      ++fileCount;
      // Printed after the copy, so a line stands for a finished file, with its path relative to
      // the folder: AUF/24000311.AUF.
      std::cout << fs::path(path).lexically_relative(dir).string() << "\n";
    }
  }
  std::cout << "migrated " << fileCount << " files, " << records << " records "
            << (toServer ? "to the server" : "into the folders of " + dir.string()) << "\n";
  if (toServer)
    std::cout << "the installation uses them once host.json names the server: \"server\": \"" << server.server
              << "\"\n";
  return 0;
}

// On return st is non-zero only if the file could not be opened or its specification not read;
// damage found later is told by the list alone.
std::vector<std::string> checkThroughCalls(recman::Engine& e, const std::string& file, recman::Status& st) {
  std::vector<std::string> problems;
  recman::PositionBlock pb;
  // Opened directly first, because the constructor of OpenFile has no way to return the status
  // that the caller wants in st.
  if ((st = e.open(pb, file, recman::mode::readOnly)) != 0) {
    problems.push_back("cannot open the file (" + statusText(e, st) + ")");
    return problems;
  }
  e.close(pb);
  OpenFile f(e, file);
  recman::FileSpec spec;
  uint64_t count = 0;
  if ((st = e.spec(f.block(), spec, count)) != 0) {
    problems.push_back("cannot read the specification (" + statusText(st) + ")");
    return problems;
  }
  std::u16string k;
  std::vector<uint8_t> record;
  uint64_t n = 0;
  // A record shorter than recordLength is wrong in every file, a longer one only where the length
  // is fixed. With recordLength 100, a record of 96 bytes is reported in both kinds, one of 120
  // only in a fixed-length file.
  for (st = f.read(op::stepFirst, 0, k, record); st == 0; st = f.read(op::stepNext, 0, k, record), ++n)
    if (record.size() < spec.recordLength || (!spec.variableLength() && record.size() != spec.recordLength))
      problems.push_back("record " + std::to_string(n + 1) + " has length " + std::to_string(record.size()));
  // A walk cut short by a read error shows here too, through its lower number.
  if (n != count) problems.push_back("stat counts " + std::to_string(count) + " records, a walk " + std::to_string(n));
  for (size_t key = 0; key < spec.keys.size(); ++key) {
    uint64_t entries = 0;
    std::u16string last;
    for (st = f.read(op::getFirst, int(key), k, record); st == 0; st = f.read(op::getNext, int(key), k, record)) {
      // In key order equal values are neighbours, so comparing with the previous one finds a
      // repeat: A, B, B is reported at the third entry. The test of entries keeps the first value
      // from being compared with the empty start value.
      if (entries && k == last && !spec.keys[key].duplicates())
        problems.push_back("key " + std::to_string(key) + " holds a value twice though unique");
      last = k;
      ++entries;
    }
    // Each index is expected to lead to as many entries as the file has records; 4 entries for 5
    // records is a problem.
    if (entries != count)
      problems.push_back("key " + std::to_string(key) + " has " + std::to_string(entries) + " entries for " +
                         std::to_string(count) + " records");
  }
  st = recman::status::ok;  // it opened: what is wrong is in the list
  return problems;
}

}  // namespace rmutil
