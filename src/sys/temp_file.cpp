/*
 * Makes temporary files and ties each to a guard object that deletes it. The public creators all
 * end in make, which tries an unnamed file first where allowed, then new names until one is free.
 * A file that keeps its name also gets a slot in the live-file registry, and the slot moves with
 * the guard until remove gives it up.
 */
#include "sys/temp_file.h"

#include <optional>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/paths.h"
#include "sys/temp_file_system.h"

namespace gantrix {
namespace {

// Each thread draws from its own generator, so names may be made anywhere.
std::string randomDecimal() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::to_string(generator());
}

}  // namespace

TempFile TempFile::create(std::string_view pattern) {
  return create(pattern, randomDecimal);
}

TempFile TempFile::create(std::string_view pattern, const std::function<std::string()>& number) {
  return make(pattern, number, true);
}

TempFile TempFile::createNamed(std::string_view pattern) {
  return make(pattern, randomDecimal, false);
}

TempFile TempFile::make(std::string_view pattern, const std::function<std::string()>& number,
                        bool mayBeUnnamed) {
  std::string dir = temporaryDirectory();
  size_t star = pattern.rfind('*');
  // Without a star, rfind gives npos and the prefix is the whole pattern, so "log" becomes "log"
  // plus the number.
  std::string prefix(pattern.substr(0, star));
  std::string suffix = star == std::string_view::npos ? "" : std::string(pattern.substr(star + 1));
  auto failure = [&](const std::string& reason) {
    return plainError(
        fmt::format("cannot create a temporary file {} in {}: {}", pattern, dir, reason));
  };
  TempFile temp;
  temp.directory_ = dir;
  try {
    std::optional<FileHandle> file;
    if (mayBeUnnamed) file = temp_system::createUnnamed(dir);
    if (file) {
      temp.file_ = std::move(*file);
      // Only a label: nothing is created under it, so one number is enough and no collision is
      // checked.
      temp.path_ = joinPath(dir, prefix + number() + suffix);
      return temp;
    }
  } catch (const Error& error) {
    throw failure(error.text());
  }
  // Collisions are rare; the bound only stops a directory that refuses every name.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string path = joinPath(dir, prefix + number() + suffix);
    std::optional<temp_system::NewFile> file;
    try {
      file = temp_system::createNew(path, mayBeUnnamed);
    } catch (const Error& error) {
      throw failure(error.text());
    }
    // The name is taken; the next attempt draws another number.
    if (!file) continue;
    temp.file_ = std::move(file->file);
    temp.path_ = std::move(path);
    temp.named_ = file->named;
    // Registers temp.path_, as path has been moved from by now.
    if (temp.named_) temp.slot_ = temp_system::registerLive(temp.path_);
    return temp;
  }
  throw failure("File exists");
}

TempFile::~TempFile() {
  remove();
}

// The source loses its named flag and slot, so its destructor neither deletes the file nor frees
// the registration now held here.
TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)),
      directory_(std::move(other.directory_)),
      named_(std::exchange(other.named_, false)),
      file_(std::move(other.file_)),
      slot_(std::exchange(other.slot_, -1)) {
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // The file held so far goes first, while its path and slot are still known.
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
    directory_ = std::move(other.directory_);
    named_ = std::exchange(other.named_, false);
    file_ = std::move(other.file_);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void TempFile::remove() noexcept {
  file_ = FileHandle();
  if (named_) temp_system::deleteFile(path_);
  // Unregistered only after the delete: an interrupt in between finds the
  // path already gone, which is harmless, while the reverse order could leak it.
  temp_system::unregisterLive(std::exchange(slot_, -1));
  // With the flag cleared, a second call skips the delete and cannot hit a newer file of that
  // name.
  named_ = false;
  path_.clear();
}

}  // namespace gantrix
