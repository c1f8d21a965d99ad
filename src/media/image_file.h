// An open image file as the header readers pull from it. It owns the file,
// so the file is closed on every way out of a check.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "media/image_bytes.h"
#include "sys/file_handle.h"

namespace gantrix {

class ImageFile final : public ImageBytes {
 public:
  // `size` is the file's size as its information gave it.
  ImageFile(FileHandle file, int64_t size) : file_(std::move(file)), size_(size) {}

  // A read error counts as the end: the checks judge only the bytes they got.
  size_t read(char* buffer, size_t capacity) override;
  void skip(int64_t count) override;
  bool atEnd() const override { return ended_ || position_ >= size_; }
  bool rewind(std::string& error) override;

 private:
  FileHandle file_;
  int64_t size_;
  int64_t position_ = 0;
  bool ended_ = false;
};

}  // namespace gantrix
