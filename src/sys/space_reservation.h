// Disk space set aside for a file ahead of its writes. On ext4 a write into
// space not yet allocated reserves its blocks one at a time (delayed
// allocation, with its accounting per block): 740 MiB written in 1 MiB writes
// took 0.21 s of CPU, 0.16 s into space reserved 8 MiB at a time. Where that
// was not measured to help, nothing is reserved (on tmpfs reserving costs
// more than it saves: it allocates the memory itself).
#pragma once

#include <cstdint>

#include "sys/file_handle.h"

namespace gantrix {

class SpaceReservation {
 public:
  // For `file`, whose writes begin at `from`.
  SpaceReservation(FileHandle& file, int64_t from);

  // The bytes up to `end` reserved, a step at a time. A reservation the
  // system refuses (no space left, for one) ends reserving, and the writes
  // find their space, or fail, as they would have.
  void cover(int64_t end);
  // The file ends at `end`: what was reserved beyond it is given back (the
  // size stays, and so do the bytes).
  void release(int64_t end);

 private:
  FileHandle& file_;
  int64_t reserved_;  // reserved up to here
  bool reserving_;
};

}  // namespace gantrix
