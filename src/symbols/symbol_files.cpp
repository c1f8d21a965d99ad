#include "symbols/symbol_files.h"

#include <vector>

#include <fmt/format.h>

#include "archive/create_zip.h"
#include "archive/zip_reader.h"
#include "core/error.h"
#include "run/source_date.h"
#include "sys/file_handle.h"
#include "sys/walk.h"
#include "text/ascii_case.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

[[noreturn]] void tooLargeSymbolFile(const std::string& path, int64_t size) {
  throw usageError(
      fmt::format("{} is {}; a symbol file can be at most 512 MB", path, sizeText(size)));
}

struct SymbolFiles {
  std::vector<std::string> paths;
  uint64_t total = 0;
};

// Visits every .sym file below the directory, in walk order, checking each
// one's size and MODULE line. Usage errors pass through; any other failure
// of the walk comes back as "cannot scan".
SymbolFiles findSymbolFiles(const std::string& dir) {
  SymbolFiles found;
  try {
    walkTree(dir, [&](const WalkEntry& entry) {
      if (entry.directory || symbolExtension(entry.path) != ".sym") return;
      FileInfo info;
      try {
        // The size of what will be read and packed, a link's target included.
        info = fileInfo(entry.path);
      } catch (const Error& error) {
        throw error.wrapped(entry.path + ": ");
      }
      if (info.size > kMaxSymbolFileSize) tooLargeSymbolFile(entry.path, info.size);
      checkSymHeader(entry.path);
      found.total += static_cast<uint64_t>(info.size);
      found.paths.push_back(entry.path);
    });
  } catch (const Error& error) {
    if (error.isUsage()) throw;  // a verdict on one file, not a failed walk
    throw usageError(fmt::format("cannot scan {}: {}", dir, error.text()));
  }
  return found;
}

void checkSymbolCounts(const std::string& dir, const SymbolFiles& found) {
  if (found.paths.empty()) throw usageError(fmt::format("{} has no .sym files", dir));
  if (found.paths.size() > static_cast<size_t>(kMaxSymbolFiles))
    throw usageError(fmt::format("{} has {} .sym files; upload at most {} at a time", dir,
                                 found.paths.size(), kMaxSymbolFiles));
  if (found.total > kMaxSymbolTotal)
    throw usageError(fmt::format("the .sym files in {} add up to {}; the limit is 2 GB", dir,
                                 sizeText(static_cast<int64_t>(found.total))));
}

// Sums the .sym entries of an archive's central directory against the limits.
class SymbolEntryCount {
 public:
  explicit SymbolEntryCount(const std::string& path) : path_(path) {}

  void add(const CentralEntry& entry) {
    if (entry.isDirectory() || symbolExtension(entry.name) != ".sym") return;
    if (++count_ > kMaxSymbolFiles)
      throw usageError(
          fmt::format("{} has more than {} .sym files; split it", path_, kMaxSymbolFiles));
    if (entry.uncompressedSize > static_cast<uint64_t>(kMaxSymbolFileSize))
      throw usageError(fmt::format("{} in {} is larger than 512 MB", entry.name, path_));
    total_ += entry.uncompressedSize;
    if (total_ > kMaxSymbolTotal)
      throw usageError(fmt::format("the .sym files in {} add up to more than 2 GB", path_));
  }
  int count() const { return count_; }

 private:
  const std::string& path_;
  int count_ = 0;
  uint64_t total_ = 0;
};

}  // namespace

std::string symbolExtension(const std::string& path) {
  size_t separator = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return "";
  return lowerASCII(path.substr(dot));
}

int checkSymbolZip(const std::string& path, int64_t size) {
  if (size > kMaxSymbolUploadSize)
    throw usageError(
        fmt::format("{} is {}; a symbols upload can be at most 1 GB", path, sizeText(size)));
  SymbolEntryCount symbols(path);
  try {
    FileHandle file = FileHandle::openRead(path);
    // The whole directory is read once before anything is counted, so a
    // damaged archive is reported as such whatever its first entries say.
    readCentralDirectory(file, [](const CentralEntry&) {});
    readCentralDirectory(file, [&](const CentralEntry& entry) { symbols.add(entry); });
  } catch (const Error& error) {
    if (error.isUsage()) throw;  // a verdict on the entries, not on the archive
    throw usageError(fmt::format("{} is not a readable zip: {}", path, error.text()));
  }
  if (symbols.count() == 0) throw usageError(fmt::format("{} has no .sym files", path));
  return symbols.count();
}

SymbolUpload zipSymbolDir(const std::string& dir) {
  SymbolFiles found = findSymbolFiles(dir);
  checkSymbolCounts(dir, found);
  SymbolUpload upload{.count = static_cast<int>(found.paths.size()),
                      .archive = TempFile::create("gantrix-symbols-*.zip")};
  ZipOptions options{.latestTime = sourceDateEpoch(),
                     .archiveName = "the temporary directory " + upload.archive.directory()};
  ZipSummary summary;
  try {
    // Written through the handle opened at creation, which stays open for
    // the upload: the path is never reopened.
    summary = createZip(upload.archive.file(), found.paths, options);
  } catch (const Error& error) {
    if (error.isUsage()) throw;
    throw usageError(fmt::format("cannot zip {}: {}", dir, error.text()));
  }
  if (summary.size > kMaxSymbolUploadSize)
    throw usageError(fmt::format("the zipped symbols are {}; a symbols upload can be at most 1 GB",
                                 sizeText(summary.size)));
  upload.path = upload.archive.path();
  upload.size = summary.size;
  upload.checksum = summary.sha256;
  return upload;
}

SymbolUpload prepareSymbols(const std::string& path) {
  FileInfo info;
  try {
    info = fileInfo(path);
  } catch (const Error& error) {
    throw usageError(fmt::format("cannot read {}: {}", path, error.text()));
  }
  if (info.directory) return zipSymbolDir(path);
  std::string kind = symbolExtension(path);
  if (kind == ".sym") {
    if (info.size > kMaxSymbolFileSize) tooLargeSymbolFile(path, info.size);
    checkSymHeader(path);
    return {.path = path, .count = 1, .size = info.size};
  }
  if (kind == ".zip") {
    int count = checkSymbolZip(path, info.size);
    return {.path = path, .count = count, .size = info.size};
  }
  throw usageError(
      fmt::format("{} must be a .sym file, a .zip of .sym files, or a directory", path));
}

}  // namespace gantrix
