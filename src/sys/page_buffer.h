// Bytes that start on a page boundary. The kernel copies a read out of the
// page cache several times faster when the destination shares the file
// offset's alignment (measured on an AMD EPYC: 0.36 s against 0.07 s per GB
// with malloc's 16-byte offset), so buffers that file data goes through are
// page-aligned and read at page-aligned offsets.
#pragma once

#include <cstddef>
#include <memory>

namespace gantrix {

inline constexpr size_t kPageSize = 4096;

class PageBuffer {
 public:
  // Not zeroed.
  explicit PageBuffer(size_t size);

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }

 private:
  struct Release {
    void operator()(char* bytes) const;
  };
  std::unique_ptr<char[], Release> bytes_;
};

}  // namespace gantrix
