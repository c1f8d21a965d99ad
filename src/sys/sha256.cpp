#include "sys/sha256.h"

#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/file_handle.h"

namespace gantrix {

std::string calculateSHA256(const std::string& path) {
  FileHandle file;
  try {
    file = FileHandle::openRead(path);
  } catch (const std::system_error& error) {
    throw plainError(fmt::format("failed to open file: {}: {}", path, systemMessage(error)));
  }
  Sha256 sha;
  std::vector<char> buffer(1 << 20);
  try {
    while (size_t n = file.read(buffer.data(), buffer.size())) sha.update(buffer.data(), n);
  } catch (const std::system_error& error) {
    throw plainError(
        fmt::format("failed to calculate checksum: {}: {}", path, systemMessage(error)));
  }
  return sha.hexDigest();
}

}  // namespace gantrix
