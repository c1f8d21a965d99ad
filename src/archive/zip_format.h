// The fixed vocabulary of the ZIP container (PKWARE application note): record
// signatures, field limits and little-endian field coding, shared by the
// writer and the central-directory reader.
#pragma once

#include <cstdint>
#include <string>

namespace gantrix::zip {

// put32() writes the low byte first, so this value stands in the file as 50 4b 03 04.
inline constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr uint32_t kDataDescriptorSignature = 0x08074b50;
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;

// Fixed parts only: the name, extra field and comment come on top. The reader also uses the
// central size as the least an entry can occupy.
inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kEndSize = 22;
inline constexpr size_t kZip64EndSize = 56;
inline constexpr size_t kZip64LocatorSize = 20;

inline constexpr uint16_t kZip64ExtraID = 0x0001;
inline constexpr uint16_t kTimestampExtraID = 0x5455;  // extended timestamp, mtime only

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflate = 8;
inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagUTF8 = 0x0800;

inline constexpr uint16_t kVersion20 = 20;  // Deflate
inline constexpr uint16_t kVersion45 = 45;  // ZIP64
inline constexpr uint16_t kCreatorFAT = 0;
inline constexpr uint16_t kCreatorUnix = 3;
inline constexpr uint16_t kCreatorNTFS = 11;
inline constexpr uint16_t kCreatorVFAT = 14;
inline constexpr uint16_t kCreatorMacOSX = 19;
inline constexpr uint32_t kDOSReadOnly = 0x01;
inline constexpr uint32_t kDOSDirectory = 0x10;

// A field holding its maximum means the real value is in a ZIP64 record. A value equal to the
// maximum therefore needs ZIP64 too, which is why the limits are tested with >=.
inline constexpr uint16_t kMax16 = 0xffff;
inline constexpr uint32_t kMax32 = 0xffffffff;

// Low byte first whatever the host's byte order: 0x1234 is appended as 34 12.
inline void put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}
inline void put32(std::string& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value & 0xffff));
  put16(out, static_cast<uint16_t>(value >> 16));
}
inline void put64(std::string& out, uint64_t value) {
  put32(out, static_cast<uint32_t>(value & 0xffffffff));
  put32(out, static_cast<uint32_t>(value >> 32));
}

// The caller must have two readable bytes at p; alignment does not matter because bytes are read
// singly.
inline uint16_t get16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// The cast comes before the shift because a 16-bit value promotes to signed int, which a high half
// of 0x8000 or more would overflow.
inline uint32_t get32(const unsigned char* p) {
  return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16;
}
// Widened before the shift, since shifting a 32-bit value by 32 is undefined.
inline uint64_t get64(const unsigned char* p) {
  return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32;
}

}  // namespace gantrix::zip
