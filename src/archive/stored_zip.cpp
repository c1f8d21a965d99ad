/*
 * Builds a zip archive of uncompressed entries in one forward pass. begin() closes the previous
 * entry, records the new one with its offset and sends its header, so size and CRC must be known
 * before the contents arrive. write() passes contents on while counting them and extending a
 * running CRC, which endEntry() compares with the header. finish() closes the last entry and turns
 * the recorded list into the central directory and end record. Output leaves through emit(), whose
 * running total supplies the offsets.
 */
#include "archive/stored_zip.h"

#include <zlib.h>

#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "archive/zip_format.h"
#include "core/error.h"

namespace gantrix {
namespace {

using zip::put16;
using zip::put32;

constexpr uint16_t kVersion = 20;  // 2.0: stored entries in folders
// These lengths must equal what the header builders append besides the name. A local header is 14
// bytes from putEntryStart() plus 16 from putEntrySizes(), giving 30.
constexpr uint64_t kLocalHeader = 30;
constexpr uint64_t kCentralHeader = 46;
constexpr uint64_t kEndRecord = 22;

// Signature, version(s), flags 0, method 0 (stored), time 0, date 0.
void putEntryStart(std::string& out, uint32_t signature, bool central) {
  put32(out, signature);
  if (central) put16(out, kVersion);  // made by
  put16(out, kVersion);               // needed to extract
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
}

// CRC, both sizes, the name's length and no extra field.
void putEntrySizes(std::string& out, const StoredZipEntry& entry) {
  put32(out, entry.crc);
  // Written twice because a stored entry's compressed and uncompressed sizes are the same.
  put32(out, entry.size);
  put32(out, entry.size);
  put16(out, entry.name.size());
  put16(out, 0);
}

std::string localHeader(const StoredZipEntry& entry) {
  std::string out;
  putEntryStart(out, zip::kLocalHeaderSignature, false);
  putEntrySizes(out, entry);
  out += entry.name;
  return out;
}

std::string centralHeader(const StoredZipEntry& entry, uint64_t offset) {
  std::string out;
  putEntryStart(out, zip::kCentralHeaderSignature, true);
  putEntrySizes(out, entry);
  put16(out, 0);  // comment length
  put16(out, 0);  // disk number start
  put16(out, 0);  // internal attributes
  put32(out, 0);  // external attributes
  put32(out, offset);
  out += entry.name;
  return out;
}

std::string endRecord(uint64_t count, uint64_t directorySize, uint64_t directoryOffset) {
  std::string out;
  put32(out, zip::kEndSignature);
  put16(out, 0);  // this disk
  put16(out, 0);  // disk of the central directory
  put16(out, count);
  put16(out, count);
  put32(out, directorySize);
  put32(out, directoryOffset);
  put16(out, 0);  // comment length
  return out;
}

uint64_t localSize(const StoredZipEntry& entry) {
  return kLocalHeader + entry.name.size() + entry.size;
}

uint64_t centralSize(const StoredZipEntry& entry) {
  return kCentralHeader + entry.name.size();
}

}  // namespace

// One entry with a 5-byte name and 100 bytes of contents gives 22 + (30 + 5 + 100) + (46 + 5) =
// 208; an empty list gives 22.
uint64_t storedZipSize(const std::vector<StoredZipEntry>& entries) {
  uint64_t total = kEndRecord;
  for (const StoredZipEntry& entry : entries) total += localSize(entry) + centralSize(entry);
  return total;
}

uint32_t crc32Of(std::string_view bytes, uint32_t crc) {
  return static_cast<uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

StoredZipWriter::StoredZipWriter(Sink sink) : sink_(std::move(sink)) {}

void StoredZipWriter::begin(const StoredZipEntry& entry) {
  // Must come first: it checks the previous entry and resets the content totals that the new entry
  // starts from.
  endEntry();
  if (entries_.size() >= kStoredZipMaxEntries || entry.name.size() > kStoredZipMaxName ||
      written_ + localSize(entry) > kStoredZipMaxBytes)
    throw plainError(
        fmt::format("{} does not fit in a zip archive without 64-bit records", entry.name));
  // The offset is taken before emit() moves written_ past the header.
  entries_.push_back({entry, written_});
  emit(localHeader(entry));
  open_ = true;
}

void StoredZipWriter::write(std::string_view bytes) {
  if (!open_) throw std::logic_error("StoredZipWriter::write outside an entry");
  const StoredZipEntry& entry = entries_.back().entry;
  // Checked before emit(), so bytes beyond the declared size do not reach the sink. Contents that
  // are too short show up in endEntry().
  if (contentWritten_ + bytes.size() > entry.size)
    throw plainError(fmt::format("{} changed while it was being packed", entry.name));
  contentWritten_ += bytes.size();
  contentCrc_ = crc32Of(bytes, contentCrc_);
  emit(bytes);
}

void StoredZipWriter::finish() {
  // A repeated call after success must not append a second directory.
  if (finished_) return;
  endEntry();
  // Saved before the directory is emitted, since written_ then moves on.
  uint64_t directoryOffset = written_;
  std::string directory;
  for (const Written& written : entries_) directory += centralHeader(written.entry, written.offset);
  if (directoryOffset + directory.size() + kEndRecord > kStoredZipMaxBytes)
    throw plainError("the archive is too large for a zip archive without 64-bit records");
  emit(directory);
  emit(endRecord(entries_.size(), directory.size(), directoryOffset));
  finished_ = true;
}

void StoredZipWriter::emit(std::string_view bytes) {
  sink_(bytes);
  written_ += bytes.size();
}

// The headers were written before the contents: contents that do not match
// them would make a damaged archive, so that is an error, not a warning.
void StoredZipWriter::endEntry() {
  // Having no open entry is normal, as on the first begin().
  if (!open_) return;
  const StoredZipEntry& entry = entries_.back().entry;
  if (contentWritten_ != entry.size || contentCrc_ != entry.crc)
    throw plainError(fmt::format("{} changed while it was being packed", entry.name));
  open_ = false;
  contentWritten_ = 0;
  contentCrc_ = 0;
}

}  // namespace gantrix
