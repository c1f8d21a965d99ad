#include "sys/file_view.h"

namespace gantrix {

// A mapping of a file that keeps growing would need a new mapping object for
// every stretch; reading is cheap enough there.
std::optional<FileView> FileView::map(const FileHandle&, int64_t, size_t) {
  return std::nullopt;
}

FileView::~FileView() = default;

}  // namespace gantrix
