// Checks a lobby pack as it streams in: a zip archive of stored (not
// compressed) .lua entries whose CRCs, sizes, central directory and end
// record all agree. Only headers are held; contents pass through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace devstore {

class StoredPackScanner {
 public:
  void feed(std::string_view bytes);
  // Call at the end of the bytes; true when they were one sound pack.
  bool finish();

  // The entries' names in archive order.
  std::vector<std::string> names() const;
  // Why the pack was refused; empty while it is sound.
  const std::string& error() const { return error_; }

 private:
  struct Entry {
    std::string name;
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
  };
  enum class Stage { Header, Content, Tail, Failed };

  size_t headerNeed() const;
  void takeHeader();
  std::string_view takeContent(std::string_view bytes);
  bool checkTail();
  bool fail(std::string why);

  Stage stage_ = Stage::Header;
  std::string pending_;  // the header being gathered
  std::string tail_;     // the central directory and end record
  std::vector<Entry> entries_;
  uint64_t position_ = 0;   // bytes before pending_ / the content left
  uint64_t remaining_ = 0;  // content bytes of the open entry still to come
  uint32_t crc_ = 0;
  std::string error_;
};

}  // namespace devstore
