// The slot check: may this image go to that place of the store page? Run on
// every image before anything of it is sent, by the client on files and by
// the local store emulator on the bytes it received.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/image_bytes.h"
#include "media/image_slot.h"

namespace gantrix {

// Throws a usage error whose text says why the file at `path` cannot go to
// `slot`: it cannot be opened or read, is a directory, is too large, is not
// PNG, JPEG, GIF or WebP by its contents, has no readable header, or its
// size or aspect is outside the slot. The path is named as given. The file is
// opened once and closed on every way out.
void checkImage(const std::string& path, const ImageSlot& slot);

// The part of the check that judges content: size, type and dimensions of an
// image of `size` bytes whose bytes start at the current position of `bytes`.
// `name` stands for the image in messages. Throws a usage error as above.
void checkImageContent(std::string_view name, ImageBytes& bytes, int64_t size,
                       const ImageSlot& slot);

}  // namespace gantrix
