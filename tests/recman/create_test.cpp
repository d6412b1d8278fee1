// Wide create buffers as the module builds them, malformed ones, and stat.
#include "recman_child.h"
#include "recman_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

using namespace recman;
using namespace recman_test;

namespace {

// A create buffer built field by field, the way the module fills its record.
struct Wide {
  // Holds 16-bit values low byte first, so offsets count bytes while text and key lengths count
  // characters of two bytes.
  std::vector<uint8_t> b;
  explicit Wide(size_t bytes, uint8_t fill = 0) : b(bytes, fill) {}
  void put(size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  }
  void blanks(size_t at, size_t n) {
    for (size_t i = 0; i < n; ++i) put(at + 2 * i, 0x20);
  }
  void file(uint16_t recordLength, uint16_t page, uint16_t keys, uint16_t flags, uint16_t prealloc) {
    put(0, recordLength);
    put(2, page);
    put(4, keys);
    blanks(6, 4);
    put(14, flags);
    blanks(16, 2);
    put(20, prealloc);
  }
  // The header takes 22 bytes and each segment 26, so segment 1 starts at 48 and nine segments end
  // at 256, where the sequence begins.
  void segment(size_t i, uint16_t pos, uint16_t len, uint16_t flags) {
    size_t at = 22 + 26 * i;
    put(at, pos);
    put(at + 2, len);
    put(at + 4, flags);
    blanks(at + 6, 4);
    put(at + 14, 0);
    put(at + 16, 0x20);
    blanks(at + 18, 4);
  }
  // The collating-sequence file read one character per byte, blank padded.
  void sequence(size_t at, const std::vector<uint8_t>& fileBytes) {
    // 267 characters take 534 bytes, which gives the buffer sizes used below: 48 + 534 = 582 with
    // one segment and 256 + 534 = 790 with nine.
    for (size_t i = 0; i < 267; ++i) put(at + 2 * i, i < fileBytes.size() ? fileBytes[i] : 0x20);
  }
};

// One signature byte, an eight-character name and 256 weights make 265 bytes. Lower-case letters
// get the weight of their capitals, so a (97) sorts as A (65) and keys differing only in case are
// equal.
std::vector<uint8_t> germanSequence() {
  std::vector<uint8_t> f = {0xAC};
  for (char c : std::string("DEUTSCH ")) f.push_back(uint8_t(c));
  for (int i = 0; i < 256; ++i) f.push_back(uint8_t(i >= 'a' && i <= 'z' ? i - 32 : i));
  return f;
}

Wide orderManagementSpec(uint16_t recordLength) {
  Wide w(790);
  w.file(recordLength, 2560, 9, 5, 10);
  // Position counted from 1, length and flags. Key 0 alone lacks the lowest bit, which allows
  // duplicates.
  const uint16_t keys[9][3] = {{1, 8, 0x122},   {9, 15, 0x123},  {39, 30, 0x123}, {338, 8, 0x123}, {378, 3, 0x123},
                               {381, 4, 0x123}, {385, 4, 0x123}, {206, 30, 0x123}, {244, 6, 0x123}};
  for (size_t i = 0; i < 9; ++i) w.segment(i, keys[i][0], keys[i][1], keys[i][2]);
  w.sequence(256, germanSequence());
  return w;
}

class Create : public ::testing::Test {
 protected:
  std::string dir = tempDir();
  Engine engine{Options{}};
  // Takes the buffer by value because the call wants writable memory. Key number 0 replaces an
  // existing file and -1 refuses with 59. The name is widened byte by byte, which suits plain
  // ASCII paths.
  Status create(const std::string& name, std::vector<uint8_t> buf, int keyNum = 0) {
    PositionBlock none;
    std::u16string key(name.begin(), name.end());
    key += u" ";
    uint16_t len = uint16_t(buf.size());
    return engine.call(op::create, none, buf.data(), len, key, keyNum);
  }
};

TEST_F(Create, OrderTextFileWithRecordsShorterThanTheirKey) {
  Wide w(582);
  // Ten bytes are five characters, half of the ten-character key, so a record may end inside its
  // key.
  w.file(10, 512, 1, 1, 0);
  w.segment(0, 1, 10, 288);
  w.put(22 + 16, 0);  // null value zero, as that file has it
  w.sequence(48, germanSequence());
  ASSERT_EQ(create(dir + "/AUFVWTXT.DTA", w.b), 0);

  Block b(engine);
  ASSERT_EQ(b.open(dir + "/AUFVWTXT.DTA"), 0);
  // Characters the record does not hold count as blanks in its key.
  ASSERT_EQ(b.put(op::insert, u"abcde"), 0);
  EXPECT_EQ(b.key, u"abcde     ");
  EXPECT_EQ(b.put(op::insert, u"ABCDE"), 5);  // folded by the sequence: the same key
  // Equal to the first record in its five leading characters, but the key goes on, so it is no
  // duplicate.
  ASSERT_EQ(b.put(op::insert, u"ABCDEFGHIJ and more text"), 0);
  EXPECT_EQ(b.put(op::insert, u"ABCD"), 22);  // shorter than the fixed part
  ASSERT_EQ(b.get(op::getEqual, 0, u"ABCDE"), 0);
  EXPECT_EQ(b.record, u"abcde");
  EXPECT_EQ(b.put(op::update, u"abcdx"), 10);
  ASSERT_EQ(b.get(op::getNext, 0, b.key), 0);
  EXPECT_EQ(b.record, u"ABCDEFGHIJ and more text");
}

TEST_F(Create, OrderManagementFileWithVariableRecordsAndStat) {
  Wide spec = orderManagementSpec(1752);
  std::string path = dir + "/AUFTVE05.DTA";
  ASSERT_EQ(create(path, spec.b), 0);
  EXPECT_EQ(create(path, spec.b, -1), 59);

  Block b(engine);
  ASSERT_EQ(b.open(path), 0);
  // 3161 characters are 6322 bytes, well over the fixed 1752, so the rest is the variable part.
  std::u16string record(3161, u' ');
  record.replace(0, 8, u"00012345");
  // Starts at index 10 to leave key 0 in 0 to 7 alone; the values from 0x100 up need both bytes,
  // so a lost high byte would show.
  for (size_t i = 0; i < record.size(); i += 97) record[i + 10] = char16_t(0x100 + i);
  ASSERT_EQ(b.put(op::insert, record), 0);
  EXPECT_EQ(b.length, 6322);
  ASSERT_EQ(b.get(op::getEqual + op::lockNoWait, 0, u"00012345", 6322), 0);
  EXPECT_EQ(b.record, record);
  EXPECT_EQ(b.get(op::getEqual, 0, u"00012345", 1752), 22);
  EXPECT_EQ(b.length, 1752);

  std::vector<uint8_t> stat(1000);
  uint16_t len = 1000;
  ASSERT_EQ(engine.call(op::stat, b.pb, stat.data(), len, b.key, 0), 0);
  ASSERT_EQ(len, 790);
  stat.resize(len);
  EXPECT_EQ(stat[6] | stat[7] << 8, 1);  // record count
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(stat[22 + 26 * i + 6], 1);  // unique values per key
  // Apart from the counts, stat gives back the specification as created.
  for (size_t at : {size_t(6)}) std::copy(spec.b.begin() + long(at), spec.b.begin() + long(at) + 4, stat.begin() + long(at));
  // Offset 28 is byte 6 of the first segment, its four-byte count. With the counts set back, the
  // comparison below covers all other bytes, the sequence included.
  for (size_t i = 0; i < 9; ++i)
    std::copy(spec.b.begin() + long(28 + 26 * i), spec.b.begin() + long(32 + 26 * i), stat.begin() + long(28 + 26 * i));
  EXPECT_EQ(stat, spec.b);
  len = 100;
  EXPECT_EQ(engine.call(op::stat, b.pb, stat.data(), len, b.key, 0), 22);
}

TEST_F(Create, MalformedBuffersGiveStatuses) {
  struct Case {
    const char* name;
    std::function<void(Wide&)> spoil;
    Status status;
  };
  // 100 bytes hold the header and three of nine segments; 300 hold all segments but only 22
  // characters of the sequence.
  std::vector<Case> cases = {
      {"too short", [](Wide& w) { w.b.resize(20); }, 22},
      {"segments cut off", [](Wide& w) { w.b.resize(100); }, 22},
      {"page size", [](Wide& w) { w.put(2, 1000); }, 24},
      {"no keys", [](Wide& w) { w.put(4, 0); }, 26},
      {"record length", [](Wide& w) { w.put(0, 0); }, 28},
      {"key position", [](Wide& w) { w.put(22, 0); }, 27},
      {"key length", [](Wide& w) { w.put(24, 0); }, 29},
      {"key type", [](Wide& w) { w.put(22 + 14, 7); }, 49},
      {"sequence signature", [](Wide& w) { w.put(256, 0x41); }, 48},
      {"sequence missing", [](Wide& w) { w.b.resize(300); }, 48},
      {"sequence from an empty file", [](Wide& w) { w.sequence(256, {}); }, 48},
      {"segment flags differ", [](Wide& w) {
         w.put(22 + 4, 0x132);  // key 0 segmented, its second segment allows duplicates
       }, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wide w = orderManagementSpec(1640);
    c.spoil(w);
    EXPECT_EQ(create(dir + "/bad.dta", w.b), c.status);
  }
  std::u16string missing;
  uint16_t len = 0;
  PositionBlock none;
  EXPECT_EQ(engine.call(op::create, none, nullptr, len, missing, 0), 11);

  // Random damage: a status every time, and never a file that misbehaves.
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    Wide w = orderManagementSpec(1640);
    for (int j = 0; j < 4; ++j) w.b[rng() % w.b.size()] = uint8_t(rng());
    // The new length runs from 22 to 811, so there is room for the header every time; growing
    // appends zero bytes.
    w.b.resize(22 + rng() % w.b.size());
    if (create(dir + "/fuzz.dta", w.b) == 0) {
      Block b(engine);
      ASSERT_EQ(b.open(dir + "/fuzz.dta"), 0);
      // The buffer may still be acceptable after the damage. Then insert and read may give any
      // status, but open and close must succeed.
      b.put(op::insert, std::u16string(4000, u'x'));
      b.get(op::getFirst, 0);
      ASSERT_EQ(b.close(), 0);
    }
  }
}

TEST_F(Create, GarbageAndForeignFilesGiveStatuses) {
  std::mt19937 rng(11);
  Block b(engine);
  for (size_t size : {size_t(1), size_t(100), size_t(4096), size_t(20000)}) {
    std::string p = dir + "/junk" + std::to_string(size);
    std::ofstream out(p, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(char(rng()));
    out.close();
    EXPECT_EQ(b.open(p), 30) << size;
  }
  // An SQLite database whose header survives but whose pages are damaged.
  Wide spec = orderManagementSpec(1640);
  std::string p = dir + "/damaged.dta";
  ASSERT_EQ(create(p, spec.b), 0);
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    // An SQLite file starts with a 100-byte header, left whole here so the file is still
    // recognised.
    f.seekp(100);
    std::string junk(8000, '\x5A');
    f.write(junk.data(), long(junk.size()));
  }
  // A leftover write-ahead log could supply good copies of the damaged pages.
  std::remove((p + "-wal").c_str());
  std::remove((p + "-shm").c_str());
  // This engine has not opened the file before, so nothing it kept can hide the damage.
  Engine fresh{Options{}};
  Block c(fresh);
  // Pages are read when needed: the damage shows at the open or the first read.
  Status st = c.open(p);
  if (st == 0) st = c.get(op::getFirst, 0);
  EXPECT_EQ(st, 2);
  Status checked = 0;
  EXPECT_FALSE(checkFile(p, checked).empty());
  // Create replaces a file that is not ours.
  EXPECT_EQ(create(dir + "/junk100", spec.b), 0);
  EXPECT_EQ(b.open(dir + "/junk100"), 0);
}

TEST_F(Create, ProcessesCreatingAtOnceWithoutReplacingMakeOneWholeFile) {
  std::string path = dir + "/race.dta";
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(path);
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < 8; ++i)
      children.push_back(std::make_unique<Child>([&](int in, int out) {
        // Holds the children back until all eight are forked, so that their creates can overlap.
        if (!wait(in)) return;
        Engine e{Options{}};
        Status st = e.create(path, fixtureSpec(), false);
        Block b(e);
        // Whoever lost the race finds the winner's file complete.
        if (st == 59 && b.open(path) == 0 && b.close() == 0) st = 60;
        // 60 is this test's own mark for a file found and opened; a loser that could not open it
        // reports 59 and is not counted.
        tell(out, code(st));
      }));
    for (auto& c : children) c->send('g');
    int created = 0, found = 0;
    for (auto& c : children) {
      // Blocks until the child reports; a child that died gives a zero character, which counts for
      // neither side.
      char r = c->receive();
      created += r == code(0);
      found += r == code(60);
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(found, 7);
    // Nothing half made is left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // The lock file stays; no temporary file or database side file may.
    EXPECT_EQ(names, (std::vector<std::string>{"race.dta", "race.dta.lck"}));
  }
}

}  // namespace
