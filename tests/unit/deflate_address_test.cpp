#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/deflate_block.h"
#include "zip_test_support.h"

namespace gantrix {
namespace {

using testing_support::incompressibleBytes;
using testing_support::textBytes;

constexpr size_t kStackSize = 4 << 20;

// A thread stack mapped at exactly `address`, or none when that range is
// taken: the deflater's stream lives on the stack, so this places it.
class StackAt {
 public:
  explicit StackAt(uintptr_t address) {
    void* want = reinterpret_cast<void*>(address);
    void* got = mmap(want, kStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED) return;
    if (got != want) {
      munmap(got, kStackSize);
      return;
    }
    base_ = got;
  }
  ~StackAt() {
    if (base_ != nullptr) munmap(base_, kStackSize);
  }
  StackAt(const StackAt&) = delete;
  StackAt& operator=(const StackAt&) = delete;

  bool mapped() const { return base_ != nullptr; }

  // Runs `work` on a thread using this stack and waits for it.
  template <typename Work>
  void run(Work& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, base_, kStackSize);
    pthread_t thread;
    auto start = [](void* argument) -> void* {
      (*static_cast<Work*>(argument))();
      return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, start, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
  }

 private:
  void* base_ = nullptr;
};

std::string deflatedOnStackAt(StackAt& stack, const BlockInput& input) {
  std::string bytes;
  auto work = [&] {
    BlockDeflater deflater;
    DeflatedBlock out;
    deflater.deflate(input, out);
    for (std::string_view piece : out.pieces) bytes += piece;
  };
  stack.run(work);
  return bytes;
}

// The compressor's choice of matches must depend on the data alone: the same
// block deflated with its working state at addresses that differ in bits
// 16-47 gives the same bytes. Blocks that start an entry (no window before
// them) are where this was seen to fail; one that is large enough to be
// sampled first covers the samples' streams too.
TEST(DeflateAddressTest, BytesDoNotDependOnWhereTheStreamLives) {
  const uintptr_t addresses[] = {0x100000000000, 0x234567890000, 0x3aaa55550000, 0x4000ffff0000,
                                 0x5fedcba90000, 0x601020300000, 0x0000ab000000, 0x7abcdef10000};
  const std::string window = textBytes(kDeflateWindow, 40);
  struct Case {
    const char* name;
    std::string dictionary, data;
    bool last;
  };
  const Case cases[] = {
      {"first block of a small entry", "", textBytes(5000, 41), true},
      {"first block of a large entry", "", textBytes(kDeflateBlockSize, 42), false},
      {"three bytes", "", "abc", true},
      {"after a window", window, textBytes(300000, 43), true},
  };
  std::vector<std::unique_ptr<StackAt>> stacks;
  for (uintptr_t address : addresses) {
    auto stack = std::make_unique<StackAt>(address);
    if (stack->mapped()) stacks.push_back(std::move(stack));
  }
  ASSERT_GE(stacks.size(), 4u) << "too few of the chosen addresses were free";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockInput input{.dictionary = c.dictionary, .data = c.data, .last = c.last};
    const std::string first = deflatedOnStackAt(*stacks[0], input);
    for (size_t i = 1; i < stacks.size(); ++i)
      EXPECT_TRUE(deflatedOnStackAt(*stacks[i], input) == first) << "stack " << i;
  }

  // An entry whose opening bytes come back once, later, with every value of
  // its third byte: the match back to the start is found from the data or,
  // where a stream's address stood in for that byte, only at the one address
  // that happens to agree with it.
  const std::string filler = incompressibleBytes(300, 44);
  std::vector<std::string> openings;
  for (int value = 0; value < 256; ++value) {
    std::string head = "QZ" + std::string(1, static_cast<char>(value)) + "Kopening-bytes";
    openings.push_back(head + filler + head + filler);
  }
  auto deflateAll = [&openings](StackAt& stack) {
    std::string all;
    for (const std::string& data : openings)
      all += deflatedOnStackAt(stack, {.dictionary = "", .data = data, .last = true}) + '|';
    return all;
  };
  const std::string first = deflateAll(*stacks[0]);
  for (size_t i = 1; i < stacks.size(); ++i)
    EXPECT_TRUE(deflateAll(*stacks[i]) == first) << "every third byte, stack " << i;
}

}  // namespace
}  // namespace gantrix
