/*
 * Draws secrets by mapping random bytes onto an alphabet, discarding those that would favour some
 * characters, and formats the current UTC time.
 */
#include "routes/random_text.h"

#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace devstore {
namespace {

void randomBytes(unsigned char* bytes, size_t count) {
  // RAND_bytes returns 1 on success; any other result throws, so an unfilled buffer never becomes
  // a secret.
  if (RAND_bytes(bytes, static_cast<int>(count)) != 1)
    throw std::runtime_error("the secure random generator failed");
}

}  // namespace

std::string randomSecret(size_t length) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // 248 is the largest multiple of 62 below 256: rejecting bytes from it up
  // keeps every character equally likely.
  constexpr unsigned kLimit = 248;
  std::string secret;
  // Rejected bytes leave gaps, so blocks are drawn until the length is reached.
  while (secret.size() < length) {
    std::array<unsigned char, 64> bytes{};
    randomBytes(bytes.data(), bytes.size());
    // Byte 247 gives index 61, the final "9"; 248 would wrap round to "A" again and is dropped.
    for (unsigned char byte : bytes)
      if (byte < kLimit && secret.size() < length) secret += kAlphabet[byte % kAlphabet.size()];
  }
  return secret;
}

std::string nowText() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace devstore
