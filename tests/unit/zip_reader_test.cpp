/*
 * Tests the central-directory reader against bytes that do not tell the truth. The fixture packs
 * three files, keeps the archive in memory and notes where its directory and end record start.
 * Each test then edits a copy at offsets fixed by the ZIP format, and entriesOf writes the copy to
 * disk and reduces the reader's answer to a count or -1. Intact archives must give 3.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "archive/create_zip.h"
#include "archive/zip_format.h"
#include "archive/zip_reader.h"
#include "core/error.h"
#include "zip_test_support.h"

namespace gantrix {
namespace {

using testing_support::patternedBytes;
using testing_support::ScratchDir;

// Builds a small real archive once, then feeds damaged copies of its bytes to
// the reader: each must be refused as a format error, never crash, hang or
// allocate what the damage claims.
class ZipReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> files = {dir.write("s/a.sym", patternedBytes(5000, 1)),
                                      dir.write("s/sub/b.sym", patternedBytes(100, 2)),
                                      dir.write("s/readme.txt", "hello")};
    createZip(dir / "good.zip", files);
    std::ifstream in(dir / "good.zip", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    good = bytes.str();
    // Holds only because the archive carries no comment, which would follow the fixed-size end
    // record.
    endOffset = good.size() - zip::kEndSize;
    // Offset 16 of the end record holds the 32-bit start of the central directory.
    directoryOffset = zip::get32(reinterpret_cast<const unsigned char*>(&good[endOffset + 16]));
  }

  // Entry count, or -1 for a format error.
  int entriesOf(const std::string& bytes) {
    std::string path = dir.write("damaged.zip", bytes);
    FileHandle file = FileHandle::openRead(path);
    // Entries reported before a failure do not matter: an error turns the result into -1 whatever
    // the count has reached.
    int count = 0;
    try {
      readCentralDirectory(file, [&](const CentralEntry&) { ++count; });
    } catch (const Error&) {
      return -1;
    }
    return count;
  }

  // put32 appends, so the value is encoded into a string of its own and then laid over four
  // existing bytes. The length stays the same, which keeps the saved offsets valid.
  static void set32(std::string& bytes, size_t at, uint32_t value) {
    std::string field;
    zip::put32(field, value);
    bytes.replace(at, 4, field);
  }
  static void set16(std::string& bytes, size_t at, uint16_t value) {
    std::string field;
    zip::put16(field, value);
    bytes.replace(at, 2, field);
  }

  ScratchDir dir;
  std::string good;
  // Also the end of the directory, so endOffset - directoryOffset is the directory's size.
  size_t endOffset = 0;
  size_t directoryOffset = 0;
};

TEST_F(ZipReaderTest, ReadsTheGoodArchive) {
  EXPECT_EQ(entriesOf(good), 3);
  // Junk after the end record means the reader has to find that record without relying on it being
  // the last thing in the file.
  EXPECT_EQ(entriesOf(good + "trailing comment-less junk"), 3);
}

TEST_F(ZipReaderTest, EveryTruncationIsRefused) {
  // Tries each length up to 64, then steps by seven (64, 71, 78). The full length is never
  // reached, so every cut lacks at least the last byte of the end record.
  for (size_t length = 0; length < good.size(); length += (length < 64 ? 1 : 7))
    EXPECT_EQ(entriesOf(good.substr(0, length)), -1) << length;
}

TEST_F(ZipReaderTest, LiesAreRefused) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const size_t firstEntry = directoryOffset;
  // The end record stores the count twice, at 8 and 10; both are changed alike so that the two
  // agree and only the real 3 contradicts them. 0xfffe and 0xfffffff0 stay just below the all-ones
  // values that would point to ZIP64 fields instead.
  const Case cases[] = {
      {"count too high",
       [&](std::string& b) { set16(b, endOffset + 8, 4), set16(b, endOffset + 10, 4); }},
      {"count too low",
       [&](std::string& b) { set16(b, endOffset + 8, 2), set16(b, endOffset + 10, 2); }},
      {"huge count",
       [&](std::string& b) { set16(b, endOffset + 8, 0xfffe), set16(b, endOffset + 10, 0xfffe); }},
      {"directory size past the end",
       [&](std::string& b) { set32(b, endOffset + 12, 0xfffffff0); }},
      {"directory offset past the end",
       [&](std::string& b) { set32(b, endOffset + 16, 0x7fffffff); }},
      {"multi-disk", [&](std::string& b) { set16(b, endOffset + 4, 1); }},
      {"entry signature", [&](std::string& b) { b[firstEntry] = 'X'; }},
      {"name runs past the directory", [&](std::string& b) { set16(b, firstEntry + 28, 0xffff); }},
      {"uncompressed size beyond Deflate's reach",
       [&](std::string& b) { set32(b, firstEntry + 24, 0x7fffffff); }},
      {"compressed data past the directory",
       [&](std::string& b) { set32(b, firstEntry + 20, 0x00ffffff); }},
      {"ZIP64 size without its field",
       [&](std::string& b) { set32(b, firstEntry + 24, 0xffffffff); }},
      {"local header offset inside the directory",
       [&](std::string& b) {
         set32(b, firstEntry + 42, static_cast<uint32_t>(directoryOffset + 1));
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so one case's damage cannot be the reason the next is refused.
    std::string bytes = good;
    c.damage(bytes);
    EXPECT_EQ(entriesOf(bytes), -1) << c.what;
  }
}

TEST_F(ZipReaderTest, Zip64EndRecordThatLies) {
  // A ZIP64 end record and locator claiming 2^60 entries in front of a
  // regular end record whose fields send the reader there.
  std::string bytes = good.substr(0, endOffset);
  uint64_t recordOffset = bytes.size();
  zip::put32(bytes, zip::kZip64EndSignature);
  // The size leaves out the signature and this field itself: 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes
  // follow.
  zip::put64(bytes, 44);
  zip::put16(bytes, 45);
  zip::put16(bytes, 45);
  zip::put32(bytes, 0);
  zip::put32(bytes, 0);
  zip::put64(bytes, 1ull << 60);
  zip::put64(bytes, 1ull << 60);
  zip::put64(bytes, endOffset - directoryOffset);
  zip::put64(bytes, directoryOffset);
  zip::put32(bytes, zip::kZip64LocatorSignature);
  zip::put32(bytes, 0);
  zip::put64(bytes, recordOffset);
  zip::put32(bytes, 1);
  std::string end = good.substr(endOffset);
  // All ones in the counts and the directory offset tell the reader to take them from the ZIP64
  // record.
  set16(end, 8, 0xffff);
  set16(end, 10, 0xffff);
  set32(end, 16, 0xffffffff);
  EXPECT_EQ(entriesOf(bytes + end), -1);

  // The same records telling the truth are read.
  std::string honest = bytes;
  // The two 64-bit counts sit at 24 and 32 in the record. Each is rewritten as a low half of 3 and
  // a high half of 0, which clears the bit of 2^60.
  set32(honest, recordOffset + 24, 3);
  set32(honest, recordOffset + 28, 0);
  set32(honest, recordOffset + 32, 3);
  set32(honest, recordOffset + 36, 0);
  EXPECT_EQ(entriesOf(honest + end), 3);
}

TEST_F(ZipReaderTest, RandomDamageNeverCrashes) {
  // A fixed seed repeats the same damage on each run, so a failing round number can be reproduced.
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      // Mostly the directory and end record, where the reader looks.
      size_t at = random() % 4 != 0 ? directoryOffset + random() % (bytes.size() - directoryOffset)
                                    : random() % bytes.size();
      bytes[at] = static_cast<char>(random());
    }
    int count = entriesOf(bytes);
    // A changed byte may equal the old one or only alter a letter in a name, so 3 is fair too; a
    // partial count is not.
    EXPECT_TRUE(count == -1 || count == 3) << round;
  }
}

}  // namespace
}  // namespace gantrix
