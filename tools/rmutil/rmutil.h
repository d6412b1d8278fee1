// Shared pieces of the rmutil commands.
#pragma once

#include <recman/engine.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace rmutil {

// A failure reported as one line and a non-zero exit code.
struct Failure : std::runtime_error {
  Failure(const std::string& what, int code = 1) : std::runtime_error(what), exitCode(code) {}
  int exitCode;
};

// An open file; closed when it goes out of scope.
class OpenFile {
 public:
  OpenFile(recman::Engine& e, const std::string& path, int mode = recman::mode::readOnly);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  recman::PositionBlock& block() { return pb_; }
  // One call with a full-size record buffer; the record lands in `record`.
  recman::Status read(int op, int keyNum, std::u16string& key, std::vector<uint8_t>& record);

 private:
  recman::Engine& e_;
  recman::PositionBlock pb_;
};

// The engine options every command runs with: --server/--root or the
// environment (RECMAN_SERVER).
recman::Options& engineOptions();

std::string statusText(recman::Status st);
// The same with the cause the engine knows: the server's words for 20, 46,
// 2 and 18, the holder of the lock for 84 and 85.
std::string statusText(const recman::Engine& e, recman::Status st);
// Record bytes as text: 16-bit characters, unprintable ones escaped.
std::string showText(const uint8_t* data, size_t bytes);
std::string showKey(const std::u16string& key);

nlohmann::json specToJson(const recman::FileSpec& spec);
// `base` is the folder relative collating-sequence file names start from.
recman::FileSpec specFromJson(const nlohmann::json& j, const std::string& base);

std::string base64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> unbase64(const std::string& text);

int cmdStat(const std::string& file, bool json);
int cmdDump(const std::string& file, int key, bool json);
int cmdCreate(const std::string& file, const std::string& spec, bool replace);
int cmdSave(const std::string& file, const std::string& out);
int cmdLoad(const std::string& file, const std::string& in, bool replace);
int cmdCheck(const std::string& file);
// Copies every record-manager file below an installation folder to the
// server (toServer) or from it back into the folders, byte for byte.
int cmdMigrate(const std::string& dir, bool toServer, bool replace);
// Checks a file through the record manager's own calls (any backend).
std::vector<std::string> checkThroughCalls(recman::Engine& e, const std::string& file, recman::Status& st);

}  // namespace rmutil
