#include "sys/sha256.h"

#include <openssl/evp.h>

#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/file_handle.h"

namespace gantrix {

struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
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
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

std::string calculateSHA256(const std::string& path) {
  FileHandle file;
  try {
    file = FileHandle::openRead(path);
  } catch (const Error& error) {
    throw plainError(fmt::format("failed to open file: {}: {}", path, error.text()));
  }
  Sha256 sha;
  std::vector<char> buffer(1 << 20);
  auto read = [&] {
    try {
      return file.read(buffer.data(), buffer.size());
    } catch (const Error& error) {
      throw plainError(fmt::format("failed to calculate checksum: {}: {}", path, error.text()));
    }
  };
  while (size_t n = read()) sha.update(buffer.data(), n);
  return sha.hexDigest();
}

}  // namespace gantrix
