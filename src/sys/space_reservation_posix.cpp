/*
 * Reserves blocks with fallocate, and judges by the file system's magic number whether that is
 * worth doing.
 */
#include "sys/space_reservation_system.h"

#include <fcntl.h>
#include <sys/vfs.h>

namespace gantrix::space_system {
namespace {

constexpr decltype(statfs::f_type) kExt4Magic = 0xEF53;  // ext2, ext3 and ext4 alike

}  // namespace

// A failed fstatfs counts as no, so the file is then written without reservations.
bool reservingHelps(const FileHandle& file) {
  struct statfs system {};
  return ::fstatfs(static_cast<int>(file.native()), &system) == 0 && system.f_type == kExt4Magic;
}

bool reserve(FileHandle& file, int64_t offset, int64_t length) {
  return ::fallocate(static_cast<int>(file.native()), FALLOC_FL_KEEP_SIZE,
                     static_cast<off_t>(offset), static_cast<off_t>(length)) == 0;
}

}  // namespace gantrix::space_system
