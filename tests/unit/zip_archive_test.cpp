#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/create_zip.h"
#include "archive/deflate_block.h"
#include "archive/entry_compressor.h"
#include "archive/zip_format.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "core/error.h"
#include "sys/sha256.h"
#include "sys/temp_file.h"
#include "zip_test_support.h"

namespace gantrix {
namespace {

using testing_support::descriptorPath;
using testing_support::incompressibleBytes;
using testing_support::patternedBytes;
using testing_support::runCommand;
using testing_support::ScratchDir;
using testing_support::shellQuote;
using testing_support::textBytes;

const std::string kReadBack = std::string(GANTRIX_SOURCE_DIR) + "/tests/unit/zip_read_back.py";

nlohmann::json readBack(const std::string& archive, bool checkData = true) {
  auto result = runCommand("python3 " + shellQuote(kReadBack) + " " + shellQuote(archive) +
                           (checkData ? "" : " --no-data"));
  EXPECT_EQ(result.status, 0) << result.output;
  return nlohmann::json::parse(result.output);
}

std::vector<CentralEntry> centralEntries(const std::string& archive) {
  std::vector<CentralEntry> entries;
  FileHandle file = FileHandle::openRead(archive);
  readCentralDirectory(file, [&](const CentralEntry& entry) { entries.push_back(entry); });
  return entries;
}

void setTimes(const std::string& path, int64_t seconds) {
  struct utimbuf times {
    static_cast<time_t>(seconds), static_cast<time_t>(seconds)
  };
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

class ZipArchiveTest : public testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(ZipArchiveTest, IndependentReadersAgreeOnWhatWeWrote) {
  std::string big = patternedBytes(3 << 20, 7);
  std::vector<std::string> files = {
      dir.write("build/game.exe", big),
      dir.write("build/data/level.pck", patternedBytes(1000, 3)),
      dir.write("build/empty.txt", ""),
      dir.write("build/data/\xc3\xa9t\xc3\xa9.txt", "summer"),
  };
  chmod(files[0].c_str(), 0755);
  chmod(files[1].c_str(), 0444);
  setTimes(files[0], 1700000000);  // 2023-11-14 22:13:20 UTC
  std::string archive = dir / "out.zip";
  ZipSummary summary = createZip(archive, files);

  EXPECT_EQ(summary.size, static_cast<int64_t>(std::filesystem::file_size(archive)));
  EXPECT_EQ(summary.sha256, calculateSHA256(archive));
  auto unzip = runCommand("unzip -t " + shellQuote(archive) + " 2>&1");
  EXPECT_EQ(unzip.status, 0) << unzip.output;

  nlohmann::json python = readBack(archive);
  EXPECT_TRUE(python["bad"].is_null());
  const auto& entries = python["entries"];
  ASSERT_EQ(entries.size(), 4u);
  const std::vector<std::string> names = {"game.exe", "data/level.pck", "empty.txt",
                                          "data/\xc3\xa9t\xc3\xa9.txt"};
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(entries[i]["name"], names[i]);
    EXPECT_EQ(entries[i]["method"], 8);
    EXPECT_EQ(entries[i]["creator"], 3);
  }
  EXPECT_EQ(entries[0]["size"], big.size());
  EXPECT_LT(entries[0]["compressed"].get<int64_t>(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(entries[0]["mode"], 0100755);
  EXPECT_EQ(entries[1]["mode"], 0100444);
  // The extended timestamp carries the exact modification time.
  EXPECT_EQ(entries[0]["extra"], "5554050001" + std::string("00f15365"));
  std::tm local{};
  time_t when = 1700000000;
  localtime_r(&when, &local);
  EXPECT_EQ(entries[0]["date_time"],
            nlohmann::json({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, local.tm_sec / 2 * 2}));

  // Our own central-directory reader sees the same.
  auto ours = centralEntries(archive);
  ASSERT_EQ(ours.size(), 4u);
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].name, names[i]);
    EXPECT_EQ(ours[i].uncompressedSize, entries[i]["size"].get<uint64_t>());
    EXPECT_EQ(ours[i].crc32, entries[i]["crc"].get<uint32_t>());
    EXPECT_FALSE(ours[i].isDirectory());
  }
}

TEST_F(ZipArchiveTest, SameFilesGiveTheSameBytes) {
  std::vector<std::string> files = {dir.write("a/one.bin", patternedBytes(200000, 1)),
                                    dir.write("a/two.bin", patternedBytes(3000, 2))};
  for (auto& file : files) setTimes(file, 1600000000);
  ZipSummary first = createZip(dir / "first.zip", files);
  ZipSummary second = createZip(dir / "second.zip", files);
  EXPECT_EQ(first.sha256, second.sha256);
  EXPECT_EQ(first.size, second.size);
  auto cmp =
      runCommand("cmp " + shellQuote(dir / "first.zip") + " " + shellQuote(dir / "second.zip"));
  EXPECT_EQ(cmp.status, 0);
}

// With a latest time (SOURCE_DATE_EPOCH), a newer file is recorded at that
// time and an older one at its own, both with MS-DOS fields in UTC.
TEST_F(ZipArchiveTest, LatestTimeClampsNewerFilesAndWritesUTC) {
  std::vector<std::string> files = {dir.write("a/new.bin", "new"), dir.write("a/old.bin", "old")};
  setTimes(files[0], 1700000000);
  setTimes(files[1], 1500000000);  // 2017-07-14 02:40:00 UTC
  std::string archive = dir / "clamped.zip";
  createZip(archive, files, {.latestTime = 1600000000});  // 2020-09-13 12:26:40 UTC
  nlohmann::json entries = readBack(archive)["entries"];
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["extra"], "5554050001" + std::string("00105e5f"));
  EXPECT_EQ(entries[0]["date_time"], nlohmann::json({2020, 9, 13, 12, 26, 40}));
  EXPECT_EQ(entries[1]["extra"], "5554050001" + std::string("002f6859"));
  EXPECT_EQ(entries[1]["date_time"], nlohmann::json({2017, 7, 14, 2, 40, 0}));
}

// Blocks are deflated on several threads and written in order: the archive
// must not depend on how many there are or how they were scheduled, and every
// reader must see the files as they were, at the edges of the block cut too.
TEST_F(ZipArchiveTest, SameBytesWhateverTheNumberOfThreads) {
  const size_t block = kDeflateBlockSize;
  struct Input {
    std::string name;
    std::string content;
  };
  const Input inputs[] = {
      {"empty.bin", ""},
      {"one-block.txt", textBytes(block, 1)},
      {"one-block-and-a-byte.txt", textBytes(block + 1, 2)},
      // Deflated, stored and deflated blocks in one entry.
      {"mixed.pak", textBytes(block + block / 2, 3) + incompressibleBytes(2 * block, 4) +
                        textBytes(block * 3 / 4, 5)},
      {"small.png", incompressibleBytes(5000, 6)},
      // Nothing but stored blocks, the last one with the final bit.
      {"video.pak", incompressibleBytes(2 * block + block / 3, 7)},
  };
  std::vector<std::string> files;
  for (const Input& input : inputs) {
    files.push_back(dir.write("build/" + input.name, input.content));
    setTimes(files.back(), 1600000000);
  }

  const std::string first = dir / "threads-1.zip";
  ZipSummary one = createZip(first, files, {.deflateThreads = 1});
  EXPECT_EQ(one.sha256, calculateSHA256(first));
  for (unsigned threads : {2u, 2u, 3u, 8u}) {
    const std::string other = dir / ("threads-" + std::to_string(threads) + ".zip");
    ZipSummary summary = createZip(other, files, {.deflateThreads = threads});
    EXPECT_EQ(summary.sha256, one.sha256) << threads << " threads";
    EXPECT_EQ(summary.size, one.size);
    EXPECT_EQ(runCommand("cmp " + shellQuote(first) + " " + shellQuote(other)).status, 0);
  }

  auto unzip = runCommand("unzip -t " + shellQuote(first) + " 2>&1");
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  nlohmann::json python = readBack(first);
  EXPECT_TRUE(python["bad"].is_null());
  const auto& entries = python["entries"];
  ASSERT_EQ(entries.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(inputs[i].name);
    EXPECT_EQ(entries[i]["name"], inputs[i].name);
    EXPECT_EQ(entries[i]["method"], 8);
    EXPECT_EQ(entries[i]["size"], inputs[i].content.size());
    EXPECT_EQ(entries[i]["sha256"], calculateSHA256(files[i]));
  }
  // The incompressible middle is stored, not expanded; the text shrinks.
  const int64_t mixedCompressed = entries[3]["compressed"];
  EXPECT_GT(mixedCompressed, static_cast<int64_t>(2 * block));
  EXPECT_LT(mixedCompressed, static_cast<int64_t>(2 * block + block / 2));
  // Data that never shrinks costs only the stored blocks' headers.
  EXPECT_EQ(entries[5]["compressed"], 2 * storedSize(block) + storedSize(block / 3));
}

// Each deflate thread has its own stack at an address of the system's choice,
// and which thread takes which block changes from run to run. Packing one
// input again and again on more threads than there are cores must still give
// one archive: every entry's first block and every sampled block of a large
// entry start a compressor stream, where the bytes once depended on where the
// stream lived.
TEST_F(ZipArchiveTest, RepeatedPacksOnMoreThreadsThanCoresAreIdentical) {
  std::vector<std::string> files;
  for (int i = 0; i < 24; ++i) {
    files.push_back(dir.write("build/text-" + std::to_string(i) + ".txt",
                              textBytes(3000 + 997 * static_cast<size_t>(i), 100 + i)));
    setTimes(files.back(), 1600000000);
  }
  // Openings that come back once, with every value of the third byte: the
  // entries whose first match once hung on the stream's address.
  const std::string filler = incompressibleBytes(300, 300);
  for (int value = 0; value < 256; ++value) {
    const std::string head = "QZ" + std::string(1, static_cast<char>(value)) + "Kopening-bytes";
    files.push_back(dir.write("build/opening-" + std::to_string(value), head + filler + head));
    setTimes(files.back(), 1600000000);
  }
  files.push_back(dir.write("build/mixed.pak", textBytes(kDeflateBlockSize, 200) +
                                                   incompressibleBytes(kDeflateBlockSize / 2, 201) +
                                                   textBytes(kDeflateBlockSize / 3, 202)));
  setTimes(files.back(), 1600000000);
  const unsigned threads = 2 * std::max(1u, std::thread::hardware_concurrency()) + 1;
  const ZipSummary first = createZip(dir / "pack-0.zip", files, {.deflateThreads = threads});
  for (int run = 1; run < 8; ++run) {
    const ZipSummary again = createZip(dir / ("pack-" + std::to_string(run) + ".zip"), files,
                                       {.deflateThreads = threads});
    EXPECT_EQ(again.sha256, first.sha256) << "run " << run;
  }
}

// A full disk is the archive's: a failed write names where the archive
// goes, not the input whose data it was writing, whether it fails on the
// writer thread (a large entry) or while finishing (a small one).
TEST_F(ZipArchiveTest, WriteFailureNamesTheArchive) {
  const std::vector<std::string> sets[] = {
      {dir.write("w/first.txt", textBytes(3000000, 7)), dir.write("w/second.txt", "second")},
      {dir.write("w/small.txt", "small")}};
  for (const std::vector<std::string>& files : sets) {
    try {
      createZip("/dev/full", files);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), "cannot write to /dev/full: No space left on device");
    }
    FileHandle full = FileHandle::createTruncate("/dev/full");
    try {
      createZip(full, files, {.archiveName = "the temporary directory /somewhere"});
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.text(),
                "cannot write to the temporary directory /somewhere: No space left on device");
    }
  }
}

// A size limit stops the packing as soon as the archive passes it, not after
// the last file; its usage error arrives as the caller wrote it.
TEST_F(ZipArchiveTest, GrowthLimitStopsPackingEarly) {
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i)
    files.push_back(
        dir.write("big/" + std::to_string(i) + ".bin", incompressibleBytes(4 << 20, i)));
  TempFile temp = TempFile::create("limit-*.zip");
  uint64_t largest = 0;
  ZipOptions options{.progress = [&largest](uint64_t, uint64_t size) {
    largest = size;
    if (size > (uint64_t{6} << 20)) throw usageError("too big at " + std::to_string(size));
  }};
  try {
    createZip(temp.file(), files, options);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isUsage());
    EXPECT_EQ(error.text(), "too big at " + std::to_string(largest));
  }
  // What was written stops within a few blocks of the limit, far below the
  // 32 MiB that all files would make.
  EXPECT_LT(temp.file().info().size, int64_t{16} << 20);
}

// The space set aside ahead of the writes is given back: an archive left
// under its name holds no blocks past its end.
TEST_F(ZipArchiveTest, KeepsNoSpacePastItsEnd) {
  std::vector<std::string> files = {dir.write("in/a.pak", incompressibleBytes(5 << 20, 1)),
                                    dir.write("in/b.txt", textBytes(3 << 20, 2))};
  const std::string archive = dir / "out.zip";
  const ZipSummary summary = createZip(archive, files);
  struct stat st {};
  ASSERT_EQ(stat(archive.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, summary.size);
  EXPECT_LE(static_cast<int64_t>(st.st_blocks) * 512, summary.size + 4096);
}

TEST_F(ZipArchiveTest, WritesIntoAnUnnamedTemporaryFile) {
  std::string file = dir.write("x/only.txt", "content");
  TempFile temp = TempFile::create("open-*.zip");
  ZipSummary summary = createZip(temp.file(), {file});
  std::string archive = descriptorPath(temp.file().native());
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(archive)), summary.size);
  EXPECT_EQ(readBack(archive)["entries"][0]["name"], "only.txt");
}

TEST_F(ZipArchiveTest, FailuresNameTheFileAsWritten) {
  std::string good = dir.write("in/good.txt", "fine");
  std::filesystem::create_directory(dir.path() / "in/folder");
  struct Case {
    std::vector<std::string> files;
    std::string archive;
    std::string error;
  };
  const Case cases[] = {
      {{good, dir / "in/missing.txt"},
       dir / "a.zip",
       "failed to open file " + dir / "in/missing.txt" + ": No such file or directory"},
      {{good, dir / "in/folder"},
       dir / "b.zip",
       "failed to create zip header for " + dir / "in/folder" + ": is a directory"},
      {{good}, dir / "no/such/dir/c.zip", "failed to create zip file: No such file or directory"},
  };
  for (const Case& c : cases) {
    try {
      createZip(c.archive, c.files);
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), c.error);
      EXPECT_EQ(error.kind(), ErrorKind::Plain);
    }
  }
}

TEST_F(ZipArchiveTest, ChecksumOfFiles) {
  EXPECT_EQ(calculateSHA256(dir.write("empty", "")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(calculateSHA256(dir.write("abc", "abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  try {
    calculateSHA256(dir / "absent");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(),
              "failed to open file: " + dir / "absent" + ": No such file or directory");
  }
}

// Entries with nothing in them, straight through the writer: enough of them
// to need the ZIP64 end records for the count alone.
TEST_F(ZipArchiveTest, ManyEntriesUseZip64EndRecords) {
  std::string archive = dir / "many.zip";
  {
    FileHandle file = FileHandle::createTruncate(archive);
    ArchiveOutput out(file);
    auto compressor = makeDeflateCompressor();
    ZipWriter writer(out, *compressor);
    for (int i = 0; i < 70000; ++i) {
      writer.beginEntry({.name = "e" + std::to_string(i), .mode = 0100644, .modified = 0});
      writer.writeEntryData([](char*, size_t) { return size_t{0}; });
    }
    writer.finish();
    out.finish();
  }
  auto python = runCommand(
      "python3 -c 'import sys, zipfile; e = zipfile.ZipFile(sys.argv[1]).infolist(); "
      "print(len(e), e[-1].filename)' " +
      shellQuote(archive));
  EXPECT_EQ(python.output, "70000 e69999\n");
  EXPECT_EQ(centralEntries(archive).size(), 70000u);
}

// GANTRIX_SKIP_LARGE_TESTS, read once when the tests start.
const bool kLargeTestsOff = [] {
  const char* skip = std::getenv("GANTRIX_SKIP_LARGE_TESTS");
  return skip != nullptr && *skip != '\0' && *skip != '0';
}();

bool largeTestsSkipped(const std::filesystem::path& where) {
  if (kLargeTestsOff) return true;
  struct statvfs fs {};
  // The sparse input takes no space; its compressed form about 5 MB.
  return statvfs(where.c_str(), &fs) == 0 &&
         static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < (256ull << 20);
}

// An entry over 4 GiB from a sparse file: its sizes, its data descriptor and
// the offset of the entry after it all need ZIP64. The outside readers check
// the structure and the small entry; decompressing 4 GiB again would only
// repeat what the smaller round trips prove. Set GANTRIX_SKIP_LARGE_TESTS=1
// to skip it (it compresses 4 GiB, about 10 s).
TEST_F(ZipArchiveTest, LargeEntryOver4GiBUsesZip64) {
  if (largeTestsSkipped(dir.path())) GTEST_SKIP() << "large tests skipped";
  const uint64_t size = (4ull << 30) + 12345;
  std::string sparse = dir / "big/huge.bin";
  std::filesystem::create_directories(dir.path() / "big");
  {
    FileHandle file = FileHandle::createTruncate(sparse);
    file.truncate(static_cast<int64_t>(size));
    file.seek(static_cast<int64_t>(size - 5));
    file.writeAll("tail!", 5);
  }
  std::string small = dir.write("big/small.txt", "after the big one");
  std::string archive = dir / "huge.zip";
  ZipSummary summary = createZip(archive, {sparse, small});
  EXPECT_EQ(summary.sha256, calculateSHA256(archive));

  auto unzip = runCommand("unzip -t " + shellQuote(archive) + " small.txt 2>&1");
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  auto listing = runCommand("unzip -Z1 " + shellQuote(archive));
  EXPECT_EQ(listing.output, "huge.bin\nsmall.txt\n");
  nlohmann::json python = readBack(archive, false);
  ASSERT_EQ(python["entries"].size(), 2u);
  EXPECT_EQ(python["entries"][0]["size"], size);
  EXPECT_EQ(python["entries"][1]["name"], "small.txt");

  auto ours = centralEntries(archive);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours[0].uncompressedSize, size);
  // The big entry's descriptor sits right before the small entry's header:
  // signature, CRC-32 and two 8-byte sizes that match the central directory.
  FileHandle file = FileHandle::openRead(archive);
  unsigned char descriptor[24];
  ASSERT_EQ(file.readAt(reinterpret_cast<char*>(descriptor), 24,
                        static_cast<int64_t>(ours[1].localHeaderOffset) - 24),
            24u);
  EXPECT_EQ(zip::get32(descriptor), zip::kDataDescriptorSignature);
  EXPECT_EQ(zip::get32(descriptor + 4), ours[0].crc32);
  EXPECT_EQ(zip::get64(descriptor + 8), ours[0].compressedSize);
  EXPECT_EQ(zip::get64(descriptor + 16), size);
}

}  // namespace
}  // namespace gantrix
