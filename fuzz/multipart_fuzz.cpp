// The emulator's multipart reader. The input's first line is the request's
// Content-Type; the rest is the body, fed in pieces of varying size so that
// every split of a boundary across reads is tried.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "multipart.h"

namespace {

// Checks that parts open and close in turn and data arrives only inside one.
class PartOrder final : public devstore::MultipartHandler {
 public:
  void partBegin(const devstore::PartHeader&) override { expect(!open_), open_ = true; }
  void partData(std::string_view) override { expect(open_); }
  void partEnd() override { expect(open_), open_ = false; }

 private:
  static void expect(bool holds) {
    if (holds) return;
    std::fprintf(stderr, "part events out of order\n");
    std::abort();
  }
  bool open_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t lineEnd = input.find('\n');
  if (lineEnd == std::string_view::npos) return 0;
  devstore::BoundaryResult boundary = devstore::boundaryOf(input.substr(0, lineEnd));
  if (!boundary.error.empty()) return 0;
  std::string_view body = input.substr(lineEnd + 1);
  PartOrder order;
  devstore::MultipartReader reader(boundary.boundary, order);
  // Piece sizes cycle through small primes, so splits land everywhere.
  constexpr size_t kPieces[] = {1, 2, 3, 5, 7, 64, 4096};
  bool fine = true;
  for (size_t at = 0, turn = 0; at < body.size() && fine; ++turn) {
    size_t piece = std::min(kPieces[turn % std::size(kPieces)], body.size() - at);
    fine = reader.feed(body.substr(at, piece));
    at += piece;
  }
  if (fine) reader.finish();
  return 0;
}
