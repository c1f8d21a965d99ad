// An input file read for packing, checked to stay as it was: a file that is
// written to while it is packed would give an entry that is neither its old
// nor its new content, so that is an error rather than an archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/file_handle.h"

namespace gantrix {

class SteadyInput {
 public:
  // `file` is open for reading and `before` is its information, taken before
  // the first byte is read; `path` names it in the message.
  SteadyInput(FileHandle file, const FileInfo& before, std::string path);

  // The size it had before the first read.
  int64_t size() const { return before_.size; }

  // Reads on from where the last read ended; 0 at the end. Reads at most one
  // byte beyond the size it had, enough to know that it grew.
  size_t read(char* buffer, size_t capacity);
  // Reads at `offset` without moving on, from any thread: for blocks read at
  // fixed offsets, which check the sizes they get themselves.
  size_t readAt(char* buffer, size_t capacity, int64_t offset);

  // Throws the usage error "{} changed while it was being packed".
  [[noreturn]] void throwChanged() const;
  // The file's information as it is now.
  FileInfo current() const;
  // After the last read, with current(): throws that error when the file's
  // size or modification time is no longer what it was, or read() gave other
  // than its size.
  void checkUnchanged(const FileInfo& after) const;

 private:
  FileHandle file_;
  FileInfo before_;
  std::string path_;
  bool sequential_ = false;  // read() was used, and read_ counts its bytes
  int64_t read_ = 0;
};

}  // namespace gantrix
