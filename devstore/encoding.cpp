/*
 * Two stateless helpers that share nothing: one packs bytes into the gzip format with zlib, the
 * other turns base64 text back into bytes.
 */
#include "encoding.h"

#include <zlib.h>

#include <stdexcept>

namespace devstore {

std::string gzipBytes(std::string_view bytes) {
  z_stream stream{};
  // 15 window bits plus 16 selects the gzip wrapper instead of zlib's.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::runtime_error("cannot set up gzip");
  // deflateBound gives the largest size this stream can need, so a single deflate call with
  // Z_FINISH can take the whole input; the string is then cut to total_out.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("gzip failed");
  return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  auto valueOf = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two '=' come off the end; one anywhere else makes valueOf return -1 and the whole text
  // is refused.
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    int value = valueOf(text[i]);
    if (value < 0) return std::nullopt;
    // Each character adds 6 bits and a byte leaves once 8 are waiting. "TWE=" has three
    // characters, 18 bits: it yields "Ma" and the last 2 bits are dropped.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return out;
}

}  // namespace devstore
