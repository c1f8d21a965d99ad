#include "sys/file_view.h"

#include <utility>

namespace gantrix {

// A mapping of a file that keeps growing would need a new mapping object for
// every stretch; reading is cheap enough there.
std::optional<FileView> FileView::map(const FileHandle&, int64_t, size_t) {
  return std::nullopt;
}

FileView::~FileView() = default;

FileView::FileView(FileView&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappedSize_(other.mappedSize_),
      data_(other.data_),
      size_(other.size_) {}

}  // namespace gantrix
