/*
 * Lists a zip archive's entries from its central directory, without opening their local headers or
 * data. The end record is searched for from the back of the file, a ZIP64 locator before it is
 * followed if present, and the resulting location is checked against the file. DirectoryStream
 * then hands out the directory piece by piece, and readEntry() turns the pieces into a checked
 * CentralEntry for the visitor. Bad input ends in a thrown error, which may come after earlier
 * entries have been visited.
 */
#include "archive/zip_reader.h"

#include <algorithm>
#include <vector>

#include "archive/zip_format.h"
#include "core/error.h"
#include "sys/mode_bits.h"

namespace gantrix {
namespace {

using namespace zip;

// Every count and offset below comes from the file and is checked against
// the file's real size before it is used, so nothing here can allocate or
// seek according to a lie.
struct Directory {
  uint64_t count = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  uint64_t end = 0;  // where the records after the directory begin
};

// Marked noreturn so that a function such as findEndRecord() can end in a refusal without
// returning a value.
[[noreturn]] void refuse(const std::string& why) {
  throw plainError(why);
}

// Loops because one read may return fewer bytes than asked; zero bytes means the file ended. The
// buffer is allocated up front, so callers must pass a bounded size.
std::vector<unsigned char> readExactly(FileHandle& file, uint64_t offset, size_t size) {
  std::vector<unsigned char> bytes(size);
  size_t done = 0;
  while (done < size) {
    size_t n = file.readAt(reinterpret_cast<char*>(bytes.data()) + done, size - done,
                           static_cast<int64_t>(offset + done));
    if (n == 0) refuse("the file ends early");
    done += n;
  }
  return bytes;
}

// The end record is the last 22 bytes, or sits before a comment of up to
// 64 KiB; the last signature whose comment fits is the one.
uint64_t findEndRecord(FileHandle& file, uint64_t fileSize) {
  if (fileSize < kEndSize) refuse("too short to be a zip archive");
  // At most 22 + 65535 = 65557 bytes, the furthest back an end record can start.
  size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndSize + kMax16));
  uint64_t tailStart = fileSize - tailSize;
  std::vector<unsigned char> tail = readExactly(file, tailStart, tailSize);
  // The index starts one too high because the test decrements it before use, which also lets the
  // unsigned loop reach 0. A 22-byte file tests just i = 0.
  for (size_t i = tailSize - kEndSize + 1; i-- > 0;) {
    if (get32(&tail[i]) != kEndSignature) continue;
    // Offset 20 holds the comment length. Requiring the comment to fit rejects many chance
    // matches, while bytes left after the comment are tolerated.
    if (i + kEndSize + get16(&tail[i + 20]) <= tailSize) return tailStart + i;
  }
  refuse("no end of central directory record");
}

Directory readZip64End(FileHandle& file, uint64_t locatorOffset) {
  auto locator = readExactly(file, locatorOffset, kZip64LocatorSize);
  uint64_t recordOffset = get64(&locator[8]);
  // The disk holding the record must be 0; a total of 0 disks is accepted as well as 1.
  if (get32(&locator[4]) != 0 || get32(&locator[16]) > 1)
    refuse("multi-disk archives are not supported");
  // The first comparison keeps the unsigned subtraction from wrapping. With the locator at 1000,
  // the record may start no later than 944.
  if (recordOffset > locatorOffset || locatorOffset - recordOffset < kZip64EndSize)
    refuse("the ZIP64 end record lies outside the file");
  auto record = readExactly(file, recordOffset, kZip64EndSize);
  if (get32(&record[0]) != kZip64EndSignature) refuse("the ZIP64 end record is missing");
  if (get32(&record[16]) != 0 || get32(&record[20]) != 0)
    refuse("multi-disk archives are not supported");
  // Entries on this disk against entries in total: they differ when the archive is split.
  if (get64(&record[24]) != get64(&record[32])) refuse("multi-disk archives are not supported");
  return {.count = get64(&record[32]),
          .size = get64(&record[40]),
          .offset = get64(&record[48]),
          .end = recordOffset};
}

Directory readDirectoryLocation(FileHandle& file, uint64_t fileSize) {
  uint64_t endOffset = findEndRecord(file, fileSize);
  auto end = readExactly(file, endOffset, kEndSize);
  if (get16(&end[4]) != 0 || get16(&end[6]) != 0 || get16(&end[8]) != get16(&end[10]))
    refuse("multi-disk archives are not supported");
  Directory directory{.count = get16(&end[10]),
                      .size = get32(&end[12]),
                      .offset = get32(&end[16]),
                      .end = endOffset};
  // With fewer than 20 bytes before the end record there is no room for a locator, and the
  // subtraction would wrap.
  if (endOffset >= kZip64LocatorSize) {
    auto probe = readExactly(file, endOffset - kZip64LocatorSize, 4);
    // A locator replaces all the classic values, whether or not they hold the ZIP64 marker.
    if (get32(probe.data()) == kZip64LocatorSignature)
      directory = readZip64End(file, endOffset - kZip64LocatorSize);
  }
  // Compared by subtraction, not by adding offset and size, because a sum of two 64-bit values
  // from the file could wrap.
  if (directory.offset > directory.end || directory.size > directory.end - directory.offset)
    refuse("the central directory lies outside the file");
  // Each entry takes at least 46 bytes, so a 100-byte directory can hold no more than 2. This also
  // bounds the loop in readCentralDirectory().
  if (directory.count > directory.size / kCentralHeaderSize)
    refuse("the central directory is too small for its entry count");
  return directory;
}

// Reads the central directory sequentially through a fixed window, large
// enough for the longest field (64 KiB) plus a fixed header.
class DirectoryStream {
 public:
  DirectoryStream(FileHandle& file, const Directory& directory)
      : file_(file), position_(directory.offset), end_(directory.offset + directory.size) {}

  // The next `size` bytes of the directory; refuses reading past its end.
  const unsigned char* take(size_t size) {
    if (size > end_ - position_) refuse("an entry runs past the end of the central directory");
    // Refilling replaces the window, so a pointer returned earlier is good only until the next
    // take().
    if (position_ < windowStart_ || position_ + size > windowStart_ + window_.size()) refill();
    const unsigned char* bytes = window_.data() + (position_ - windowStart_);
    position_ += size;
    return bytes;
  }
  uint64_t remaining() const { return end_ - position_; }

 private:
  void refill() {
    // The new window starts at the current position, so a field that straddled the old one is read
    // again whole. A 16-bit length is at most 65535, well under the window size.
    size_t size = static_cast<size_t>(std::min<uint64_t>(kWindow, end_ - position_));
    window_ = readExactly(file_, position_, size);
    windowStart_ = position_;
  }

  static constexpr size_t kWindow = 256 * 1024;
  FileHandle& file_;
  uint64_t position_;
  uint64_t end_;
  uint64_t windowStart_ = 0;
  std::vector<unsigned char> window_;
};

// Replaces the 32-bit fields that say 0xffffffff with the ZIP64 field's
// values, in the order the format fixes: uncompressed, compressed, offset.
void applyZip64(CentralEntry& entry, const unsigned char* extra, size_t size) {
  uint64_t* wanted[] = {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset};
  for (size_t pos = 0; pos + 4 <= size;) {
    uint16_t id = get16(extra + pos);
    size_t length = get16(extra + pos + 2);
    pos += 4;
    // A field that overruns the extra data ends the search, and the loop at the bottom then
    // refuses the entry.
    if (length > size - pos) break;
    if (id == kZip64ExtraID) {
      size_t field = 0;
      for (uint64_t* value : wanted) {
        // Values are present only for fields holding the marker. If just the offset does, the
        // first 8 bytes are the offset.
        if (*value != kMax32) continue;
        if (field + 8 > length) refuse("a ZIP64 field is shorter than its entry needs");
        *value = get64(extra + pos + field);
        field += 8;
      }
      return;
    }
    pos += length;
  }
  for (uint64_t* value : wanted)
    if (*value == kMax32) refuse("an entry lacks the ZIP64 field its sizes need");
}

// Deflate cannot expand data by more than about 1032 to 1; a stored entry is
// its own size. Sizes beyond that are lies.
void checkSizes(const CentralEntry& entry, const Directory& directory) {
  // Entry data must come before the directory. The local header's own length is not counted here,
  // so this is a lower bound on the space needed.
  if (entry.localHeaderOffset > directory.offset ||
      entry.compressedSize > directory.offset - entry.localHeaderOffset)
    refuse("an entry's data lies outside the file");
  // Encryption can add bytes to the data, so the size comparisons below would not hold.
  if (entry.flags & kFlagEncrypted) return;
  if (entry.method == kMethodStored && entry.compressedSize != entry.uncompressedSize)
    refuse("a stored entry's sizes disagree");
  // Dividing avoids an overflowing product, and the + 1 leaves slack for tiny entries. For 1000000
  // bytes, 1000000 / 1032 = 968, so at least 967 compressed bytes are required.
  if (entry.method == kMethodDeflate && entry.uncompressedSize / 1032 > entry.compressedSize + 1)
    refuse("an entry claims more data than its compressed size can hold");
}

CentralEntry readEntry(DirectoryStream& stream, const Directory& directory) {
  const unsigned char* fixed = stream.take(kCentralHeaderSize);
  if (get32(fixed) != kCentralHeaderSignature) refuse("a central directory entry is corrupt");
  CentralEntry entry{.creator = static_cast<uint16_t>(get16(fixed + 4) >> 8),
                     .flags = get16(fixed + 8),
                     .method = get16(fixed + 10),
                     .crc32 = get32(fixed + 16),
                     .compressedSize = get32(fixed + 20),
                     .uncompressedSize = get32(fixed + 24),
                     .localHeaderOffset = get32(fixed + 42),
                     .externalAttributes = get32(fixed + 38)};
  // The lengths are read before the next take(), which may invalidate `fixed`.
  size_t nameLength = get16(fixed + 28), extraLength = get16(fixed + 30),
         commentLength = get16(fixed + 32);
  const unsigned char* name = stream.take(nameLength);
  // Copied at once for the same reason.
  entry.name.assign(reinterpret_cast<const char*>(name), nameLength);
  const unsigned char* extra = stream.take(extraLength);
  if (entry.compressedSize == kMax32 || entry.uncompressedSize == kMax32 ||
      entry.localHeaderOffset == kMax32)
    applyZip64(entry, extra, extraLength);
  // The comment is not kept but must be consumed, or the next entry would start in the wrong
  // place.
  stream.take(commentLength);
  checkSizes(entry, directory);
  return entry;
}

}  // namespace

// A trailing slash settles it for any creator. Otherwise the creator decides how the attributes
// are read: a Unix mode in the upper half, or the DOS directory bit. An unknown creator counts as
// not a directory.
bool CentralEntry::isDirectory() const {
  if (!name.empty() && name.back() == '/') return true;
  switch (creator) {
    case kCreatorUnix:
    case kCreatorMacOSX:
      return mode::isDirectory(externalAttributes >> 16);
    case kCreatorFAT:
    case kCreatorNTFS:
    case kCreatorVFAT:
      return (externalAttributes & kDOSDirectory) != 0;
    default:
      return false;
  }
}

void readCentralDirectory(FileHandle& file, const std::function<void(const CentralEntry&)>& visit) {
  FileInfo info = file.info();
  if (!info.regular) refuse("not a regular file");
  Directory directory = readDirectoryLocation(file, static_cast<uint64_t>(info.size));
  DirectoryStream stream(file, directory);
  // The entry is a temporary, so the visitor must copy what it wants to keep.
  for (uint64_t i = 0; i < directory.count; ++i) visit(readEntry(stream, directory));
  // Runs after the last visit, so the listing is confirmed complete only when this function
  // returns.
  if (stream.remaining() != 0) refuse("the central directory holds more than its entry count");
}

}  // namespace gantrix
