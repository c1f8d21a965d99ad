// The bytes of one image as the header readers pull them: an open file, or
// an upload held in memory. Readers only move forward, skip what they do not
// need, and may start over once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gantrix {

class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  // Up to `capacity` bytes from the current position; fewer at the end, and
  // 0 at the end or when the bytes cannot be read.
  virtual size_t read(char* buffer, size_t capacity) = 0;
  // Moves forward by `count` bytes without reading them; past the end reads
  // find nothing.
  virtual void skip(int64_t count) = 0;
  virtual bool atEnd() const = 0;
  // Back to the first byte; false with the reason when that fails.
  virtual bool rewind(std::string& error) = 0;
};

// Bytes held by the caller, who keeps them alive while this is in use.
class MemoryImageBytes final : public ImageBytes {
 public:
  explicit MemoryImageBytes(std::string_view bytes) : bytes_(bytes) {}

  size_t read(char* buffer, size_t capacity) override;
  void skip(int64_t count) override;
  bool atEnd() const override { return position_ >= bytes_.size(); }
  bool rewind(std::string&) override {
    position_ = 0;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

}  // namespace gantrix
