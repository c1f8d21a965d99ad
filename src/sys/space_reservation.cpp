#include "sys/space_reservation.h"

#include "sys/space_reservation_system.h"

namespace gantrix {
namespace {

// Any step from 4 to 256 MiB gave the same gain; a small one leaves little
// reserved beyond the end while the file is open.
constexpr int64_t kStep = 8 << 20;

}  // namespace

SpaceReservation::SpaceReservation(FileHandle& file, int64_t from)
    : file_(file), reserved_(from), reserving_(space_system::reservingHelps(file)) {}

void SpaceReservation::cover(int64_t end) {
  while (reserving_ && end > reserved_) {
    const int64_t at = reserved_;
    // Counted before the call: one that fails may have reserved part of it.
    reserved_ += kStep;
    if (!space_system::reserve(file_, at, kStep)) reserving_ = false;
  }
}

void SpaceReservation::release(int64_t end) {
  if (reserved_ <= end) return;
  // Truncating a file to the size it has frees the blocks past its end.
  file_.truncate(end);
  reserved_ = end;
}

}  // namespace gantrix
