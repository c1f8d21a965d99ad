#include <openssl/rand.h>

#include <climits>

#include "sys/random_bytes.h"

namespace gantrix {

bool randomBytes(std::span<unsigned char> bytes) {
  // RAND_bytes counts in int; larger requests go in rounds.
  while (!bytes.empty()) {
    size_t round = bytes.size() < INT_MAX ? bytes.size() : INT_MAX;
    if (RAND_bytes(bytes.data(), static_cast<int>(round)) != 1) return false;
    bytes = bytes.subspan(round);
  }
  return true;
}

}  // namespace gantrix
