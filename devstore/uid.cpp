#include "uid.h"

#include <cstdint>
#include <random>

#include <fmt/format.h>

namespace devstore {

std::string newUID() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  uint64_t high = (random() & ~0xF000ULL) | 0x4000ULL;                        // version 4
  uint64_t low = (random() & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // variant 1
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xFFFF,
                     high & 0xFFFF, low >> 48, low & 0xFFFFFFFFFFFFULL);
}

}  // namespace devstore
