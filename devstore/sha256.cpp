/*
 * Wraps an OpenSSL digest context that is fed piece by piece and can be read or duplicated at any
 * point without disturbing the running sum. OpenSSL failures in setting up, copying or finishing
 * are thrown as std::runtime_error.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace devstore {

void Sha256::Free::operator()(evp_md_ctx_st* context) const {
  EVP_MD_CTX_free(context);
}

// If initialisation fails, the throw still frees the context, because the member that owns it is
// already built.
Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("cannot set up SHA-256");
}

Sha256::~Sha256() = default;

Sha256 Sha256::copy() const {
  Sha256 sum;
  if (EVP_MD_CTX_copy_ex(sum.context_.get(), context_.get()) != 1)
    throw std::runtime_error("cannot copy SHA-256");
  return sum;
}

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

std::string Sha256::hex() const {
  // Finishing consumes a context, so finish a copy and keep ours running.
  std::unique_ptr<evp_md_ctx_st, Free> copy(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!copy || EVP_MD_CTX_copy_ex(copy.get(), context_.get()) != 1 ||
      EVP_DigestFinal_ex(copy.get(), digest, &length) != 1)
    throw std::runtime_error("cannot finish SHA-256");
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so the byte 0xAF becomes "af" and the 32-byte digest gives 64 digits.
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

std::string sha256Hex(std::string_view bytes) {
  Sha256 sum;
  sum.update(bytes);
  return sum.hex();
}

}  // namespace devstore
