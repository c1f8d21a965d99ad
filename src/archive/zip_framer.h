// The bytes a ZIP archive puts around its entries' data: local header before
// each entry, data descriptor after it, then the central directory and the
// end records. Forward-only: every record is made from what is known when it
// is reached (data descriptors carry the sizes and CRC), so the archive can
// be written and checksummed in one pass. ZIP64 records are used where sizes
// or offsets pass the 32-bit limits.
//
// The bytes are a pure function of what is handed in (names, modes,
// modification times, offsets, sizes): nothing random, no current time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/entry_compressor.h"

namespace gantrix {

// What one entry's header records about its file.
struct EntryHeader {
  std::string name;      // "/"-separated, relative
  uint32_t mode = 0;     // st_mode: type and permission bits
  int64_t modified = 0;  // seconds since the epoch
  // The MS-DOS time and date fields in UTC rather than local time, so that
  // the bytes do not depend on the packing machine's time zone.
  bool universalTime = false;
  uint64_t sizeHint = 0;  // the expected size, to choose ZIP64 before writing
};

class ZipFramer {
 public:
  // Room for the records of `entries` entries, taken at once: a list of many
  // small files does not grow its records by doubling (and copying) them.
  void reserve(size_t entries) { records_.reserve(entries); }
  // The local header of the next entry, which starts at archive offset `offset`.
  std::string localHeader(const EntryHeader& header, uint64_t offset);
  // The data descriptor that ends the entry begun last, whose Deflate data is `data`.
  std::string dataDescriptor(const CompressedEntry& data);
  // The central directory and the end records, from archive offset `offset`,
  // handed to `emit` a record at a time.
  void centralDirectory(uint64_t offset, const std::function<void(std::string_view)>& emit) const;

 private:
  struct Record {
    EntryHeader header;
    uint64_t offset = 0;
    bool zip64Local = false;  // the local header announced 8-byte sizes
    CompressedEntry data;
    bool zip64() const;
  };
  std::string centralHeader(const Record& record) const;
  std::string endRecords(uint64_t directoryOffset, uint64_t directorySize) const;

  std::vector<Record> records_;
};

// The MS-DOS time and date fields (local time, or UTC when `universal`;
// 2-second steps, 1980 to 2107).
std::pair<uint16_t, uint16_t> dosTimeDate(int64_t unixSeconds, bool universal = false);

}  // namespace gantrix
