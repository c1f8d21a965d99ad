#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include "sys/random_bytes.h"

namespace gantrix {

bool randomBytes(std::span<unsigned char> bytes) {
  // BCryptGenRandom counts in ULONG; larger requests go in rounds.
  constexpr size_t kMaxRound = size_t{1} << 30;
  while (!bytes.empty()) {
    size_t round = bytes.size() < kMaxRound ? bytes.size() : kMaxRound;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(round),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    bytes = bytes.subspan(round);
  }
  return true;
}

}  // namespace gantrix
