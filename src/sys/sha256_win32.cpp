#include "sys/sha256.h"

#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <fmt/format.h>

#include "core/error.h"

namespace gantrix {
namespace {

// One provider for the process: opening it loads the algorithm, and hash
// objects made from it are independent of each other.
BCRYPT_ALG_HANDLE sha256Provider() {
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return static_cast<BCRYPT_ALG_HANDLE>(nullptr);
    return opened;
  }();
  return provider;
}

}  // namespace

struct Sha256::Context {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Context() {
    if (hash != nullptr) BCryptDestroyHash(hash);
  }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  BCRYPT_ALG_HANDLE provider = sha256Provider();
  if (provider == nullptr ||
      !BCRYPT_SUCCESS(BCryptCreateHash(provider, &context_->hash, nullptr, 0, nullptr, 0, 0)))
    throw plainError("cannot start a SHA-256 computation");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, size_t size) {
  // BCryptHashData takes a ULONG count; larger spans go in rounds.
  constexpr size_t kMaxRound = size_t{1} << 30;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    size_t round = size < kMaxRound ? size : kMaxRound;
    if (!BCRYPT_SUCCESS(BCryptHashData(context_->hash, const_cast<PUCHAR>(bytes),
                                       static_cast<ULONG>(round), 0)))
      throw plainError("SHA-256 update failed");
    bytes += round;
    size -= round;
  }
}

std::string Sha256::hexDigest() {
  unsigned char digest[32];
  if (!BCRYPT_SUCCESS(BCryptFinishHash(context_->hash, digest, sizeof digest, 0)))
    throw plainError("SHA-256 finish failed");
  std::string hex;
  hex.reserve(sizeof digest * 2);
  for (unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace gantrix
