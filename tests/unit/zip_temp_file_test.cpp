#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "core/error.h"
#include "sys/temp_file.h"
#include "sys/temp_file_system.h"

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

// Files of this process open on `dir` that have no name there any more: the
// unnamed temporary files (the system shows them as "#<inode> (deleted)").
int unnamedFilesOpenIn(pid_t pid, const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ignored;
    fs::path target = fs::read_symlink(entry.path(), ignored);
    if (target.parent_path() == dir && target.string().ends_with(" (deleted)")) ++count;
  }
  return count;
}

TEST_F(TempFileTest, UnnamedAndNamedPrivateFiles) {
  std::string path;
  {
    TempFile temp = TempFile::create("gantrix-symbols-*.zip");
    path = temp.path();
    // The name it would carry, for the upload; nothing exists there.
    EXPECT_EQ(fs::path(path).parent_path(), dir_);
    EXPECT_EQ(temp.directory(), dir_.string());
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(),
                                 std::regex("gantrix-symbols-[0-9]+\\.zip")))
        << path;
    EXPECT_FALSE(temp.named());
    EXPECT_TRUE(empty());
    struct stat st {};
    ASSERT_EQ(fstat(static_cast<int>(temp.file().native()), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_nlink, 0u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(unnamedFilesOpenIn(getpid(), dir_), 1);
    TempFile moved = std::move(temp);
    EXPECT_EQ(unnamedFilesOpenIn(getpid(), dir_), 1);

    TempFile named = TempFile::createNamed("devstore-*.part");
    EXPECT_TRUE(named.named());
    ASSERT_EQ(stat(named.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TempFile other = TempFile::createNamed("devstore-*.part");
    EXPECT_NE(other.path(), named.path());
    TempFile movedNamed = std::move(other);
    EXPECT_TRUE(fs::exists(movedNamed.path()));
  }
  EXPECT_EQ(unnamedFilesOpenIn(getpid(), dir_), 0);
  EXPECT_TRUE(empty());
}

// Where no unnamed file can be made (no O_TMPFILE on the file system), a
// temporary archive is created under a name and loses it at once: a killed
// run leaves nothing, and the file lives on as the handle. Only a file meant
// to be opened by its path keeps its name.
TEST_F(TempFileTest, FallbackFileLosesItsNameAtOnce) {
  const std::string path = (dir_ / "fallback.zip").string();
  std::optional<temp_system::NewFile> created = temp_system::createNew(path, true);
  ASSERT_TRUE(created);
  EXPECT_FALSE(created->named);
  EXPECT_TRUE(empty());
  struct stat st {};
  ASSERT_EQ(fstat(static_cast<int>(created->file.native()), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 0u);
  created->file.writeAll("archive bytes", 13);
  char back[13] = {};
  EXPECT_EQ(created->file.readAt(back, sizeof back, 0), sizeof back);
  EXPECT_EQ(std::string(back, sizeof back), "archive bytes");

  std::optional<temp_system::NewFile> kept = temp_system::createNew(path, false);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->named);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(temp_system::createNew(path, true)) << "an existing name is never opened";
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(TempFileTest, GuardRemovesOnException) {
  try {
    TempFile temp = TempFile::createNamed("x-*.tmp");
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

// A child process holds an unnamed and a named temporary file when a signal
// that ends it arrives: it must die of that signal and leave nothing behind.
// A named file can only go by the cleanup, so SIGKILL gets just the unnamed
// one, which goes with the process whatever ends it.
TEST_F(TempFileTest, InterruptedRunRemovesItsFiles) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit noCore {};
      setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT's default dumps core
      installInterruptCleanup();
      TempFile unnamed = TempFile::create("a-*.zip");
      TempFile named = signal == SIGKILL ? TempFile() : TempFile::createNamed("b-*.zip");
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(unnamedFilesOpenIn(child, dir_), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
              signal == SIGKILL ? 0 : 1);
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(empty());
  }
}

}  // namespace
}  // namespace gantrix
