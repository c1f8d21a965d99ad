// The directory scans that fill the starter manifests' lists.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "manifest/scan.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;

// Checks the two directory scans, one for images and one for every file, against trees made of
// one-byte files. Each test fills its own root, scans it and compares the full list of paths, so
// order, filtering and spelling are checked together. Failing scans go through failureOf, which
// turns the thrown error into its text.
class ScanTest : public testing::Test {
 protected:
  ScanTest()
      : root_(fs::temp_directory_path() /
              ("scan-test-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // A run that was killed may have left a directory behind, and process ids are reused; old
    // files would show up in the scan.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~ScanTest() override {
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  void touch(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }
  std::string path(const std::string& relative = "") const {
    return relative.empty() ? root_.string() : (root_ / relative).string();
  }

  // Takes any callable, so each scan can be passed as a lambda. An empty result means that nothing
  // was thrown.
  std::string failureOf(auto scan) {
    try {
      scan();
    } catch (const Error& error) {
      return error.text();
    }
    return "";
  }

  fs::path root_;
};

TEST_F(ScanTest, ImagesInByteOrderDepthFirst) {
  for (const char* file : {"a.png", "B.JPG", "notes.txt", "s/c.webp", "s/d.Jpeg", "t.gif", "u.bmp",
                           "v.svg", "w.tiff", "noext", ".png", "z/deep/e.PNG"})
    touch(file);
  // The link leads to a folder but is listed under its own name, because the name ends in .png. It
  // is not entered, so the files of "s" appear once.
  fs::create_directory_symlink(root_ / "s", root_ / "link.png");
  std::vector<std::string> want;
  for (const char* file : {".png", "B.JPG", "a.png", "link.png", "s/c.webp", "s/d.Jpeg", "t.gif",
                           "u.bmp", "v.svg", "z/deep/e.PNG"})
    want.push_back(path(file));
  EXPECT_EQ(scanImageDirectory(path()), want);
}

TEST_F(ScanTest, EveryFileWithHiddenOnesAndLinksNotFollowed) {
  for (const char* file : {"game.exe", ".hidden", "data/level1.pak", "data/.cfg"}) touch(file);
  fs::create_directory_symlink(root_ / "data", root_ / "linked");
  std::vector<std::string> want;
  // The link "linked" is listed as an entry of its own, with nothing beneath it.
  for (const char* file : {".hidden", "data/.cfg", "data/level1.pak", "game.exe", "linked"})
    want.push_back(path(file));
  EXPECT_EQ(scanFileDirectory(path()), want);
  // A trailing separator or a dot element leaves clean paths.
  EXPECT_EQ(scanFileDirectory(path() + "/./"), want);
}

TEST_F(ScanTest, TheRootMayBeALink) {
  touch("real/a.png");
  // Only the starting directory is followed through a link, and the paths found keep the link's
  // name instead of its target's.
  fs::create_directory_symlink(root_ / "real", root_ / "alias");
  EXPECT_EQ(scanImageDirectory(path("alias")), std::vector<std::string>{path("alias/a.png")});
}

TEST_F(ScanTest, EmptyDirectoryIsNoError) {
  EXPECT_TRUE(scanFileDirectory(path()).empty());
}

TEST_F(ScanTest, Failures) {
  EXPECT_EQ(failureOf([&] { scanImageDirectory(path("missing")); }),
            "directory does not exist: No such file or directory");
  touch("file.png");
  EXPECT_EQ(failureOf([&] { scanFileDirectory(path("file.png")); }),
            "path is not a directory: " + path("file.png"));
  // Permission bits do not stop root, so the scan would succeed there and the expected error would
  // not come.
  if (::geteuid() != 0) {  // root reads any directory
    touch("locked/x.png");
    fs::permissions(root_ / "locked", fs::perms::none);
    EXPECT_EQ(failureOf([&] { scanImageDirectory(path()); }),
              "error scanning directory: " + path("locked") + ": Permission denied");
    // Without its permissions back, the folder could not be opened and the destructor's remove_all
    // would throw. The EXPECT above does not end the test, so this line is reached even when the
    // comparison fails.
    fs::permissions(root_ / "locked", fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace gantrix
