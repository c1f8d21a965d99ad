/*
 * Claims a directory under a random name, fills it on request and removes the whole tree on
 * destruction.
 */
#include "e2e/support/temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace gantrix::e2e {

// A new directory under the system's temporary directory (TMPDIR on POSIX),
// private to its owner; portable, so the Windows unit tests share it.
TempDir::TempDir() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("gantrix-e2e-" + std::to_string(random()));
    std::error_code error;
    // False without an error means the directory already exists, so the next number is tried.
    // Creating is also the check, so two processes cannot claim the same name.
    if (fs::create_directory(candidate, error)) {
      fs::permissions(candidate, fs::perms::owner_all, error);
      path_ = candidate;
      return;
    }
    if (error)
      throw std::runtime_error("cannot create a temporary directory " + candidate.string() + ": " +
                               error.message());
  }
  throw std::runtime_error("cannot find a free temporary directory name under " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relativePath,
                                     std::string_view bytes) const {
  // Joining an absolute path would replace path_ and write outside the directory.
  if (relativePath.is_absolute())
    throw std::invalid_argument("TempDir::write wants a relative path");
  std::filesystem::path file = path_ / relativePath;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed here because the stream's destructor would swallow a late write error.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  return file;
}

}  // namespace gantrix::e2e
