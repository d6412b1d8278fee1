// The first use of a kind from a dozen workstations at once: real processes
// capture documents into an order-management file that does not exist yet,
// round after round; every acknowledged capture has its entry.
#include "host_installation.h"
#include "line_process.h"

#include <recman/engine.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kWorkstations = 12;
constexpr int kRounds = 8;
constexpr int kCapturesPerRound = 2;

// Builds an eight-character number that is unique across the run: round 3, station 11, capture 1
// gives R03W11N1. Two digits for the station and one for the capture keep that width.
std::string number(int round, int station, int capture) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "R%02dW%02dN%d", round, station, capture);
  return buf;
}

// The document numbers in the file, read by key 0.
std::set<std::string> entries(const std::string& path) {
  recman::Engine engine{recman::Options{}};
  recman::PositionBlock pb;
  std::set<std::string> found;
  EXPECT_EQ(engine.open(pb, path), 0);
  std::vector<uint8_t> buf(1640);
  std::u16string key;
  for (int op = recman::op::getFirst;; op = recman::op::getNext) {
    // The call receives the length by reference, so it is set to the full buffer size again before
    // each read.
    uint16_t len = uint16_t(buf.size());
    recman::Status st = engine.call(op, pb, buf.data(), len, key, 0);
    if (st != 0) {
      // Any other status means the walk broke off early, and the set would be incomplete.
      EXPECT_EQ(st, recman::status::endOfFile);
      break;
    }
    std::string n(key.begin(), key.end());
    found.insert(n.substr(0, n.find(' ')));
  }
  engine.close(pb);
  return found;
}

TEST(FirstUse, ADozenWorkstationsCapturingIntoAMissingFileLoseNothing) {
  TempInstallation inst;
  std::vector<std::unique_ptr<LineProcess>> stations;
  for (int w = 0; w < kWorkstations; ++w) {
    std::string document = "W" + std::to_string(w) + ".DTA";
    stations.push_back(std::make_unique<LineProcess>(
        std::vector<std::string>{CAPTURE_FIRST_USE_WORKER, inst.dir.string(), document}));
  }
  // Waits until each process has its document open, so that start-up time does not spread out the
  // first round.
  for (auto& s : stations) ASSERT_EQ(s->readLine(), "ready 0");

  const std::filesystem::path file = inst.dir / "AUFVW" / "AUFTVE02.DTA";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // All answers of the previous round have been read by now, so no capture is running while the
    // file is removed.
    std::filesystem::remove(file);
    ASSERT_FALSE(std::filesystem::exists(file));
    for (int w = 0; w < kWorkstations; ++w) {
      std::string lines;
      for (int c = 0; c < kCapturesPerRound; ++c) lines += "02 " + number(round, w, c) + "\n";
      // Each station gets its lines before any answer is read, which lets the captures overlap on
      // the missing file.
      ASSERT_TRUE(stations[size_t(w)]->send(lines));
    }
    std::set<std::string> acknowledged;
    for (auto& s : stations)
      for (int c = 0; c < kCapturesPerRound; ++c) {
        std::string answer = s->readLine();
        EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
        if (answer.rfind("ok ", 0) == 0) acknowledged.insert(answer.substr(3));
      }
    EXPECT_EQ(acknowledged.size(), size_t(kWorkstations * kCapturesPerRound));
    // Equality works both ways: an acknowledged capture without an entry fails, and so does an
    // entry nobody acknowledged.
    EXPECT_EQ(entries(file.string()), acknowledged);
  }
}

}  // namespace
