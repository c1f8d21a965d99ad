/*
 * Checks that data deflated block by block can be read back by zlib, whether a block comes out
 * compressed or stored. Single blocks go through BlockDeflater and are inflated with the
 * dictionary they were primed with. Whole entries are read through a ByteSource into two
 * alternating buffers, where each block takes its window from the one before, and the joined
 * output must inflate as one stream. Checksums and sizes are compared with values worked out
 * separately, and random data forces the stored form.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/deflate_block.h"
#include "archive/entry_blocks.h"
#include "zip_test_support.h"

namespace gantrix {
namespace {

using testing_support::incompressibleBytes;
using testing_support::textBytes;

constexpr size_t kBlock = kDeflateBlockSize;

// Copies the pieces into one string that stays valid when the caller deflates the next block into
// the same object.
std::string joined(const DeflatedBlock& block) {
  std::string bytes;
  for (std::string_view piece : block.pieces) bytes += piece;
  return bytes;
}

// The two flags are separate because a block from the middle of an entry is correct without ending
// the stream.
struct Inflated {
  std::string data;
  bool ended = false;  // the final block was reached
  bool ok = false;
};

// zlib, an independent decoder, with the dictionary the block was primed with.
Inflated inflateRaw(std::string_view dictionary, std::string_view stream) {
  Inflated result;
  z_stream z{};
  // Negative window bits select raw Deflate with no zlib header or trailer; 15 stands for the full
  // 32 KB window.
  if (inflateInit2(&z, -15) != Z_OK) return result;
  // A raw stream has no header to ask for a dictionary, so it is set before the first input is
  // decoded.
  if (!dictionary.empty())
    inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  char buffer[1 << 16];
  // A full output buffer may leave decoded bytes waiting after the input is used up, so the loop
  // also goes on while avail_out is 0. The zeroed struct starts it at 0, so inflate runs at least
  // once.
  while (status == Z_OK && (z.avail_in > 0 || z.avail_out == 0)) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_SYNC_FLUSH);
    // Only the part that was filled counts: 65536 bytes less what is still free.
    result.data.append(buffer, sizeof buffer - z.avail_out);
  }
  result.ended = status == Z_STREAM_END;
  // Leftover input means bytes after the final block, which is an error even though the stream
  // itself decoded.
  result.ok = (status == Z_OK || status == Z_STREAM_END) && z.avail_in == 0;
  inflateEnd(&z);
  return result;
}

uint32_t zlibCRC(std::string_view data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

TEST(DeflateBlockTest, EachBlockInflatesToItsData) {
  const std::string window = textBytes(kDeflateWindow, 1);
  struct Case {
    const char* name;
    std::string dictionary, data;
    bool last, stored;
  };
  // 65535 bytes is the most that one stored block can hold, as its length field has 16 bits. The
  // random rows cover both ways to the stored form, with sampling and without.
  const Case cases[] = {
      {"empty entry", "", "", true, false},
      {"text", "", textBytes(300000, 2), true, false},
      {"text after a window", window, textBytes(300000, 3), false, false},
      {"random, sampled", window, incompressibleBytes(300000, 4), false, true},
      {"random, last", "", incompressibleBytes(200000, 5), true, true},
      {"random, too small to sample", "", incompressibleBytes(1000, 6), true, true},
      {"one stored block exactly", "", incompressibleBytes(65535, 7), true, true},
  };
  // One deflater and one output serve every row, so anything left over from an earlier block would
  // show up as a wrong result.
  BlockDeflater deflater;
  DeflatedBlock out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deflater.deflate({.dictionary = c.dictionary, .data = c.data, .last = c.last}, out);
    std::string bytes = joined(out);
    EXPECT_EQ(out.size, bytes.size());
    EXPECT_EQ(out.crc32, zlibCRC(c.data));
    EXPECT_EQ(out.stored, c.stored);
    if (c.stored) {
      EXPECT_EQ(bytes.size(), storedSize(c.data.size()));
    } else {
      // Deflated output is kept only when it beats the stored form, so it has to be strictly
      // smaller.
      EXPECT_LT(bytes.size(), storedSize(c.data.size()));
    }
    Inflated back = inflateRaw(c.dictionary, bytes);
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.ended, c.last);
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of kilobytes.
    EXPECT_TRUE(back.data == c.data);
  }
}

// Matches reach into the dictionary: data that repeats it costs next to
// nothing, where on its own it would not shrink at all.
TEST(DeflateBlockTest, DictionaryReachesBackIntoThePreviousBlock) {
  const std::string window = incompressibleBytes(kDeflateWindow, 8);
  // Each byte of the data equals the one kDeflateWindow - 100 places back, just within reach of a
  // match.
  const std::string data = window.substr(100);
  BlockDeflater deflater;
  DeflatedBlock out;
  deflater.deflate({.dictionary = window, .data = data, .last = true}, out);
  EXPECT_FALSE(out.stored);
  EXPECT_LT(out.size, 1000u);
  EXPECT_TRUE(inflateRaw(window, joined(out)).data == data);
}

// Reads as large as asked for, or of odd sizes as a pipe might give them.
ByteSource sourceOf(std::string_view data, size_t& position, bool trickle) {
  // Keeps a reference to `position` and a view of the data, so both must outlive the source.
  return [data, &position, trickle](char* buffer, size_t capacity) {
    size_t n = std::min(capacity, data.size() - position);
    // The limit is never below 1, so a short read cannot be taken for the end of the data. From
    // position 0 the reads are 1, 2, 4, 8 bytes and so on, wrapping at 70001.
    if (trickle) n = std::min(n, 1 + position % 70001);
    std::copy_n(data.data() + position, n, buffer);
    position += n;
    return n;
  };
}

struct Cut {
  std::vector<size_t> sizes;  // of each block's data
  std::string stream;         // the blocks' Deflate bytes, joined
  size_t stored = 0;          // blocks written as stored
  CompressedEntry entry;
};

Cut cutAndDeflate(const ByteSource& source) {
  Cut cut;
  // Two buffers are enough: while one is filled, the other still holds the previous block, whose
  // data the next window comes from.
  BlockBuffer buffers[2];
  BlockDeflater deflater;
  DeflatedBlock out;
  // Null for the first block, which has nothing before it.
  const BlockBuffer* previous = nullptr;
  for (size_t turn = 0;; turn ^= 1) {
    buffers[turn].fill(source, previous);
    deflater.deflate(buffers[turn].input(), out);
    cut.sizes.push_back(buffers[turn].dataSize());
    cut.stream += joined(out);
    cut.stored += out.stored ? 1 : 0;
    addBlock(cut.entry, out, buffers[turn].dataSize());
    // Checked after the block has been added, so a source with no data still yields one block, of
    // size 0.
    if (buffers[turn].last()) return cut;
    previous = &buffers[turn];
  }
}

// Blocks fall at fixed offsets whatever sizes the reads return, and join
// into one Deflate stream, stored and deflated blocks alike.
TEST(DeflateBlockTest, EntriesCutAtFixedOffsetsJoinIntoOneStream) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<size_t> sizes;
  };
  // The last row adds up to 3.25 blocks. The random part runs from 1 to 2.25, so the third block
  // changes from random to text partway through.
  const Case cases[] = {
      {"empty", "", {0}},
      {"one byte", "x", {1}},
      {"one block exactly", textBytes(kBlock, 9), {kBlock}},
      {"one byte more", textBytes(kBlock + 1, 10), {kBlock, 1}},
      {"text, random, text",
       textBytes(kBlock, 11) + incompressibleBytes(kBlock + kBlock / 4, 12) + textBytes(kBlock, 13),
       {kBlock, kBlock, kBlock, kBlock / 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t position = 0, wholePosition = 0;
    Cut trickled = cutAndDeflate(sourceOf(c.data, position, true));
    Cut whole = cutAndDeflate(sourceOf(c.data, wholePosition, false));
    EXPECT_EQ(trickled.sizes, c.sizes);
    // The size of the reads must not influence a single output byte.
    EXPECT_TRUE(whole.stream == trickled.stream);

    // No dictionary is needed here: each block's window is the output that the decoder has just
    // produced.
    Inflated back = inflateRaw("", trickled.stream);
    EXPECT_TRUE(back.ok && back.ended);
    EXPECT_TRUE(back.data == c.data);
    // The entry's checksum is built up block by block and must equal one taken over all the data
    // at once.
    EXPECT_EQ(trickled.entry.crc32, zlibCRC(c.data));
    EXPECT_EQ(trickled.entry.uncompressedSize, c.data.size());
    EXPECT_EQ(trickled.entry.compressedSize, trickled.stream.size());
  }
}

TEST(DeflateBlockTest, IncompressibleBlocksAreStoredAmongDeflatedOnes) {
  // Together 3.5 blocks, so four cuts. The random part fills the second and third exactly, which
  // makes the two stored ones.
  const std::string data =
      textBytes(kBlock, 14) + incompressibleBytes(2 * kBlock, 15) + textBytes(kBlock / 2, 16);
  size_t position = 0;
  Cut cut = cutAndDeflate(sourceOf(data, position, true));
  EXPECT_EQ(cut.sizes.size(), 4u);
  EXPECT_EQ(cut.stored, 2u);
  // The stored blocks take slightly more than 2 * kBlock, so the 1.5 blocks of text must shrink to
  // less than half a block.
  EXPECT_LT(cut.stream.size(), 2 * kBlock + kBlock / 2);
  EXPECT_TRUE(inflateRaw("", cut.stream).data == data);
}

}  // namespace
}  // namespace gantrix
