// For parsers that take a path or an open file: the fuzz input written to one
// file of this process, rewritten for every input and removed at exit.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "sys/file_handle.h"

namespace fuzz {

class ScratchFile {
 public:
  explicit ScratchFile(const std::string& suffix)
      : path_((std::filesystem::temp_directory_path() /
               ("gantrix-fuzz-" + std::to_string(getpid()) + suffix))
                  .string()) {}
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  // The path, now holding exactly these bytes.
  const std::string& write(const uint8_t* data, size_t size) {
    gantrix::FileHandle file = gantrix::FileHandle::createTruncate(path_);
    file.writeAll(reinterpret_cast<const char*>(data), size);
    return path_;
  }

 private:
  std::string path_;
};

}  // namespace fuzz
