// A failed system call leaves sys/ as a plain Error holding the system's
// message and nothing else, so every caller can phrase it its own way.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/error.h"
#include "e2e/support/temp_dir.h"
#include "sys/directories.h"
#include "sys/file_handle.h"
#include "sys/missing_path.h"
#include "unit/posix_only.h"

namespace gantrix {
namespace {

TEST(SystemFailureTest, FailuresCarryOnlyTheSystemsMessage) {
  SKIP_UNLESS_POSIX("the C library's messages");
  e2e::TempDir dir;
  const std::string file = dir.write("file", "x").string();
  const std::string missing = (dir.path() / "missing").string();
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {"open a missing file", [&] { FileHandle::openRead(missing); }, "No such file or directory"},
      {"information about a missing path", [&] { fileInfo(missing); }, "No such file or directory"},
      {"create below a file", [&] { FileHandle::createTruncate(file + "/new"); },
       "Not a directory"},
      {"a directory where a file stands", [&] { makeDirectories(file); }, "Not a directory"},
      {"a directory below a file", [&] { makeDirectories(file + "/a/b"); }, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no failure";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::Plain);
      EXPECT_EQ(error.text(), c.text);
    }
  }
}

TEST(SystemFailureTest, OnlyAPathThatIsNotThereIsMissing) {
  SKIP_UNLESS_POSIX("POSIX paths and ENOTDIR");
  e2e::TempDir dir;
  const std::string file = dir.write("file", "x").string();
  EXPECT_TRUE(isMissingPath((dir.path() / "missing").string()));
  EXPECT_FALSE(isMissingPath(file));
  EXPECT_FALSE(isMissingPath(dir.path().string()));
  // The system answers "not a directory" here, which is no verdict on existence.
  EXPECT_FALSE(isMissingPath(file + "/below"));
}

}  // namespace
}  // namespace gantrix
