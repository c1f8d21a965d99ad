/*
 * Reads an image file through its handle, turning the handle's errors into an early end, or into
 * false with the reason in rewind.
 */
#include "media/image_file.h"

#include "core/error.h"

namespace gantrix {

size_t ImageFile::read(char* buffer, size_t capacity) {
  size_t count = 0;
  try {
    count = file_.read(buffer, capacity);
  } catch (const Error&) {
    count = 0;
  }
  // Asking for 0 bytes also gives 0, which says nothing about the end.
  if (count == 0 && capacity > 0) ended_ = true;
  position_ += static_cast<int64_t>(count);
  return count;
}

void ImageFile::skip(int64_t count) {
  if (count <= 0) return;
  try {
    file_.seek(position_ + count);
    position_ += count;
  } catch (const Error&) {
    ended_ = true;
  }
}

bool ImageFile::rewind(std::string& error) {
  try {
    file_.seek(0);
  } catch (const Error& failure) {
    error = failure.text();
    return false;
  }
  position_ = 0;
  ended_ = false;
  return true;
}

}  // namespace gantrix
