#include "sys/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "core/error.h"
#include "sys/file_handle.h"
#include "sys/live_file_registry.h"
#include "sys/temp_file_system.h"

namespace gantrix {
namespace {

LiveFileRegistry<char> registry;

void removeLiveFilesAndDie(int signal) {
  registry.forEachLive([](const char* path) { ::unlink(path); });
  // SA_RESETHAND restored the default action and SA_NODEFER leaves the signal
  // unblocked, so this ends the process with the signal's usual status.
  ::raise(signal);
}

void installHandler(int signal) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0) return;
  // Only a signal that would simply end the process is taken over: one that is
  // ignored (nohup, a background job) stays so, and a program that handles it
  // itself (or waits for it with sigwait) keeps its own way of stopping.
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = removeLiveFilesAndDie;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void installInterruptCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A dropped ssh session (SIGHUP) and Ctrl-\ (SIGQUIT) end a run as
    // surely as Ctrl-C does.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) installHandler(signal);
  });
}

std::string temporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string("/tmp");
}

namespace temp_system {

std::optional<FileHandle> createUnnamed(const std::string& dir) {
  // O_EXCL: the file can never be given a name later (linkat).
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return FileHandle(fd);
  // The kernel (EISDIR) or the file system (EOPNOTSUPP) cannot: a named file
  // will do.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
  throw plainError(systemMessage(errno));
}

// POSIX has no delete-on-close; a file whose name is gone is the way to it.
// Unlinked at once, it leaves nothing behind even when the process is killed
// (where O_TMPFILE is missing: some file systems, other systems).
std::optional<NewFile> createNew(const std::string& path, bool deleteOnClose) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return std::nullopt;
    throw plainError(systemMessage(errno));
  }
  NewFile created{.file = FileHandle(fd)};
  if (deleteOnClose) created.named = ::unlink(path.c_str()) != 0;
  return created;
}

void deleteFile(const std::string& path) noexcept {
  ::unlink(path.c_str());
}

int registerLive(const std::string& path) {
  return registry.add(path);
}

void unregisterLive(int slot) noexcept {
  registry.remove(slot);
}

}  // namespace temp_system
}  // namespace gantrix
