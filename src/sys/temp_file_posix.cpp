#include "sys/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/paths.h"

namespace gantrix {
namespace {

// The registry that the signal handler reads. It holds copies of the paths in
// fixed storage guarded by lock-free flags, because a handler may neither
// allocate nor take locks, and may run while the owner is mid-update.
constexpr int kSlots = 32;
constexpr size_t kMaxPath = 4096;
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kMaxPath];
};

Slot registry[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

void removeLiveFilesAndDie(int signal) {
  for (Slot& slot : registry) {
    if (slot.state.load() == kLive) ::unlink(slot.path);
  }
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

// -1 when the registry is full or the path too long; the guard still removes
// the file on every ordinary way out.
int registerPath(const std::string& path) {
  if (path.size() >= kMaxPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!registry[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(registry[i].path, path.c_str(), path.size() + 1);
    registry[i].state.store(kLive);
    return i;
  }
  return -1;
}

void unregisterPath(int slot) {
  if (slot >= 0) registry[slot].state.store(kFree);
}

// Each thread draws from its own generator, so names may be made anywhere.
std::string randomDecimal() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::to_string(generator());
}

}  // namespace

void installInterruptCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    installHandler(SIGINT);
    installHandler(SIGTERM);
  });
}

std::string temporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string("/tmp");
}

TempFile TempFile::create(std::string_view pattern) {
  return create(pattern, randomDecimal);
}

TempFile TempFile::create(std::string_view pattern, const std::function<std::string()>& number) {
  std::string dir = temporaryDirectory();
  size_t star = pattern.rfind('*');
  std::string prefix(pattern.substr(0, star));
  std::string suffix = star == std::string_view::npos ? "" : std::string(pattern.substr(star + 1));
  int lastError = 0;
  // Collisions are rare; the bound only stops a directory that refuses every name.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string path = joinPath(dir, prefix + number() + suffix);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      TempFile temp;
      temp.file_ = FileHandle(fd);
      temp.path_ = std::move(path);
      temp.slot_ = registerPath(temp.path_);
      return temp;
    }
    lastError = errno;
    if (lastError != EEXIST) break;
  }
  throw plainError(fmt::format("cannot create a temporary file {} in {}: {}", pattern, dir,
                               systemMessage(lastError)));
}

TempFile::~TempFile() {
  remove();
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      slot_(std::exchange(other.slot_, -1)) {
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
    file_ = std::move(other.file_);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void TempFile::remove() noexcept {
  file_ = FileHandle();
  if (!path_.empty()) ::unlink(path_.c_str());
  // Unregistered only after the unlink: a signal in between finds the path
  // already gone, which is harmless, while the reverse order could leak it.
  unregisterPath(std::exchange(slot_, -1));
  path_.clear();
}

}  // namespace gantrix
