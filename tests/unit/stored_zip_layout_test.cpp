// The lobby pack's zip layout, byte for byte, and the writer's refusal to
// write headers that its contents would contradict.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "archive/stored_zip.h"
#include "archive/zip_reader.h"
#include "e2e/support/temp_dir.h"
#include "sys/file_handle.h"

namespace gantrix {
namespace {

struct Script {
  std::string name;
  std::string body;
};

// Size and CRC are handed over before the body because the local header, which precedes the data,
// carries both. The writer sends its bytes to the callback, so written() must equal what the
// callback gathered.
std::string archiveOf(const std::vector<Script>& scripts) {
  std::string out;
  StoredZipWriter writer([&out](std::string_view bytes) { out.append(bytes); });
  for (const Script& script : scripts) {
    writer.begin({script.name, script.body.size(), crc32Of(script.body)});
    writer.write(script.body);
  }
  writer.finish();
  EXPECT_EQ(writer.written(), out.size());
  return out;
}

std::string le16(uint32_t v) {
  return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}
std::string le32(uint32_t v) {
  // Low half first, as zip stores numbers little-endian: 51 becomes 33 00 00 00 in hex.
  return le16(v & 0xFFFF) + le16(v >> 16);
}
uint32_t read32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Starts at the highest byte and shifts down to the lowest. The cast to uint8_t keeps a char of
  // 0x80 or more from being sign-extended over the bytes already gathered.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

TEST(StoredZipTest, OneFiveByteScriptIsThe113ByteArchive) {
  const uint32_t crc = 0x3610A686;  // CRC-32 of "hello"
  ASSERT_EQ(crc32Of("hello"), crc);
  // CRC, compressed size, uncompressed size, name length and extra length: the 16 bytes that stand
  // in the same order in both the local and the central header. The two sizes are equal because
  // the data is stored uncompressed.
  const std::string sizes = le32(crc) + le32(5) + le32(5) + le16(5) + le16(0);
  const std::string local = le32(0x04034b50) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0) +
                            sizes + "a.lua" + "hello";
  const std::string central = le32(0x02014b50) + le16(20) + le16(20) + le16(0) + le16(0) + le16(0) +
                              le16(0) + sizes + le16(0) + le16(0) + le16(0) + le32(0) + le32(0) +
                              "a.lua";
  // The central directory is 46 + 5 = 51 bytes long and starts at 40, after the 30-byte local
  // header, 5-byte name and 5-byte body. With the 22-byte end record that makes 40 + 51 + 22 =
  // 113.
  const std::string end =
      le32(0x06054b50) + le16(0) + le16(0) + le16(1) + le16(1) + le32(51) + le32(40) + le16(0);
  std::string archive = archiveOf({{"a.lua", "hello"}});
  EXPECT_EQ(archive.size(), 113u);
  EXPECT_EQ(archive, local + central + end);
}

TEST(StoredZipTest, OffsetsCountsAndSizesAddUp) {
  std::vector<Script> scripts = {{"a.lua", "print(1)\n"}, {"b.lua", ""}, {"sub/c.lua", "x"}};
  std::string archive = archiveOf(scripts);
  std::vector<StoredZipEntry> entries;
  for (const Script& s : scripts) entries.push_back({s.name, s.body.size(), crc32Of(s.body)});
  // The size predicted from the entries alone must match the real archive. The reads below count
  // back from the end, so a mismatch stops the test here.
  ASSERT_EQ(archive.size(), storedZipSize(entries));

  // Local headers at 0, 30+5+9 and that plus 30+5+0; the central directory after them.
  const uint32_t offsets[] = {0, 44, 79};
  const uint32_t directory = 79 + 30 + 9 + 1;
  // The end record closes with the directory's offset in four bytes and a two-byte comment length,
  // hence 6 from the end. The directory's size is the four bytes before that.
  EXPECT_EQ(read32(archive, archive.size() - 6), directory);
  EXPECT_EQ(read32(archive, archive.size() - 10), archive.size() - 22 - directory);
  size_t at = directory;
  for (size_t i = 0; i < scripts.size(); ++i) {
    EXPECT_EQ(read32(archive, offsets[i]), 0x04034b50u) << scripts[i].name;
    EXPECT_EQ(read32(archive, at), 0x02014b50u);
    // In a central header the local header's offset is at byte 42 and the name starts at byte 46.
    // With no extra field or comment, the next header follows the name directly.
    EXPECT_EQ(read32(archive, at + 42), offsets[i]) << scripts[i].name;
    EXPECT_EQ(archive.substr(at + 46, scripts[i].name.size()), scripts[i].name);
    at += 46 + scripts[i].name.size();
  }
  EXPECT_EQ(archiveOf(scripts), archive) << "the same scripts must give the same bytes";
}

// An independent reader finds what was written.
TEST(StoredZipTest, ZipReaderAgrees) {
  e2e::TempDir dir;
  // A body of 70000 bytes does not fit in 16 bits, so a size cut short would show.
  std::vector<Script> scripts = {{"a.lua", "one"}, {"deep/er/b.LUA", std::string(70000, 'z')}};
  std::string path = dir.write("pack.zip", archiveOf(scripts)).string();
  FileHandle file = FileHandle::openRead(path);
  std::vector<CentralEntry> seen;
  readCentralDirectory(file, [&seen](const CentralEntry& entry) { seen.push_back(entry); });
  ASSERT_EQ(seen.size(), 2u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].name, scripts[i].name);
    EXPECT_EQ(seen[i].method, 0);
    EXPECT_EQ(seen[i].flags, 0);
    EXPECT_EQ(seen[i].crc32, crc32Of(scripts[i].body));
    EXPECT_EQ(seen[i].compressedSize, scripts[i].body.size());
    EXPECT_EQ(seen[i].uncompressedSize, scripts[i].body.size());
  }
}

TEST(StoredZipTest, ContentsThatContradictTheHeaderAreRefused) {
  struct Case {
    const char* what;
    StoredZipEntry entry;
    std::string written;
  };
  const Case cases[] = {
      {"shorter", {"a.lua", 5, crc32Of("hello")}, "hell"},
      {"longer", {"a.lua", 4, crc32Of("hell")}, "hello"},
      {"other bytes", {"a.lua", 5, crc32Of("hello")}, "jello"},
  };
  // The throw may come from write() or finish(): a body that is too short can only be noticed once
  // the entry ends. "jello" has the right length, so only its CRC gives it away.
  for (const Case& c : cases) {
    std::string out;
    StoredZipWriter writer([&out](std::string_view bytes) { out.append(bytes); });
    writer.begin(c.entry);
    EXPECT_THROW(
        {
          writer.write(c.written);
          writer.finish();
        },
        std::exception)
        << c.what;
  }
}

TEST(StoredZipTest, FormatLimitsAreNeverWrittenPast) {
  std::string out;
  StoredZipWriter writer([&out](std::string_view bytes) { out.append(bytes); });
  EXPECT_THROW(writer.begin({std::string(65536, 'n'), 0, 0}), std::exception);
  // 65535 is the largest name length that fits the 16-bit field. This entry's empty body agrees
  // with its size and CRC of 0, so the next begin() is refused for its own size, 2^32, one more
  // than 32 bits hold.
  writer.begin({std::string(65535, 'n'), 0, 0});
  EXPECT_THROW(writer.begin({"big.lua", 0x100000000, 0}), std::exception);
}

}  // namespace
}  // namespace gantrix
