/*
 * Checks a ZIP archive of uncompressed Lua scripts as it streams in, without keeping the scripts'
 * content. Bytes passed to feed go through a cycle of local header and content for each script,
 * until a central directory or end signature switches to gathering the tail. What the local
 * headers said, and the running offset, are remembered and compared with that tail in finish,
 * which must be called after the last feed. A failure at any point is final.
 */
#include "routes/stored_pack.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace devstore {
namespace {

constexpr uint32_t kLocal = 0x04034b50;
constexpr uint32_t kCentral = 0x02014b50;
constexpr uint32_t kEnd = 0x06054b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
// The tail is held in memory until finish, hence a cap of 16 MiB.
constexpr size_t kMaxTail = 16 * 1024 * 1024;
constexpr uint16_t kDataDescriptorFlag = 0x08;

// ZIP numbers are little-endian. The casts keep a byte of 0x80 or more from being sign-extended;
// callers check that the bytes exist.
uint32_t read16(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

uint32_t read32(std::string_view bytes, size_t at) {
  return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

// Five characters means at least one before the ending, which may be in any case.
bool isLuaName(const std::string& name) {
  if (name.size() < 5 || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  // The added slashes let one search find ".." at either end or in the middle, while "a..b.lua"
  // still passes.
  if (("/" + name + "/").find("/../") != std::string::npos) return false;
  std::string ending = name.substr(name.size() - 4);
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ending == ".lua";
}

}  // namespace

void StoredPackScanner::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    switch (stage_) {
      case Stage::Failed:
        return;
      case Stage::Content:
        bytes = takeContent(bytes);
        break;
      case Stage::Tail:
        if (tail_.size() + bytes.size() > kMaxTail)
          fail("the central directory is too large");
        else
          tail_.append(bytes);
        return;
      case Stage::Header: {
        size_t take = std::min(headerNeed() - pending_.size(), bytes.size());
        pending_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        // The need is worked out again because it grows with what has arrived: for an 8-byte name
        // and no extra field it goes 4, 30, 38. Only a complete header is taken.
        if (pending_.size() == headerNeed()) takeHeader();
        break;
      }
    }
  }
}

// How many bytes the header being gathered has: a signature first, then a
// whole local header once it is known to be one.
size_t StoredPackScanner::headerNeed() const {
  if (pending_.size() < 4 || read32(pending_, 0) != kLocal) return 4;
  if (pending_.size() < kLocalSize) return kLocalSize;
  return kLocalSize + read16(pending_, 26) + read16(pending_, 28);
}

void StoredPackScanner::takeHeader() {
  uint32_t signature = read32(pending_, 0);
  if (signature == kCentral || signature == kEnd) {
    stage_ = Stage::Tail;
    // The tail keeps the signature just read, so checkTail's offsets count from the start of the
    // directory. From here position_ stands still and marks where the directory begins.
    tail_ = std::move(pending_);
    pending_.clear();
    return;
  }
  if (signature != kLocal) return void(fail("a local file header was expected"));
  // With a data descriptor the sizes and CRC come after the content, but the scanner needs the
  // size beforehand to know where the content ends.
  if (read16(pending_, 6) & kDataDescriptorFlag)
    return void(fail("an entry uses a data descriptor"));
  if (read16(pending_, 8) != 0) return void(fail("an entry is compressed; packs are stored"));
  Entry entry{.name = pending_.substr(kLocalSize, read16(pending_, 26)),
              .crc = read32(pending_, 14),
              .size = read32(pending_, 22),
              .offset = position_};
  if (read32(pending_, 18) != entry.size) return void(fail(entry.name + ": the sizes differ"));
  if (!isLuaName(entry.name)) return void(fail(entry.name + " is not a .lua script"));
  // Moved on only after the entry has recorded position_ as the offset of its header.
  position_ += pending_.size();
  pending_.clear();
  entries_.push_back(std::move(entry));
  remaining_ = entries_.back().size;
  crc_ = 0;
  stage_ = Stage::Content;
  // An empty script has no bytes to wait for, so its CRC is judged at once and must be 0. The
  // stage is set first because takeContent moves it on.
  if (remaining_ == 0) takeContent({});
}

// Takes no more than the current script's share and returns the rest for feed to go on with, so
// one chunk may span several scripts and one script several chunks.
std::string_view StoredPackScanner::takeContent(std::string_view bytes) {
  size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, bytes.size()));
  crc_ = static_cast<uint32_t>(crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), take));
  remaining_ -= take;
  position_ += take;
  if (remaining_ == 0) {
    if (crc_ != entries_.back().crc)
      fail(entries_.back().name + ": the CRC does not match");
    else
      stage_ = Stage::Header;
  }
  return bytes.substr(take);
}

bool StoredPackScanner::finish() {
  if (stage_ == Stage::Failed) return false;
  if (stage_ != Stage::Tail) return fail("the archive ends before its central directory");
  if (entries_.empty()) return fail("the pack holds no scripts");
  return checkTail();
}

// The central directory must repeat the local headers, in order, and the end
// record must count and locate it exactly; nothing may follow.
bool StoredPackScanner::checkTail() {
  std::string_view tail = tail_;
  size_t at = 0;
  for (const Entry& entry : entries_) {
    if (tail.size() < at + kCentralSize || read32(tail, at) != kCentral)
      return fail("the central directory is short");
    size_t nameLength = read16(tail, at + 28);
    // A directory record is 46 fixed bytes plus its name, extra field and comment, each of its own
    // length.
    size_t length = kCentralSize + nameLength + read16(tail, at + 30) + read16(tail, at + 32);
    if (tail.size() < at + length) return fail("the central directory is short");
    if (tail.substr(at + kCentralSize, nameLength) != entry.name ||
        read32(tail, at + 16) != entry.crc || read32(tail, at + 24) != entry.size ||
        read32(tail, at + 42) != entry.offset)
      return fail(entry.name + ": the central directory does not match the local header");
    at += length;
  }
  if (tail.size() < at + kEndSize || read32(tail, at) != kEnd)
    return fail("the end of central directory record is missing");
  // By now at is the directory's size and position_ its offset. One 10-byte script "a.lua" gives
  // offset 30 + 5 + 10 = 45 and size 46 + 5 = 51.
  if (read16(tail, at + 8) != entries_.size() || read16(tail, at + 10) != entries_.size() ||
      read32(tail, at + 12) != at || read32(tail, at + 16) != position_)
    return fail("the end of central directory record does not match");
  if (tail.size() != at + kEndSize + read16(tail, at + 20))
    return fail("bytes follow the end of central directory record");
  return true;
}

// Keeps the first reason, and returns false so that callers can fail and return in one step.
bool StoredPackScanner::fail(std::string why) {
  if (stage_ != Stage::Failed) error_ = std::move(why);
  stage_ = Stage::Failed;
  return false;
}

std::vector<std::string> StoredPackScanner::names() const {
  std::vector<std::string> names;
  for (const Entry& entry : entries_) names.push_back(entry.name);
  return names;
}

}  // namespace devstore
