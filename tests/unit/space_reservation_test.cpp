// Space set aside ahead of writes: where the file system gains from it the
// space is there before the bytes, and none of it outlasts the file's end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "sys/file_handle.h"
#include "sys/space_reservation.h"
#include "sys/space_reservation_system.h"
#include "zip_test_support.h"

namespace gantrix {
namespace {

using testing_support::patternedBytes;
using testing_support::ScratchDir;

int64_t allocatedBytes(const FileHandle& file) {
  struct stat st {};
  EXPECT_EQ(fstat(static_cast<int>(file.native()), &st), 0);
  return static_cast<int64_t>(st.st_blocks) * 512;
}

TEST(SpaceReservationTest, ReservesAheadAndGivesBackWhatIsLeft) {
  ScratchDir dir;
  FileHandle file = FileHandle::createTruncate(dir / "a.bin");
  const bool reserving = space_system::reservingHelps(file);
  const std::string bytes = patternedBytes((1 << 20) + 1, 5);

  SpaceReservation reservation(file, 0);
  reservation.cover(static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(file.info().size, 0);
  if (reserving)
    EXPECT_GE(allocatedBytes(file), int64_t{8} << 20);
  else
    EXPECT_EQ(allocatedBytes(file), 0);

  file.writeAll(bytes.data(), bytes.size());
  reservation.release(static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(file.info().size, static_cast<int64_t>(bytes.size()));
  EXPECT_LE(allocatedBytes(file), int64_t{(1 << 20) + 4096});
  std::string back(bytes.size(), '\0');
  ASSERT_EQ(file.readAt(back.data(), back.size(), 0), back.size());
  EXPECT_EQ(back, bytes);
}

}  // namespace
}  // namespace gantrix
