/*
 * Runs SHA-256 through one libcrypto EVP context per object: the constructor starts it, update
 * feeds it and hexDigest finishes it. A moved-from object has no context left, so it may only be
 * destroyed or assigned to.
 */
#include "sys/sha256.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include "core/error.h"

namespace gantrix {

struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  // If this throws, context_ is already built and its destructor frees the EVP context;
  // EVP_MD_CTX_free accepts null.
  if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
    throw plainError("cannot start a SHA-256 computation");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, size_t size) {
  if (EVP_DigestUpdate(context_->md, data, size) != 1) throw plainError("SHA-256 update failed");
}

std::string Sha256::hexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->md, digest, &length) != 1)
    throw plainError("SHA-256 finish failed");
  std::string hex;
  hex.reserve(length * 2);
  // Two digits with a leading zero, so byte 10 becomes "0a" and 32 bytes give 64 characters.
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace gantrix
