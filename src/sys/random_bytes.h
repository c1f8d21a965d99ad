// Random bytes from the system's cryptographic generator.
#pragma once

#include <span>

namespace gantrix {

// Fills `bytes`; false when the generator could not, which leaves them unfit
// for use.
bool randomBytes(std::span<unsigned char> bytes);

}  // namespace gantrix
