/*
 * Checks that temporary files are created privately under TMPDIR and vanish on scope exit, on an
 * exception and on a fatal signal. Each test gets its own empty TMPDIR, so anything left behind
 * shows up as a directory that is not empty.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "core/error.h"
#include "sys/temp_file.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;

// Points TMPDIR at a directory of its own for the test, restoring it after.
class TempFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/tempfile-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) saved_ = old;
    // Kept apart from saved_ so that a variable set to the empty string is not confused with an
    // unset one.
    hadTMPDIR_ = old != nullptr;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTMPDIR_)
      setenv("TMPDIR", saved_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }
  bool empty() const { return fs::is_empty(dir_); }

  fs::path dir_;
  std::string saved_;
  bool hadTMPDIR_ = false;
};

TEST_F(TempFileTest, NewPrivateFileRemovedByItsGuard) {
  std::string path;
  {
    TempFile temp = TempFile::create("gantrix-symbols-*.zip");
    path = temp.path();
    EXPECT_EQ(fs::path(path).parent_path(), dir_);
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(),
                                 std::regex("gantrix-symbols-[0-9]+\\.zip")))
        << path;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Same pattern while the first file still exists, so the names must differ.
    TempFile other = TempFile::create("gantrix-symbols-*.zip");
    EXPECT_NE(other.path(), path);
    TempFile moved = std::move(other);
    EXPECT_TRUE(fs::exists(moved.path()));
  }
  EXPECT_FALSE(fs::exists(path));
  // Covers the moved file as well: its new guard must have removed it.
  EXPECT_TRUE(empty());
}

TEST_F(TempFileTest, GuardRemovesOnException) {
  try {
    TempFile temp = TempFile::create("x-*.tmp");
    throw std::runtime_error("failure on the way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(empty());
}

TEST_F(TempFileTest, UnusableDirectoryIsAPlainError) {
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  try {
    TempFile::create("x-*.tmp");
    FAIL() << "created";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Plain);
    EXPECT_NE(error.text().find("No such file or directory"), std::string::npos) << error.text();
  }
}

// A child process holds a temporary file when SIGTERM or SIGINT arrives: it
// must die of that signal and leave nothing behind.
TEST_F(TempFileTest, InterruptedRunRemovesItsFiles) {
  for (int signal : {SIGTERM, SIGINT}) {
    // The child sends one byte once both files exist, so the signal cannot arrive too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      installInterruptCleanup();
      TempFile first = TempFile::create("a-*.zip");
      TempFile second = TempFile::create("b-*.zip");
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      // The child never leaves this loop, so its guards' destructors do not run and the cleanup
      // has to come from the signal handling.
      for (;;) pause();
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 instead
    // of blocking forever.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_FALSE(empty());
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Cleaning up and then exiting normally would fail here.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(empty()) << "signal " << signal;
  }
}

}  // namespace
}  // namespace gantrix
