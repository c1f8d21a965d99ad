#include "archive/entry_compressor.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <vector>

#include <fmt/format.h>

#include "app/error.h"

namespace gantrix {
namespace {

constexpr size_t kInputSize = 256 * 1024;
constexpr size_t kOutputSize = 256 * 1024;

class IsalDeflate final : public EntryCompressor {
 public:
  IsalDeflate() : levelBuffer_(ISAL_DEF_LVL1_DEFAULT), input_(kInputSize), output_(kOutputSize) {}

  CompressedEntry compress(const ByteSource& source, ByteSink& sink) override {
    isal_zstream stream{};
    isal_deflate_init(&stream);
    stream.level = 1;
    stream.level_buf = levelBuffer_.data();
    stream.level_buf_size = static_cast<uint32_t>(levelBuffer_.size());
    stream.flush = NO_FLUSH;
    stream.gzip_flag = IGZIP_DEFLATE;

    CompressedEntry entry;
    // The stream's own counters are 32-bit; entries can exceed 4 GiB, so the
    // sizes are counted here.
    do {
      size_t n = source(reinterpret_cast<char*>(input_.data()), input_.size());
      entry.crc32 = crc32_gzip_refl(entry.crc32, input_.data(), n);
      entry.uncompressedSize += n;
      stream.next_in = input_.data();
      stream.avail_in = static_cast<uint32_t>(n);
      stream.end_of_stream = n == 0;
      do {
        stream.next_out = output_.data();
        stream.avail_out = static_cast<uint32_t>(output_.size());
        int status = isal_deflate(&stream);
        if (status != COMP_OK) throw plainError(fmt::format("deflate failed ({})", status));
        size_t produced = output_.size() - stream.avail_out;
        sink.write(reinterpret_cast<const char*>(output_.data()), produced);
        entry.compressedSize += produced;
      } while (stream.avail_out == 0);
    } while (stream.internal_state.state != ZSTATE_END);
    return entry;
  }

 private:
  std::vector<uint8_t> levelBuffer_;
  std::vector<uint8_t> input_;
  std::vector<uint8_t> output_;
};

}  // namespace

std::unique_ptr<EntryCompressor> makeDeflateCompressor() {
  return std::make_unique<IsalDeflate>();
}

}  // namespace gantrix
