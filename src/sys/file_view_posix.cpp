/*
 * Maps part of a file read-only, starting at a page boundary because mmap requires one, and unmaps
 * it on destruction.
 */
#include "sys/file_view.h"

#include <sys/mman.h>

#include "sys/page_buffer.h"

namespace gantrix {

std::optional<FileView> FileView::map(const FileHandle& file, int64_t offset, size_t size) {
  if (size == 0 || offset < 0) return std::nullopt;
  const auto from = static_cast<uint64_t>(offset) / kPageSize * kPageSize;
  // For offset 10000 and size 100, the mapping starts at 8192, skew is 1808, 1908 bytes are mapped
  // and data() points 1808 bytes in.
  const size_t skew = static_cast<size_t>(static_cast<uint64_t>(offset) - from);
  void* mapping =
      ::mmap(nullptr, skew + size, PROT_READ, MAP_SHARED, file.native(), static_cast<off_t>(from));
  if (mapping == MAP_FAILED) return std::nullopt;
  return FileView(mapping, skew + size, static_cast<const char*>(mapping) + skew, size);
}

FileView::~FileView() {
  // A moved-from view holds null, so each mapping is released once.
  if (mapping_ != nullptr) ::munmap(mapping_, mappedSize_);
}

}  // namespace gantrix
