// SHA-256 as the service expects it: 64 lower-case hexadecimal characters.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace gantrix {

// A running SHA-256 by the system's library (libcrypto EVP on POSIX, CNG on
// Windows), hardware-accelerated where it can be.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(const void* data, size_t size);
  // The digest of everything so far as lower-case hex; ends the computation.
  std::string hexDigest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Streams the file through SHA-256. Fails with "failed to open file: {}: {}"
// or "failed to calculate checksum: {}: {}" (plain errors), with the path and
// the system's reason.
std::string calculateSHA256(const std::string& path);

}  // namespace gantrix
