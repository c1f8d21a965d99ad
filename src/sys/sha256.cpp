/*
 * Hashes a file in pieces of 1 MiB, so memory use does not grow with the file. Opening and reading
 * are caught separately because each puts its own phrase before the path and cause.
 */
#include "sys/sha256.h"

#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/file_handle.h"

namespace gantrix {

std::string calculateSHA256(const std::string& path) {
  FileHandle file;
  try {
    file = FileHandle::openRead(path);
  } catch (const Error& error) {
    throw plainError(fmt::format("failed to open file: {}: {}", path, error.text()));
  }
  Sha256 sha;
  std::vector<char> buffer(1 << 20);
  // A read of 0 bytes ends the loop below, so an empty file gets the digest of no data.
  auto read = [&] {
    try {
      return file.read(buffer.data(), buffer.size());
    } catch (const Error& error) {
      throw plainError(fmt::format("failed to calculate checksum: {}: {}", path, error.text()));
    }
  };
  while (size_t n = read()) sha.update(buffer.data(), n);
  return sha.hexDigest();
}

}  // namespace gantrix
