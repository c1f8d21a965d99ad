/*
 * Exercises the path rules behind zip entry names: how a list of files becomes names below a
 * common base, when one path lies within another, and how missing inputs are reported. The naming
 * and validation tests share a fixture that moves the process into a scratch directory, so
 * relative paths resolve there. Naming runs as a table in which each row expects either a list of
 * names or one exact error text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "archive/zip_names.h"
#include "core/error.h"
#include "sys/paths.h"
#include "zip_test_support.h"

namespace gantrix {
namespace {

using testing_support::ScratchDir;

// Entry names are computed from the paths alone, so the cases run relative
// to a scratch working directory without creating the files.
class ZipNamesTest : public testing::Test {
 protected:
  // The working directory belongs to the whole process, so the old one is saved before the switch.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
  }
  // Runs before scratch_ is destroyed, so the process is not left standing in a directory that is
  // being removed.
  void TearDown() override { std::filesystem::current_path(previous_); }

  ScratchDir scratch_;
  std::filesystem::path previous_;
};

struct NamingCase {
  const char* what;
  std::vector<std::string> files;
  std::vector<std::string> names;  // empty when an error is expected
  // Last, so rows that expect success can leave it out; an empty text means the call must not
  // throw.
  std::string error;
};

TEST_F(ZipNamesTest, NamingTable) {
  // The root is the working directory itself, so root/p/one and the relative p/two share the base
  // p and become "one" and "two".
  const std::string root = scratch_.path().string();
  const NamingCase cases[] = {
      {"common base",
       {"build/win/game.exe", "build/win/data/game.pck"},
       {"game.exe", "data/game.pck"}},
      {"single file", {"build/win/game.exe"}, {"game.exe"}},
      {"same name in two dirs", {"art/a/x.png", "art/b/x.png"}, {"a/x.png", "b/x.png"}},
      {"list order kept", {"z/b.txt", "z/a.txt", "z/sub/c.txt"}, {"b.txt", "a.txt", "sub/c.txt"}},
      {"base above both", {"a/deep/x", "b/y"}, {"a/deep/x", "b/y"}},
      {"absolute and relative mixed", {root + "/p/one", "p/two"}, {"one", "two"}},
      {"case differs in two dirs",
       {"a/Readme.txt", "b/README.TXT"},
       {"a/Readme.txt", "b/README.TXT"}},
      {"case duplicate in one dir",
       {"d/Readme.txt", "d/README.TXT"},
       {},
       "d/Readme.txt and d/README.TXT would have the same name in the zip (README.TXT)"},
      {"unicode case duplicate",
       {"d/\xc3\x84.txt", "d/\xc3\xa4.txt"},
       {},
       "d/\xc3\x84.txt and d/\xc3\xa4.txt would have the same name in the zip (\xc3\xa4.txt)"},
      {"same file twice",
       {"a/x.txt", "a/x.txt"},
       {},
       "a/x.txt and a/x.txt would have the same name in the zip (x.txt)"},
      {"written two ways",
       {"a/x.txt", "b/../a/x.txt"},
       {},
       "a/x.txt and b/../a/x.txt would have the same name in the zip (x.txt)"},
      {"backslash becomes a separator", {"w/a\\b.txt", "w/c.txt"}, {"a/b.txt", "c.txt"}},
      // Bytes that are not UTF-8 stay as they are: an overlong "A" or an
      // encoded surrogate is no spelling of a letter.
      {"overlong letter", {"o/\xC1\x81.txt", "o/a.txt"}, {"\xC1\x81.txt", "a.txt"}},
      {"invalid bytes differ", {"v/\xFF.txt", "v/\xFE.txt"}, {"\xFF.txt", "\xFE.txt"}},
      {"invalid bytes repeat",
       {"r/\xFF.txt", "r/sub/../\xFF.txt"},
       {},
       "r/\xFF.txt and r/sub/../\xFF.txt would have the same name in the zip (\xFF.txt)"},
  };
  for (const NamingCase& c : cases) {
    try {
      std::vector<std::string> names = zipEntryNames(c.files);
      EXPECT_TRUE(c.error.empty()) << c.what << ": no error";
      EXPECT_EQ(names, c.names) << c.what;
    } catch (const Error& error) {
      // Also catches an unexpected error in a success row, because its text then differs from the
      // empty one.
      EXPECT_EQ(error.text(), c.error) << c.what;
      EXPECT_EQ(error.kind(), ErrorKind::Plain) << c.what;
    }
  }
}

TEST(WithinDirTest, Table) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"/a/b", "/a", true}, {"/a", "/a", true},    {"/ab", "/a", false},   {"/a/../c", "/a", false},
      {"/x/y", "/", true},  {"/a", "/a/b", false}, {"/a/..b", "/a", true},
  };
  // Only the path is cleaned first: "/a/../c" becomes "/c" and falls outside "/a". "/ab" merely
  // shares leading characters with "/a", while "..b" is an ordinary name and not a step up.
  for (auto [path, dir, want] : cases)
    EXPECT_EQ(withinDir(cleanPath(path), dir), want) << path << " in " << dir;
  EXPECT_EQ(relativePath("/a/b", "/a/c/d"), std::optional<std::string>("../c/d"));
  // An absolute and a relative path have no common starting point, so there is no answer.
  EXPECT_EQ(relativePath("/a", "b"), std::nullopt);
}

TEST_F(ZipNamesTest, ValidateFilesNamesTheMissingPathAsWritten) {
  scratch_.write("present.txt", "x");
  std::filesystem::create_directory(scratch_.path() / "folder");
  EXPECT_NO_THROW(validateFiles({"present.txt", "folder"}));
  try {
    // Two paths are missing; the error must name the first in list order, spelled as given and not
    // shortened to gone.txt.
    validateFiles({"present.txt", "./missing/../gone.txt", "also-missing"});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), "file does not exist: ./missing/../gone.txt");
  }
}

}  // namespace
}  // namespace gantrix
