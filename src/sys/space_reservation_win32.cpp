#include "sys/space_reservation_system.h"

namespace gantrix::space_system {

// Not measured there: nothing is reserved.
bool reservingHelps(const FileHandle&) {
  return false;
}

bool reserve(FileHandle&, int64_t, int64_t) {
  return false;
}

}  // namespace gantrix::space_system
