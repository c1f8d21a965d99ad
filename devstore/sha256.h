// Incremental SHA-256, so bodies are checksummed as they stream past.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace devstore {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256(Sha256&&) noexcept = default;
  Sha256& operator=(Sha256&&) noexcept = default;

  // An independent sum that starts where this one stands, so a stretch of
  // bytes can be summed on trial and kept only if it is accepted.
  Sha256 copy() const;

  void update(std::string_view bytes);
  // 64 lower-case hexadecimal digits of what was fed so far.
  std::string hex() const;

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> context_;
};

std::string sha256Hex(std::string_view bytes);

}  // namespace devstore
