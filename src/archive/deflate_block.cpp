#include "archive/deflate_block.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <optional>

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

// A non-final stored block holding one byte: the header byte (no final bit,
// type 00, padding), the length 1, its complement, the byte.
constexpr size_t kPrimedPrefix = kStoredHeader + 1;

void writePrimedPrefix(char first, char* out) {
  const char prefix[kPrimedPrefix] = {0,    1, 0, static_cast<char>(0xfe), static_cast<char>(0xff),
                                      first};
  std::memcpy(out, prefix, kPrimedPrefix);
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
    const std::string_view sample = data.substr(offset, kSampleSize);
    // Primed with its own first byte, for the reason deflateInto gives:
    // otherwise the verdict on a block could depend on where its stream lives.
    const BlockInput input{
        .dictionary = sample.substr(0, 1), .data = sample.substr(1), .last = true};
    // A sample that does not fit in its own size did not shrink at all.
    const std::optional<size_t> size =
        deflateStream(input, reinterpret_cast<char*>(sampleOutput_.data()), sampleOutput_.size());
    sampled += kSampleSize;
    deflated += size ? *size + 1 : kSampleSize;
  }
  return deflated * 100 < sampled * 99;
}

// Deflates into room for one byte less than the stored form; false when it
// does not fit, so a block is deflated only when that makes it smaller.
bool BlockDeflater::deflateInto(const BlockInput& input, DeflatedBlock& out) {
  const size_t room = storedSize(input.data.size()) - 1;
  reserve(out, room);
  char* buffer = out.buffer.get();
  std::optional<size_t> size;
  if (input.dictionary.empty() && !input.data.empty()) {
    // ISA-L 2.30's level-1 body, starting a stream with no history, hashes
    // a register that still holds the stream's address instead of the third
    // input byte. Every match is verified, so the output stays valid, but
    // which match is taken then depends on where the stream struct lives
    // (thread stack, address layout) and the archive's bytes vary between
    // runs. So no stream starts without history: the entry's first byte goes
    // out as a 1-byte stored block and primes the rest as its dictionary, at
    // a cost of about four bytes per entry. (An empty block never reaches
    // that path.)
    if (room < kPrimedPrefix) return false;
    writePrimedPrefix(input.data[0], buffer);
    const BlockInput rest{
        .dictionary = input.data.substr(0, 1), .data = input.data.substr(1), .last = input.last};
    size = deflateStream(rest, buffer + kPrimedPrefix, room - kPrimedPrefix);
    if (size) *size += kPrimedPrefix;
  } else {
    size = deflateStream(input, buffer, room);
  }
  if (!size) return false;
  out.size = *size;
  out.pieces.assign(1, std::string_view(buffer, out.size));
  out.stored = false;
  return true;
}

// The input deflated into `room` bytes at `out`, continuing from its
// dictionary and ending as deflateInto describes; nothing when it does not fit.
std::optional<size_t> BlockDeflater::deflateStream(const BlockInput& input, char* out,
                                                   size_t room) {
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
  stream.next_out = reinterpret_cast<uint8_t*>(out);
  stream.avail_out = static_cast<uint32_t>(room);
  for (;;) {
    const uint32_t inBefore = stream.avail_in, outBefore = stream.avail_out;
    const auto stateBefore = stream.internal_state.state;
    int status = isal_deflate(&stream);
    if (status != COMP_OK) throw plainError(fmt::format("deflate failed ({})", status));
    if (finished(stream, input.last)) break;
    if (stream.avail_out == 0) return std::nullopt;
    if (stream.avail_in == inBefore && stream.avail_out == outBefore &&
        stream.internal_state.state == stateBefore)
      throw plainError("deflate made no progress");
  }
  return room - stream.avail_out;
}

}  // namespace gantrix
