// The packer says nothing until it is done, and a large build takes a while:
// this watches the archive grow on disk and keeps a live line up to date.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "run/transfer_meter.h"
#include "sys/file_handle.h"

namespace gantrix {

// What the listed files hold together: the most the archive will take, less
// what compression saves. Files that cannot be read count as empty here;
// the packer reports them.
int64_t inputBytes(const std::vector<std::string>& files);

class ArchiveWatch {
 public:
  // Starts watching only when `meter` has a line to draw on.
  ArchiveWatch(const FileHandle& archive, TransferMeter& meter);
  ~ArchiveWatch();
  ArchiveWatch(const ArchiveWatch&) = delete;
  ArchiveWatch& operator=(const ArchiveWatch&) = delete;

 private:
  void watch();

  const FileHandle& archive_;
  TransferMeter& meter_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace gantrix
