/*
 * Builds each framing record as a little string of bytes and returns it or hands it to a callback,
 * so the caller does the writing and tracks offsets. Each entry takes one localHeader() call, then
 * its Deflate data, then one dataDescriptor() call before the next entry starts;
 * centralDirectory() comes last. The shared state is records_: localHeader() appends a record,
 * dataDescriptor() fills in the sizes and CRC of the newest one, and centralDirectory() turns them
 * all into directory entries in the same order. Flags, timestamps and DOS dates come from the same
 * helpers for local and central headers, which keeps the two in agreement.
 */
#include "archive/zip_framer.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "archive/zip_format.h"
#include "sys/local_time.h"
#include "sys/mode_bits.h"

namespace gantrix {
namespace {

using namespace zip;

// Entries expected this close to 4 GiB get ZIP64 local headers up front:
// Deflate can grow incompressible data slightly, and a descriptor's field
// width must be known when the local header is written.
constexpr uint64_t kZip64Threshold = 0xf0000000;

// True when the name has a multi-byte character and every sequence is well formed by its lead and
// continuation bytes. A plain ASCII name needs no flag, and a name that fails the check goes out
// with its bytes unchanged and unflagged. For bytes C3 A9, the lead gives length 2 and A9 passes
// as a continuation, so the result is true.
bool needsUTF8Flag(std::string_view name) {
  bool nonASCII = false;
  for (size_t i = 0; i < name.size();) {
    auto lead = static_cast<unsigned char>(name[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xe  ? 3
                 : (lead >> 3) == 0x1e ? 4
                                       : 0;
    // A zero length means a stray continuation byte or an invalid lead. The size check keeps
    // name[i + k] below inside the string when the last sequence is cut short.
    if (length == 0 || i + length > name.size()) return false;
    for (int k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(name[i + k]) & 0xc0) != 0x80) return false;
    nonASCII |= length > 1;
    i += length;
  }
  return nonASCII;
}

uint16_t entryFlags(const EntryHeader& header) {
  return kFlagDataDescriptor | (needsUTF8Flag(header.name) ? kFlagUTF8 : 0);
}

// The extra field stores the time as an unsigned 32-bit number, so a time outside that range gets
// no field and leaves just the DOS date.
bool hasTimestamp(int64_t modified) {
  return modified >= 0 && modified <= int64_t{kMax32};
}

// The extended-timestamp field: flag 1 (modification time) and the time.
void putTimestampExtra(std::string& out, int64_t modified) {
  if (!hasTimestamp(modified)) return;
  put16(out, kTimestampExtraID);
  // The payload length: one flag byte and four time bytes.
  put16(out, 5);
  out += '\x01';
  put32(out, static_cast<uint32_t>(modified));
}

// The Unix mode fills the upper 16 bits and the DOS attributes the low ones. A regular file with
// mode 0100644 gives 0x81A40000; without owner write permission the read-only bit is added.
uint32_t externalAttributes(uint32_t mode) {
  uint32_t attributes = mode << 16;
  if ((mode & mode::kOwnerWrite) == 0) attributes |= kDOSReadOnly;
  if (mode::isDirectory(mode)) attributes |= kDOSDirectory;
  return attributes;
}

// The calendar in UTC, worked out without the system's time-zone data.
bool universalTime(int64_t unixSeconds, std::tm& out) {
  using namespace std::chrono;
  sys_seconds time{seconds{unixSeconds}};
  // floor rounds down even before 1970, so the clock part is never negative: -1 becomes 31
  // December 1969, 23:59:59.
  sys_days day = floor<days>(time);
  year_month_day date{day};
  hh_mm_ss clock{time - day};
  if (!date.ok()) return false;
  out.tm_year = static_cast<int>(date.year()) - 1900;
  out.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  out.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  out.tm_hour = static_cast<int>(clock.hours().count());
  out.tm_min = static_cast<int>(clock.minutes().count());
  out.tm_sec = static_cast<int>(clock.seconds().count());
  return true;
}

}  // namespace

// Packs hour, minute and half-seconds into one field, and years since 1980, month and day into the
// other. 2024-03-15 13:45:31 gives 0x6DAF and 0x586F; the odd second is lost.
std::pair<uint16_t, uint16_t> dosTimeDate(int64_t unixSeconds, bool universal) {
  std::tm local{};
  bool known = universal ? universalTime(unixSeconds, local) : localTime(unixSeconds, local);
  // An unknown or too early time becomes midnight on 1 January 1980, since month and day count
  // from 1 and a zero date would be invalid.
  if (!known || local.tm_year < 80) return {0, (1 << 5) | 1};
  // Later years would overflow the seven year bits, so they become the last value that fits,
  // 2107-12-31 23:59:58.
  if (local.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  uint16_t dosTime = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 |
                                           std::min(local.tm_sec, 59) / 2);
  uint16_t dosDate =
      static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  return {dosTime, dosDate};
}

// The comparisons include kMax32 itself because that value in a 32-bit field marks a ZIP64 one.
// The answer is final once dataDescriptor() has stored the sizes.
bool ZipFramer::Record::zip64() const {
  return zip64Local || data.compressedSize >= kMax32 || data.uncompressedSize >= kMax32 ||
         offset >= kMax32;
}

std::string ZipFramer::localHeader(const EntryHeader& header, uint64_t offset) {
  Record record{
      .header = header, .offset = offset, .zip64Local = header.sizeHint >= kZip64Threshold};
  auto [dosTime, dosDate] = dosTimeDate(header.modified, header.universalTime);
  std::string extra;
  if (record.zip64Local) {
    // Sizes follow in the descriptor; the field only announces their width.
    put16(extra, kZip64ExtraID);
    put16(extra, 16);
    put64(extra, 0);
    put64(extra, 0);
  }
  putTimestampExtra(extra, header.modified);

  std::string local;
  put32(local, kLocalHeaderSignature);
  put16(local, record.zip64Local ? kVersion45 : kVersion20);
  put16(local, entryFlags(header));
  put16(local, kMethodDeflate);
  put16(local, dosTime);
  put16(local, dosDate);
  put32(local, 0);  // CRC-32, in the descriptor
  // All ones send the reader to the ZIP64 field; zeros leave the sizes to the descriptor.
  put32(local, record.zip64Local ? kMax32 : 0);
  put32(local, record.zip64Local ? kMax32 : 0);
  put16(local, static_cast<uint16_t>(header.name.size()));
  put16(local, static_cast<uint16_t>(extra.size()));
  local += header.name;
  local += extra;
  records_.push_back(std::move(record));
  return local;
}

// Needs a preceding localHeader() call, as it completes the last record. The result is 24 bytes
// with 8-byte sizes, otherwise 16.
std::string ZipFramer::dataDescriptor(const CompressedEntry& data) {
  Record& record = records_.back();
  record.data = data;
  std::string descriptor;
  put32(descriptor, kDataDescriptorSignature);
  put32(descriptor, data.crc32);
  // 8-byte sizes whenever the entry is ZIP64; a file that grew past the
  // limits after its header was written still gets a readable central entry.
  if (record.zip64Local || data.compressedSize >= kMax32 || data.uncompressedSize >= kMax32) {
    put64(descriptor, data.compressedSize);
    put64(descriptor, data.uncompressedSize);
  } else {
    put32(descriptor, static_cast<uint32_t>(data.compressedSize));
    put32(descriptor, static_cast<uint32_t>(data.uncompressedSize));
  }
  return descriptor;
}

std::string ZipFramer::centralHeader(const Record& record) const {
  const bool zip64 = record.zip64();
  auto [dosTime, dosDate] = dosTimeDate(record.header.modified, record.header.universalTime);
  std::string extra;
  if (zip64) {
    put16(extra, kZip64ExtraID);
    put16(extra, 24);
    // Here the uncompressed size comes first, the reverse of the descriptor's order. All three
    // values are written even if just one is too large, matching the three kMax32 markers below.
    put64(extra, record.data.uncompressedSize);
    put64(extra, record.data.compressedSize);
    put64(extra, record.offset);
  }
  putTimestampExtra(extra, record.header.modified);

  std::string central;
  const uint16_t version = zip64 ? kVersion45 : kVersion20;
  put32(central, kCentralHeaderSignature);
  put16(central, static_cast<uint16_t>(kCreatorUnix << 8 | version));
  put16(central, version);
  put16(central, entryFlags(record.header));
  put16(central, kMethodDeflate);
  put16(central, dosTime);
  put16(central, dosDate);
  put32(central, record.data.crc32);
  put32(central, zip64 ? kMax32 : static_cast<uint32_t>(record.data.compressedSize));
  put32(central, zip64 ? kMax32 : static_cast<uint32_t>(record.data.uncompressedSize));
  put16(central, static_cast<uint16_t>(record.header.name.size()));
  put16(central, static_cast<uint16_t>(extra.size()));
  put16(central, 0);  // comment
  put16(central, 0);  // disk
  put16(central, 0);  // internal attributes
  put32(central, externalAttributes(record.header.mode));
  put32(central, zip64 ? kMax32 : static_cast<uint32_t>(record.offset));
  central += record.header.name;
  central += extra;
  return central;
}

std::string ZipFramer::endRecords(uint64_t directoryOffset, uint64_t directorySize) const {
  const uint64_t count = records_.size();
  std::string end;
  if (count >= kMax16 || directorySize >= kMax32 || directoryOffset >= kMax32) {
    const uint64_t zip64EndOffset = directoryOffset + directorySize;
    put32(end, kZip64EndSignature);
    // The 12 bytes left out are the 4-byte signature and this 8-byte field.
    put64(end, kZip64EndSize - 12);  // the record's size after this field
    put16(end, static_cast<uint16_t>(kCreatorUnix << 8 | kVersion45));
    put16(end, kVersion45);
    put32(end, 0);  // this disk
    put32(end, 0);  // the directory's disk
    put64(end, count);
    put64(end, count);
    put64(end, directorySize);
    put64(end, directoryOffset);
    put32(end, kZip64LocatorSignature);
    put32(end, 0);
    put64(end, zip64EndOffset);
    put32(end, 1);  // disks in all
  }
  put32(end, kEndSignature);
  put16(end, 0);
  put16(end, 0);
  // Values too large for these fields are capped, which points readers to the ZIP64 record: 70000
  // entries are written as 65535.
  put16(end, static_cast<uint16_t>(std::min<uint64_t>(count, kMax16)));
  put16(end, static_cast<uint16_t>(std::min<uint64_t>(count, kMax16)));
  put32(end, static_cast<uint32_t>(std::min<uint64_t>(directorySize, kMax32)));
  put32(end, static_cast<uint32_t>(std::min<uint64_t>(directoryOffset, kMax32)));
  put16(end, 0);  // comment
  return end;
}

// `offset` must be where the first emitted byte lands, because the end records point back to it.
// Each view handed to `emit` is valid just during that call. With no entries, the end record alone
// is emitted.
void ZipFramer::centralDirectory(uint64_t offset,
                                 const std::function<void(std::string_view)>& emit) const {
  uint64_t size = 0;
  for (const Record& record : records_) {
    std::string central = centralHeader(record);
    size += central.size();
    emit(central);
  }
  emit(endRecords(offset, size));
}

}  // namespace gantrix
