#include "archive/steady_input.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/environment.h"

namespace gantrix {
namespace {

// GANTRIX_PACK_PAUSE_FIFO, a test knob: after the first read of each input
// the packer opens that FIFO and reads it to its end, so a test can change
// the file (or stop the run) at a moment it knows, not by timing.
void pauseForTests() {
  static const std::optional<std::string> fifo = environmentVariable("GANTRIX_PACK_PAUSE_FIFO");
  if (!fifo || fifo->empty()) return;
  std::ifstream pause(*fifo);
  pause.ignore(std::numeric_limits<std::streamsize>::max());
}

}  // namespace

SteadyInput::SteadyInput(FileHandle file, const FileInfo& before, std::string path)
    : file_(std::move(file)), before_(before), path_(std::move(path)) {}

size_t SteadyInput::read(char* buffer, size_t capacity) {
  sequential_ = true;
  const int64_t left = before_.size + 1 - read_;
  if (left <= 0) return 0;
  size_t n = file_.read(buffer, static_cast<size_t>(std::min<int64_t>(left, capacity)));
  if (read_ == 0 && n > 0) pauseForTests();
  read_ += static_cast<int64_t>(n);
  return n;
}

size_t SteadyInput::readAt(char* buffer, size_t capacity, int64_t offset) {
  size_t n = file_.readAt(buffer, capacity, offset);
  if (offset == 0 && n > 0) pauseForTests();
  return n;
}

void SteadyInput::throwChanged() const {
  throw usageError(fmt::format("{} changed while it was being packed", path_));
}

FileInfo SteadyInput::current() const {
  return file_.info(path_);
}

void SteadyInput::checkUnchanged(const FileInfo& after) const {
  if ((sequential_ && read_ != before_.size) || after.size != before_.size ||
      after.modified != before_.modified ||
      after.modifiedNanoseconds != before_.modifiedNanoseconds)
    throwChanged();
}

}  // namespace gantrix
