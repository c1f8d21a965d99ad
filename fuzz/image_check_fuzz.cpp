// The whole image check on a file: open, size, sniffed type, header and slot.
// The first byte picks the slot, the rest is the file.
#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "media/image_check.h"
#include "media/image_slot.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static fuzz::ScratchFile image(".img");
  const gantrix::ImageSlot* kSlots[] = {&gantrix::kThumbnailSlot, &gantrix::kCoverSlot,
                                        &gantrix::kScreenshotSlot};
  const gantrix::ImageSlot& slot = *kSlots[data[0] % std::size(kSlots)];
  try {
    gantrix::checkImage(image.write(data + 1, size - 1), slot);
  } catch (const gantrix::Error&) {
  }
  return 0;
}
