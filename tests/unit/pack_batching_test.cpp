// Small entries are read whole, many to a block, and deflated as the single
// blocks they would be on their own: the parallel packer's archive must be
// byte for byte the one the plain writer makes entry by entry, whatever the
// mix of sizes, the batch limits and the number of threads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/deflate_block.h"
#include "archive/entry_compressor.h"
#include "archive/pack_pipeline.h"
#include "archive/steady_input.h"
#include "archive/zip_framer.h"
#include "archive/zip_writer.h"
#include "sys/file_handle.h"
#include "zip_test_support.h"

namespace gantrix {
namespace {

using testing_support::incompressibleBytes;
using testing_support::ScratchDir;
using testing_support::textBytes;

struct Entry {
  EntryHeader header;
  std::string content;
  std::string path;  // the file holding the content, if it is packed from one
};

ByteSource sourceOf(const std::string& content) {
  return [&content, taken = size_t{0}](char* buffer, size_t capacity) mutable {
    // Short reads, as pipes and some file systems give.
    const size_t n = std::min({capacity, content.size() - taken, size_t{40000}});
    std::copy_n(content.data() + taken, n, buffer);
    taken += n;
    return n;
  };
}

std::string readAll(const std::string& path) {
  FileHandle file = FileHandle::openRead(path);
  std::string bytes;
  char buffer[65536];
  while (size_t n = file.read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

std::string packOneByOne(const std::string& path, const std::vector<Entry>& entries) {
  FileHandle file = FileHandle::createTruncate(path);
  ArchiveOutput out(file);
  auto compressor = makeDeflateCompressor();
  ZipWriter writer(out, *compressor);
  for (const Entry& entry : entries) {
    writer.beginEntry(entry.header);
    writer.writeEntryData(sourceOf(entry.content));
  }
  writer.finish();
  out.finish();
  file.close();
  return readAll(path);
}

// Entries with a `path` are packed from that file, the way createZip packs
// a build's files: read at their blocks' offsets on the deflate threads.
std::string packInParallel(const std::string& path, const std::vector<Entry>& entries,
                           unsigned threads) {
  FileHandle file = FileHandle::createTruncate(path);
  ZipFramer framer;
  PackResult packed;
  {
    PackPipeline pipeline(file, framer, threads);
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& entry = entries[i];
      if (entry.path.empty()) {
        pipeline.addEntry(i, entry.header, sourceOf(entry.content));
        continue;
      }
      FileHandle input = FileHandle::openRead(entry.path);
      const FileInfo info = input.info(entry.path);
      pipeline.addFile(i, entry.header,
                       std::make_shared<SteadyInput>(std::move(input), info, entry.path));
    }
    packed = pipeline.finish();
  }
  ArchiveOutput out(file, std::move(packed.sha), packed.size);
  framer.centralDirectory(out.offset(), [&out](std::string_view bytes) { out.write(bytes); });
  out.finish();
  file.close();
  return readAll(path);
}

TEST(PackBatchingTest, SmallEntriesPackAsTheyWouldAlone) {
  std::vector<Entry> entries;
  auto add = [&](std::string content, uint64_t sizeHint) {
    const std::string name = "e" + std::to_string(entries.size());
    entries.push_back(
        {{.name = name, .mode = 0100644, .modified = 1600000000, .sizeHint = sizeHint},
         std::move(content)});
  };
  auto addFile = [&](std::string content) {
    const uint64_t size = content.size();
    add(std::move(content), size);
  };
  addFile("");
  addFile("x");
  // More entries than one batch takes, so batches end on their count.
  for (int i = 0; i < 2100; ++i) addFile(textBytes(64 + i % 7, i));
  // At the size limit, one byte over it, and a large entry between small ones.
  addFile(textBytes(64 * 1024, 1));
  addFile(textBytes(64 * 1024 + 1, 2));
  addFile(textBytes(20, 3));
  addFile(incompressibleBytes(kDeflateBlockSize * 2 + 5, 4) + textBytes(1000, 5));
  addFile(textBytes(20, 6));
  // Batches that end on their bytes, incompressible entries stored.
  for (int i = 0; i < 40; ++i) addFile(incompressibleBytes(60 * 1024 + i, 100 + i));
  // Entries that grew after their size was taken: read as large ones, from
  // the bytes already read on; and one that shrank.
  add(textBytes(200 * 1024, 7), 10);
  add(incompressibleBytes(64 * 1024 + 1, 8), 64 * 1024);
  addFile(textBytes(30, 9));
  add(textBytes(5, 10), 60000);
  addFile(textBytes(30, 11));

  ScratchDir dir;
  const std::string expected = packOneByOne(dir / "plain.zip", entries);
  for (unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::string archive = dir / ("threads-" + std::to_string(threads) + ".zip");
    const std::string bytes = packInParallel(archive, entries, threads);
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected);
  }
}

// Each block of a file is read on its own, its window read again from the
// file: the blocks must still join into the stream the plain writer makes,
// at every size around the block boundaries and with matches that reach
// back across them.
TEST(PackBatchingTest, FilesReadAtTheirBlocksPackAsTheyWouldAlone) {
  const size_t block = kDeflateBlockSize;
  const size_t sizes[] = {kSmallEntry + 1, block - 1, block,
                          block + 1,       2 * block, 2 * block + kDeflateWindow + 3,
                          3 * block + 1};
  ScratchDir dir;
  std::vector<Entry> entries;
  for (size_t size : sizes) {
    // Text that repeats across block boundaries, an incompressible stretch
    // over one of them, and text again.
    std::string content = textBytes(size / 2, static_cast<int>(size % 97)) +
                          incompressibleBytes(size / 4, static_cast<int>(size % 89));
    content += textBytes(size - content.size(), static_cast<int>(size % 83));
    const std::string name = "f" + std::to_string(entries.size());
    entries.push_back({{.name = name, .mode = 0100644, .modified = 1600000000, .sizeHint = size},
                       content,
                       dir.write("in/" + name, content)});
    // A small entry between files, so that batches and blocks take turns.
    entries.push_back(
        {{.name = name + ".txt", .mode = 0100644, .modified = 1600000000, .sizeHint = 40},
         textBytes(40, static_cast<int>(size % 79))});
  }

  const std::string expected = packOneByOne(dir / "plain.zip", entries);
  for (unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::string bytes =
        packInParallel(dir / ("threads-" + std::to_string(threads) + ".zip"), entries, threads);
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected);
  }
}

}  // namespace
}  // namespace gantrix
