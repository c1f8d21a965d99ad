/*
 * Serves an image from memory by copying out of a view and moving a position forward.
 */
#include "media/image_bytes.h"

#include <algorithm>
#include <cstring>

namespace gantrix {

size_t MemoryImageBytes::read(char* buffer, size_t capacity) {
  if (atEnd()) return 0;
  size_t count = std::min(capacity, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

void MemoryImageBytes::skip(int64_t count) {
  if (count <= 0) return;
  size_t left = bytes_.size() - std::min(position_, bytes_.size());
  // Stopping at the end keeps position_ from passing it or wrapping on a huge count.
  position_ += std::min(static_cast<size_t>(count), left);
}

}  // namespace gantrix
