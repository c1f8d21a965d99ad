// Image files whose pixel data is really there, of any size: flat grey
// pictures that a full decoder reads back at the size their header announces.
// The emulator decodes what it receives, so images that are meant to reach it
// come from here; the header-only fixtures stay for the tool's own checks.
#pragma once

#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "unit/image_fixtures.h"

namespace gantrix::fixtures {

// Eight-bit RGB, every row unfiltered.
inline std::string decodablePNG(uint32_t width, uint32_t height) {
  std::string rows;
  rows.reserve(size_t{height} * (1 + size_t{width} * 3));
  for (uint32_t y = 0; y < height; ++y) rows += std::string(1 + size_t{width} * 3, '\0');
  uLongf packedSize = compressBound(rows.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9) != Z_OK)
    throw std::runtime_error("cannot deflate the PNG rows");
  packed.resize(packedSize);

  std::string out = "\x89PNG\r\n\x1A\n";
  std::string ihdr;
  appendBE32(ihdr, width);
  appendBE32(ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  appendPNGChunk(out, "IHDR", ihdr);
  appendPNGChunk(out, "IDAT", packed);
  appendPNGChunk(out, "IEND", "");
  return out;
}

// A three-component JPEG (luma sampled 2x2) in which every block is flat: one
// Huffman code of one bit stands for "no change" of the DC value and another
// for end-of-block, so the scan is all zero bits. Progressive files carry the
// DC scan only, which decoders render as the whole picture.
inline std::string decodableJPEG(uint16_t width, uint16_t height, bool progressive = false) {
  std::string out = "\xFF\xD8";
  out += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  out += std::string("\xFF\xDB\x00\x84", 4);
  for (char table : {'\x00', '\x01'}) out += table + std::string(64, '\x01');
  out += progressive ? "\xFF\xC2" : "\xFF\xC0";
  appendBE16(out, 17);
  out.push_back('\x08');
  appendBE16(out, height);
  appendBE16(out, width);
  out += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
  out += std::string("\xFF\xC4\x00\x26", 4) + '\x00' + oneCode + '\x10' + oneCode;
  out += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00", 12);
  out += progressive ? std::string("\x00\x00", 2) : std::string("\x3F\x00", 2);
  size_t units = size_t{(width + 15u) / 16u} * ((height + 15u) / 16u);
  size_t bits = units * 6 * (progressive ? 1 : 2);
  out += std::string(bits / 8, '\0');
  if (bits % 8 != 0) out.push_back(static_cast<char>((1u << (8 - bits % 8)) - 1));
  out += "\xFF\xD9";
  return out;
}

// One frame whose LZW data is a clear code and the end code: the decoder
// fills the frame with the background.
inline std::string decodableGIF(uint16_t width, uint16_t height) {
  std::string out = "GIF89a";
  appendLE16(out, width);
  appendLE16(out, height);
  out += std::string("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);
  out += ',';
  appendLE16(out, 0);
  appendLE16(out, 0);
  appendLE16(out, width);
  appendLE16(out, height);
  out += std::string("\x00\x02\x01\x2C\x00;", 6);
  return out;
}

inline std::string decodableWebP(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(size_t{width} * height * 3, 0x80);
  uint8_t* encoded = nullptr;
  size_t size =
      WebPEncodeLosslessRGB(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                            static_cast<int>(width * 3), &encoded);
  if (size == 0) throw std::runtime_error("cannot encode the WebP image");
  std::string out(reinterpret_cast<const char*>(encoded), size);
  WebPFree(encoded);
  return out;
}

}  // namespace gantrix::fixtures
