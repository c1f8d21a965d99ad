#include "archive/deflate_block.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/error.h"

namespace gantrix {
namespace {

constexpr size_t kStoredMax = 65535;
constexpr size_t kStoredHeader = 5;

// Sampling: a few slices spread over the block, deflated on their own. Blocks
// shorter than this are simply deflated: the attempt costs little.
constexpr size_t kSampleSize = 8 * 1024;
constexpr size_t kSamples = 4;
constexpr size_t kSampledFrom = 64 * 1024;

uint8_t* bytes(std::string_view text) {
  // ISA-L takes non-const pointers to input it only reads.
  return reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
}

void reserve(DeflatedBlock& out, size_t capacity) {
  if (out.capacity >= capacity) return;
  out.buffer.reset(new char[capacity]);  // not zeroed: every byte used is written first
  out.capacity = capacity;
}

// Stored blocks straight from the input: five header bytes (final bit, the
// length and its complement) before each run of up to 65535 bytes.
void encodeStored(const BlockInput& input, DeflatedBlock& out) {
  const std::string_view data = input.data;
  const size_t blocks = std::max<size_t>(1, (data.size() + kStoredMax - 1) / kStoredMax);
  reserve(out, blocks * kStoredHeader);
  out.pieces.clear();
  for (size_t i = 0; i < blocks; ++i) {
    const size_t offset = i * kStoredMax;
    const size_t length = std::min(kStoredMax, data.size() - offset);
    char* header = out.buffer.get() + i * kStoredHeader;
    header[0] = static_cast<char>(input.last && i + 1 == blocks ? 1 : 0);
    header[1] = static_cast<char>(length & 0xff);
    header[2] = static_cast<char>(length >> 8);
    header[3] = static_cast<char>(~length & 0xff);
    header[4] = static_cast<char>((~length >> 8) & 0xff);
    out.pieces.emplace_back(header, kStoredHeader);
    if (length > 0) out.pieces.push_back(data.substr(offset, length));
  }
  out.size = storedSize(data.size());
  out.stored = true;
}

// Whether the stream has written everything it was given: the final block
// for the entry's last, the sync-flush marker otherwise, and nothing left in
// the stream's own small holding buffer for want of room.
bool finished(const isal_zstream& stream, bool last) {
  const isal_zstate& state = stream.internal_state;
  if (state.tmp_out_start != state.tmp_out_end) return false;
  if (last) return state.state == ZSTATE_END;
  return stream.avail_in == 0 && state.state == ZSTATE_NEW_HDR;
}

}  // namespace

size_t storedSize(size_t size) {
  return size + kStoredHeader * std::max<size_t>(1, (size + kStoredMax - 1) / kStoredMax);
}

BlockDeflater::BlockDeflater() : levelBuffer_(ISAL_DEF_LVL1_DEFAULT), sampleOutput_(kSampleSize) {}

BlockDeflater::~BlockDeflater() = default;

void BlockDeflater::deflate(const BlockInput& input, DeflatedBlock& out) {
  out.crc32 = crc32_gzip_refl(0, bytes(input.data), input.data.size());
  if (worthDeflating(input.data) && deflateInto(input, out)) return;
  encodeStored(input, out);
}

// Judged by samples so that incompressible data costs a few percent of a
// deflate pass: a block is deflated unless its samples shrink by less than 1%.
bool BlockDeflater::worthDeflating(std::string_view data) {
  if (data.size() < kSampledFrom) return true;
  size_t sampled = 0, deflated = 0;
  for (size_t i = 0; i < kSamples; ++i) {
    const size_t offset = (data.size() - kSampleSize) * i / (kSamples - 1);
    isal_zstream stream{};
    isal_deflate_stateless_init(&stream);
    // The stateless init leaves the window size unset; it must not be
    // whatever the stack held, or the verdict on a block could vary.
    stream.hist_bits = 0;
    stream.level = 1;
    stream.level_buf = levelBuffer_.data();
    stream.level_buf_size = static_cast<uint32_t>(levelBuffer_.size());
    stream.gzip_flag = IGZIP_DEFLATE;
    stream.end_of_stream = 1;
    stream.next_in = bytes(data.substr(offset, kSampleSize));
    stream.avail_in = kSampleSize;
    stream.next_out = sampleOutput_.data();
    stream.avail_out = static_cast<uint32_t>(sampleOutput_.size());
    // A sample that does not fit in its own size did not shrink at all.
    int status = isal_deflate_stateless(&stream);
    if (status != COMP_OK && status != STATELESS_OVERFLOW)
      throw plainError(fmt::format("deflate failed ({})", status));
    sampled += kSampleSize;
    deflated += status == COMP_OK ? sampleOutput_.size() - stream.avail_out : kSampleSize;
  }
  return deflated * 100 < sampled * 99;
}

// Deflates into room for one byte less than the stored form; false when it
// does not fit, so a block is deflated only when that makes it smaller.
bool BlockDeflater::deflateInto(const BlockInput& input, DeflatedBlock& out) {
  const size_t room = storedSize(input.data.size()) - 1;
  reserve(out, room);
  isal_zstream stream;
  isal_deflate_init(&stream);
  stream.level = 1;
  stream.level_buf = levelBuffer_.data();
  stream.level_buf_size = static_cast<uint32_t>(levelBuffer_.size());
  stream.gzip_flag = IGZIP_DEFLATE;
  stream.flush = input.last ? NO_FLUSH : SYNC_FLUSH;
  stream.end_of_stream = input.last ? 1 : 0;
  if (!input.dictionary.empty() &&
      isal_deflate_set_dict(&stream, bytes(input.dictionary),
                            static_cast<uint32_t>(input.dictionary.size())) != COMP_OK)
    throw plainError("deflate dictionary refused");
  stream.next_in = bytes(input.data);
  stream.avail_in = static_cast<uint32_t>(input.data.size());
  stream.next_out = reinterpret_cast<uint8_t*>(out.buffer.get());
  stream.avail_out = static_cast<uint32_t>(room);
  for (;;) {
    const uint32_t inBefore = stream.avail_in, outBefore = stream.avail_out;
    const auto stateBefore = stream.internal_state.state;
    int status = isal_deflate(&stream);
    if (status != COMP_OK) throw plainError(fmt::format("deflate failed ({})", status));
    if (finished(stream, input.last)) break;
    if (stream.avail_out == 0) return false;
    if (stream.avail_in == inBefore && stream.avail_out == outBefore &&
        stream.internal_state.state == stateBefore)
      throw plainError("deflate made no progress");
  }
  out.size = room - stream.avail_out;
  out.pieces.assign(1, std::string_view(out.buffer.get(), out.size));
  out.stored = false;
  return true;
}

}  // namespace gantrix
