/*
 * Checks the list's names as a whole, then examines the files one by one through checkEach,
 * rewording each failure as a plain error that names the path.
 */
#include "archive/pack_check.h"

#include <fmt/format.h>

#include "archive/zip_names.h"
#include "core/error.h"
#include "sys/check_each.h"
#include "sys/file_handle.h"
#include "sys/usable_cores.h"

namespace gantrix {
namespace {

void checkFile(const std::string& path) {
  // Declared outside the try so the handle outlives it; separate try blocks keep open and examine
  // failures apart.
  FileHandle file;
  try {
    file = FileHandle::openRead(path);
  } catch (const Error& error) {
    throw plainError(fmt::format("failed to open file {}: {}", path, error.text()));
  }
  FileInfo info;
  try {
    info = file.info();
  } catch (const Error& error) {
    throw plainError(fmt::format("failed to get file info for {}: {}", path, error.text()));
  }
  // Tested first so that a directory gets its own message.
  if (info.directory)
    throw plainError(fmt::format("failed to create zip header for {}: is a directory", path));
  if (!info.regular)
    throw plainError(fmt::format("failed to create zip header for {}: not a regular file", path));
}

}  // namespace

void checkPackable(const std::vector<std::string>& files) {
  // Called only for what it throws; the names are dropped.
  zipEntryNames(files);
  checkEach(files.size(), usableCores(), [&files](size_t i) { checkFile(files[i]); });
}

}  // namespace gantrix
