// The mint key's id reaches the service as one path segment, whatever it holds.
#include <gtest/gtest.h>

#include "commands/mint_key_command.h"
#include "core/error.h"

namespace gantrix {
namespace {

TEST(MintKeyPathTest, TheIdIsOneSegmentAndNeverEmpty) {
  EXPECT_EQ(mintKeyPath("5f1c-9a"), "/tool/mint-keys/5f1c-9a");
  EXPECT_EQ(mintKeyPath("../items"), "/tool/mint-keys/..%2Fitems");
  EXPECT_EQ(mintKeyPath(".."), "/tool/mint-keys/%2E%2E");
  EXPECT_EQ(mintKeyPath("a?b#c"), "/tool/mint-keys/a%3Fb%23c");
  EXPECT_THROW(mintKeyPath(""), Error);
}

}  // namespace
}  // namespace gantrix
