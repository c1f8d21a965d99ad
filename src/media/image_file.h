// An image file on disk, opened once for the slot check. The descriptor is
// closed when the object goes away, so every way out of a check closes it.
#pragma once

#include <cstdint>
#include <string>

#include "media/image_bytes.h"

namespace gantrix {

class ImageFile final : public ImageBytes {
 public:
  ImageFile() = default;
  ~ImageFile() override;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens `path` for reading; false with the system's error text.
  bool open(const std::string& path, std::string& error);

  struct Info {
    int64_t size = 0;
    bool directory = false;
  };
  // Size and kind of the open file, read from the file itself rather than
  // the path, so they describe what was opened.
  bool stat(Info& info, std::string& error);

  size_t read(char* buffer, size_t capacity) override;
  void skip(int64_t count) override;
  bool atEnd() const override;
  bool rewind(std::string& error) override;

 private:
  int fd_ = -1;
  int64_t size_ = -1;  // known after stat
  int64_t position_ = 0;
  bool ended_ = false;
};

}  // namespace gantrix
