/*
 * Checks how path texts are cleaned, joined and split, and how a directory tree is walked. The
 * path tests compare text with text and leave the disk alone. The walk tests use the real file
 * system: one builds a small tree, collects what the callback is given and removes the tree before
 * it compares, the other starts from a root that does not exist.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/error.h"
#include "sys/paths.h"
#include "sys/walk.h"
#include "text/ascii_case.h"
#include "unit/posix_only.h"

namespace gantrix {
namespace {

TEST(PathsTest, CleanAndJoin) {
  SKIP_UNLESS_POSIX("\"/\" as the separator");
  const std::pair<const char*, const char*> clean[] = {
      {"", "."},
      {"a//b", "a/b"},
      {"./a/./b/", "a/b"},
      {"a/../..", ".."},
      {"/../a", "/a"},
      {"a/b/../c", "a/c"},
      {"/", "/"},
      {"../../x", "../../x"},
      // Paths that are clean already come back as they are; one step from
      // clean, they do not.
      {"a/b", "a/b"},
      {"/a/b.c", "/a/b.c"},
      {"a/.", "a"},
      {"./a", "a"},
      {"a/..", "."},
      {"..", ".."},
      {"//a", "/a"},
      {"a/", "a"},
      {".a/b..", ".a/b.."},
  };
  for (auto [in, want] : clean) EXPECT_EQ(cleanPath(in), want) << in;
  EXPECT_EQ(joinPath(".", "a/b"), "a/b");
  // The joined text is cleaned as well: "dir/../x" loses "dir" to the ".." and becomes "x".
  EXPECT_EQ(joinPath("dir/", "../x"), "x");
  EXPECT_EQ(joinPath("/root", ""), "/root");
  for (auto [in, want] :
       {std::pair{"/a", "/"}, {"a//b", "a"}, {"/a/b/", "/a/b"}, {"./a/b", "a"}, {"/", "/"}})
    EXPECT_EQ(dirName(in), want) << in;
}

TEST(PathsTest, NamesAndExtensions) {
  EXPECT_EQ(baseName("a/b.txt"), "b.txt");
  EXPECT_EQ(baseName("a/b/"), "b");
  EXPECT_EQ(dirName("a/b.txt"), "a");
  EXPECT_EQ(dirName("b.txt"), ".");
  // A dot in a directory name does not count, while a last component that begins with its only dot
  // is all extension.
  EXPECT_EQ(extension("dir.v2/file"), "");
  EXPECT_EQ(extension("x/archive.tar.GZ"), ".GZ");
  EXPECT_EQ(extension(".gitignore"), ".gitignore");
  EXPECT_EQ(lowerASCII("MiXeD.PNG"), "mixed.png");
}

TEST(WalkTest, ByteOrderDepthFirstWithoutFollowingLinks) {
  SKIP_UNLESS_POSIX("symbolic links");
  namespace fs = std::filesystem;
  // The process id keeps runs at the same time apart; a tree left under a reused id is removed
  // first.
  fs::path root = fs::temp_directory_path() / ("walk-test-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "B");
  fs::create_directories(root / "a" / "sub");
  for (const char* file : {"B/x", "a/sub/y", "a/z", "c"}) std::ofstream(root / file) << "1";
  fs::create_directory_symlink(root / "a", root / "link");

  std::vector<std::string> seen;
  walkTree(root.string(), [&](const WalkEntry& entry) {
    seen.push_back(entry.relative + (entry.directory ? "/" : "") + (entry.symlink ? "@" : ""));
  });
  fs::remove_all(root);
  // Byte order puts "B" (0x42) before "a" (0x61). A directory comes just before its contents, and
  // "link@" without a slash or children shows that the link was not entered.
  const std::vector<std::string> want = {"./",      "B/",  "B/x", "a/",   "a/sub/",
                                         "a/sub/y", "a/z", "c",   "link@"};
  EXPECT_EQ(seen, want);
}

TEST(WalkTest, MissingRootIsAPlainError) {
  SKIP_UNLESS_POSIX("the C library's messages");
  try {
    walkTree("/nonexistent/gantrix-walk", [](const WalkEntry&) {});
    FAIL() << "walked";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Plain);
    EXPECT_EQ(error.text(), "/nonexistent/gantrix-walk: No such file or directory");
  }
}

}  // namespace
}  // namespace gantrix
