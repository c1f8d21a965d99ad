// Image files made in code: just enough of each format for a header reader,
// at any size, so tests can sit on the exact edges of a slot.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace gantrix::fixtures {

inline void appendBE32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}
inline void appendBE16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}
inline void appendLE16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value));
  out.push_back(static_cast<char>(value >> 8));
}
inline void appendLE24(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 24; shift += 8) out.push_back(static_cast<char>(value >> shift));
}
inline void appendLE32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

inline void appendPNGChunk(std::string& out, const std::string& type, const std::string& data) {
  appendBE32(out, static_cast<uint32_t>(data.size()));
  std::string body = type + data;
  out += body;
  appendBE32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// Signature, an 8-bit RGB IHDR, one empty IDAT and IEND.
inline std::string png(uint32_t width, uint32_t height) {
  std::string out = "\x89PNG\r\n\x1A\n";
  std::string ihdr;
  appendBE32(ihdr, width);
  appendBE32(ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  appendPNGChunk(out, "IHDR", ihdr);
  appendPNGChunk(out, "IDAT", "");
  appendPNGChunk(out, "IEND", "");
  return out;
}

// SOI, a JFIF APP0, `metadataBytes` of comment segments, a baseline (SOF0) or
// progressive (SOF2) frame header for three components, EOI.
inline std::string jpeg(uint16_t width, uint16_t height, bool progressive = false,
                        size_t metadataBytes = 0) {
  std::string out = "\xFF\xD8";
  out += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  while (metadataBytes > 0) {
    size_t chunk = metadataBytes < 65533 ? metadataBytes : 65533;
    out += "\xFF\xFE";
    appendBE16(out, static_cast<uint16_t>(chunk + 2));
    out += std::string(chunk, 'm');
    metadataBytes -= chunk;
  }
  out += progressive ? "\xFF\xC2" : "\xFF\xC0";
  appendBE16(out, 17);
  out.push_back('\x08');
  appendBE16(out, height);
  appendBE16(out, width);
  out += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  out += "\xFF\xD9";
  return out;
}

inline std::string gif(uint16_t width, uint16_t height) {
  std::string out = "GIF89a";
  appendLE16(out, width);
  appendLE16(out, height);
  out += std::string("\x00\x00\x00;", 4);
  return out;
}

inline std::string riff(const std::string& chunks) {
  std::string out = "RIFF";
  appendLE32(out, static_cast<uint32_t>(4 + chunks.size()));
  return out + "WEBP" + chunks;
}

inline std::string riffChunk(const std::string& type, const std::string& data) {
  std::string out = type;
  appendLE32(out, static_cast<uint32_t>(data.size()));
  out += data;
  if (data.size() % 2 == 1) out.push_back('\0');
  return out;
}

inline std::string vp8lChunk(uint32_t width, uint32_t height) {
  std::string data = "\x2F";
  appendLE32(data, (width - 1) | ((height - 1) << 14));
  return riffChunk("VP8L", data);
}

// Lossy: a key frame's tag, the start code and the two 14-bit dimensions.
inline std::string webpLossy(uint16_t width, uint16_t height) {
  std::string data = std::string("\x10\x00\x00\x9D\x01\x2A", 6);
  appendLE16(data, width);
  appendLE16(data, height);
  return riff(riffChunk("VP8 ", data));
}

inline std::string webpLossless(uint32_t width, uint32_t height) {
  return riff(vp8lChunk(width, height));
}

// Extended: a VP8X canvas followed by a lossless image of the same size.
inline std::string webpExtended(uint32_t width, uint32_t height) {
  std::string data(4, '\0');
  appendLE24(data, width - 1);
  appendLE24(data, height - 1);
  return riff(riffChunk("VP8X", data) + vp8lChunk(width, height));
}

inline std::string bmp(uint32_t width, uint32_t height) {
  std::string out = "BM";
  appendLE32(out, 54);
  appendLE32(out, 0);
  appendLE32(out, 54);
  appendLE32(out, 40);
  appendLE32(out, width);
  appendLE32(out, height);
  appendLE16(out, 1);
  appendLE16(out, 24);
  out += std::string(24, '\0');
  return out;
}

// Writes the bytes, then grows the file with zeros to `size` bytes when that
// is larger, so a valid header can weigh exactly a slot's limit.
inline void writeFile(const std::string& path, const std::string& bytes, int64_t size = -1) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  for (int64_t left = size - static_cast<int64_t>(bytes.size()); left > 0;) {
    static const std::string zeros(65536, '\0');
    int64_t count = left < 65536 ? left : 65536;
    out.write(zeros.data(), count);
    left -= count;
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace gantrix::fixtures
