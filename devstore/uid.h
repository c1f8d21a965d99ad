// Uids for what the emulator creates (builds, files, images, sessions): the
// store's 8-4-4-4-12 lower-case hexadecimal form, version 4.
#pragma once

#include <string>

namespace devstore {

std::string newUID();

}  // namespace devstore
