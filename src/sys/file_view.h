// A stretch of a file mapped read-only into memory, to read what the process
// wrote to the file itself without copying it out of the page cache. Only
// for the process's own files: one that shrank under a view would stop the
// process when the view is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "sys/file_handle.h"

namespace gantrix {

class FileView {
 public:
  // `size` bytes from `offset`, all of them within the file; nothing where
  // the mapping fails or this system's build does not map files (Windows:
  // the caller reads instead).
  static std::optional<FileView> map(const FileHandle& file, int64_t offset, size_t size);

  ~FileView();
  FileView(FileView&& other) noexcept
      : mapping_(std::exchange(other.mapping_, nullptr)),
        mappedSize_(other.mappedSize_),
        data_(other.data_),
        size_(other.size_) {}
  FileView& operator=(FileView&&) = delete;
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  FileView(void* mapping, size_t mappedSize, const char* data, size_t size)
      : mapping_(mapping), mappedSize_(mappedSize), data_(data), size_(size) {}

  void* mapping_ = nullptr;
  size_t mappedSize_ = 0;
  const char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace gantrix
