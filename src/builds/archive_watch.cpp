/*
 * Adds up the input sizes and runs a thread that shows the archive's current size on a meter until
 * the watch is destroyed.
 */
#include "builds/archive_watch.h"

#include <exception>

namespace gantrix {

int64_t inputBytes(const std::vector<std::string>& files) {
  int64_t total = 0;
  for (const std::string& file : files) {
    try {
      total += fileInfo(file).size;
    } catch (const std::exception&) {
    }
  }
  return total;
}

ArchiveWatch::ArchiveWatch(const FileHandle& archive, TransferMeter& meter)
    : archive_(archive), meter_(meter) {
  if (meter_.shown()) thread_ = std::thread([this] { watch(); });
}

ArchiveWatch::~ArchiveWatch() {
  {
    // Setting the flag under the mutex keeps the thread from missing the wake-up between testing
    // `done_` and going to sleep.
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ArchiveWatch::watch() {
  std::unique_lock lock(mutex_);
  do {
    try {
      meter_.update(archive_.info().size);
    } catch (const std::exception&) {
      return;  // only a display: the packer reports what went wrong
    }
  } while (!wake_.wait_for(lock, TransferMeter::kRedrawInterval, [this] { return done_; }));
}

}  // namespace gantrix
