// What space_reservation.cpp asks of the system it runs on; each system's
// space_reservation_*.cpp answers. Internal to sys/.
#pragma once

#include <cstdint>

#include "sys/file_handle.h"

namespace gantrix::space_system {

// Whether reserving ahead makes writes to this file cheaper.
bool reservingHelps(const FileHandle& file);
// Space for `length` bytes from `offset`, the file's size unchanged; false
// when the system does not give it.
bool reserve(FileHandle& file, int64_t offset, int64_t length);

}  // namespace gantrix::space_system
