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
  SteadyInput(FileHandle& file, const FileInfo& before, const std::string& path);

  // Reads on from where the last read ended; 0 at the end. Reads at most one
  // byte beyond the size it had, enough to know that it grew.
  size_t read(char* buffer, size_t capacity);

  // After the last read, with the file's information as it is now: throws
  // the usage error "{} changed while it was being packed" when the bytes
  // read differ from the size it had, or its size or modification time is
  // no longer what it was.
  void checkUnchanged(const FileInfo& after) const;

 private:
  FileHandle& file_;
  FileInfo before_;
  const std::string& path_;
  int64_t read_ = 0;
};

}  // namespace gantrix
