// Paths longer than Windows' classic 260-character limit work like any other
// (the Windows build hands them to the system in their \\?\ form): a deep
// tree is created, written, read back, walked and found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/temp_dir.h"
#include "sys/directories.h"
#include "sys/file_text.h"
#include "sys/missing_path.h"
#include "sys/paths.h"
#include "sys/walk.h"

namespace gantrix {
namespace {

TEST(LongPathsTest, ADeepTreeIsCreatedWrittenReadAndWalked) {
  e2e::TempDir dir;
  std::string deep = dir.path().string();
  std::string relative = ".";
  for (int level = 0; level < 8; ++level) {
    std::string element = "level-" + std::to_string(level) + "-" + std::string(40, 'x');
    deep = joinPath(deep, element);
    relative = relative == "." ? element : joinPath(relative, element);
  }
  ASSERT_GT(deep.size(), 300u);
  makeDirectories(deep);
  const std::string file = joinPath(deep, "data.bin");
  writeFileText(file, "deep");
  EXPECT_EQ(readFileText(file), "deep");
  EXPECT_FALSE(isMissingPath(file));
  EXPECT_TRUE(isMissingPath(joinPath(deep, "absent.bin")));

  std::vector<std::string> files;
  walkTree(dir.path().string(), [&](const WalkEntry& entry) {
    if (!entry.directory) files.push_back(entry.relative);
  });
  EXPECT_EQ(files, std::vector<std::string>{joinPath(relative, "data.bin")});
}

}  // namespace
}  // namespace gantrix
