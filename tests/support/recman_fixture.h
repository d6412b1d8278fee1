// A small record-manager file for tests: records of 20 characters,
// key 0 unique (chars 1-4, collating), key 1 duplicates (5-8, collating),
// key 2 unique and not modifiable (9-12), key 3 two segments with
// duplicates (13-14 then 1-2). The collating sequence folds a-z onto A-Z.
#pragma once

#include "test_server.h"

#include <recman/engine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace recman_test {

inline recman::CollatingSequence foldingSequence() {
  recman::CollatingSequence acs;
  acs.name = "UPPER   ";
  for (int i = 0; i < 256; ++i) acs.weights[size_t(i)] = uint8_t(i >= 'a' && i <= 'z' ? i - 32 : i);
  return acs;
}

inline recman::Segment seg(uint16_t pos, uint16_t len, uint16_t flags) {
  recman::Segment s;
  s.position = pos;
  s.length = len;
  s.flags = flags;
  return s;
}

inline recman::FileSpec fixtureSpec() {
  recman::FileSpec spec;
  spec.recordLength = 40;
  spec.pageSize = 512;
  spec.fileFlags = recman::fileflag::variableLength;
  spec.keys = {{{seg(1, 4, 0x122)}}, {{seg(5, 4, 0x123)}}, {{seg(9, 4, 0x100)}},
               {{seg(13, 2, 0x113), seg(1, 2, 0x103)}}};
  spec.acs = foldingSequence();
  return spec;
}

inline std::vector<uint8_t> image(const std::u16string& chars) {
  std::vector<uint8_t> b;
  for (char16_t c : chars) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
  return b;
}

inline std::u16string chars(const uint8_t* p, size_t n) {
  std::u16string s;
  for (size_t i = 0; i + 1 < n; i += 2) s.push_back(char16_t(p[i] | (p[i + 1] << 8)));
  return s;
}

// A record of the fixture: the four key fields, padded to 20 characters.
inline std::u16string rec(std::u16string k0, std::u16string k1, std::u16string k2, std::u16string rest = u"") {
  auto pad = [](std::u16string s, size_t n) {
    s.resize(n, u' ');
    return s;
  };
  return pad(pad(k0, 4) + pad(k1, 4) + pad(k2, 4) + rest, 20);
}

// A fresh temporary folder per test.
inline std::string tempDir() {
  std::string t = ::testing::TempDir() + "recmanXXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back(0);
  const char* d = mkdtemp(buf.data());
  return d ? std::string(d) : std::string();
}

// Engine options for a test on `storage` with its files in `dir`: on the
// server, in a fresh database of its own (server empty when there is none).
inline recman::Options storageOptions(Storage storage, const std::string& dir) {
  recman::Options o;
  if (storage == Storage::Server) {
    if (auto server = q6test::freshServerDatabase()) {
      o.server = *server;
      o.serverRoot = dir;
    }
  }
  return o;
}

// Skips a test on the server when this run has none.
#define RECMAN_NEED_STORAGE(options, storage) \
  if ((storage) == ::recman_test::Storage::Server && (options).server.empty()) GTEST_SKIP() << "no test server"

// One position block and the calls on it, with records as characters.
struct Block {
  explicit Block(recman::Engine& engine) : e(engine) {}
  recman::Engine& e;
  recman::PositionBlock pb;
  std::u16string record;  // last record read
  std::u16string key;     // key buffer after the last call
  uint16_t length = 0;

  recman::Status open(const std::string& path, int mode = 0) {
    key = std::u16string(path.begin(), path.end()) + u" ";
    uint16_t len = 0;
    return e.call(recman::op::open, pb, nullptr, len, key, mode);
  }
  recman::Status close() {
    uint16_t len = 0;
    std::u16string k;
    return e.call(recman::op::close, pb, nullptr, len, k, 0);
  }
  recman::Status get(int op, int keyNum, std::u16string k = u"", uint16_t capacity = 200) {
    std::vector<uint8_t> buf(capacity);
    key = std::move(k);
    length = capacity;
    recman::Status st = e.call(op, pb, buf.data(), length, key, keyNum);
    record = chars(buf.data(), length);
    return st;
  }
  recman::Status put(int op, const std::u16string& r, int keyNum = 0) {
    std::vector<uint8_t> b = image(r);
    length = uint16_t(b.size());
    key.clear();
    return e.call(op, pb, b.data(), length, key, keyNum);
  }
  recman::Status erase(int keyNum = 0) {
    uint16_t len = 0;
    return e.call(recman::op::erase, pb, nullptr, len, key, keyNum);
  }
  recman::Status unlock(int keyNum = 0) {
    uint16_t len = 0;
    return e.call(recman::op::unlock, pb, nullptr, len, key, keyNum);
  }
};

}  // namespace recman_test
