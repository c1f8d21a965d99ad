// Zip archives laid out byte by byte, independent of the tool's writer, so a
// test can make one that lies about its contents.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gantrix::e2e {

inline void appendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A zip of stored entries, laid out by hand; `crcDelta` is added to the
// CRC-32 that both headers record for the first entry, so it can lie.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries,
                             uint32_t crcDelta = 0) {
  std::string out;
  std::string directory;
  for (const auto& [name, data] : entries) {
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
    if (&name == &entries.front().first) crc += crcDelta;
    auto size = static_cast<uint32_t>(data.size());
    auto nameSize = static_cast<uint32_t>(name.size());
    auto offset = static_cast<uint32_t>(out.size());
    out += "PK\x03\x04";
    appendLittleEndian(out, 20, 2);  // version needed
    appendLittleEndian(out, 0, 2);   // flags
    appendLittleEndian(out, 0, 2);   // stored
    appendLittleEndian(out, 0, 4);   // time and date
    appendLittleEndian(out, crc, 4);
    appendLittleEndian(out, size, 4);
    appendLittleEndian(out, size, 4);
    appendLittleEndian(out, nameSize, 2);
    appendLittleEndian(out, 0, 2);
    out += name + data;
    directory += "PK\x01\x02";
    appendLittleEndian(directory, 20, 2);  // made by MS-DOS
    appendLittleEndian(directory, 20, 2);
    appendLittleEndian(directory, 0, 2);
    appendLittleEndian(directory, 0, 2);
    appendLittleEndian(directory, 0, 4);
    appendLittleEndian(directory, crc, 4);
    appendLittleEndian(directory, size, 4);
    appendLittleEndian(directory, size, 4);
    appendLittleEndian(directory, nameSize, 2);
    appendLittleEndian(directory, 0, 2);  // extra
    appendLittleEndian(directory, 0, 2);  // comment
    appendLittleEndian(directory, 0, 2);  // disk
    appendLittleEndian(directory, 0, 2);  // internal attributes
    appendLittleEndian(directory, 0, 4);  // external attributes
    appendLittleEndian(directory, offset, 4);
    directory += name;
  }
  auto directoryOffset = static_cast<uint32_t>(out.size());
  out += directory + "PK\x05\x06";
  appendLittleEndian(out, 0, 4);
  appendLittleEndian(out, static_cast<uint32_t>(entries.size()), 2);
  appendLittleEndian(out, static_cast<uint32_t>(entries.size()), 2);
  appendLittleEndian(out, static_cast<uint32_t>(directory.size()), 4);
  appendLittleEndian(out, directoryOffset, 4);
  appendLittleEndian(out, 0, 2);
  return out;
}

}  // namespace gantrix::e2e
