#include "builds/build_archive.h"

#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "core/error.h"
#include "run/source_date.h"
#include "store/limits.h"
#include "sys/file_handle.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

std::string nanosecondsNow() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

// What the listed files hold together, as far as they can be read now.
int64_t inputBytes(const std::vector<std::string>& files) {
  int64_t total = 0;
  for (const std::string& file : files) {
    try {
      total += fileInfo(file).size;
    } catch (const std::exception&) {
    }
  }
  return total;
}

}  // namespace

TempFile createArchiveFile() {
  return TempFile::create("gantrix_upload_*.zip", nanosecondsNow);
}

ZipSummary packBuildFiles(TempFile& archive, const std::vector<std::string>& files,
                          const PackProgress& shown) {
  const int64_t total = shown ? inputBytes(files) : 0;
  ZipOptions options{
      .latestTime = sourceDateEpoch(),
      // Packing stops once the limit is passed, not gigabytes later.
      .progress =
          [&shown, total](uint64_t consumed, uint64_t written) {
            if (written > static_cast<uint64_t>(kMaxBuildFileSize))
              throw usageError(
                  fmt::format("the zipped files are more than {}; a build file can be at most 5 GB",
                              sizeText(static_cast<int64_t>(written))));
            if (shown) shown(static_cast<int64_t>(consumed), total);
          },
      .archiveName = "the temporary directory " + archive.directory()};
  ZipSummary summary;
  try {
    summary = createZip(archive.file(), files, options);
  } catch (const Error& error) {
    if (error.isUsage()) throw;
    throw usageError("failed to create zip: " + error.text());
  }
  if (summary.size > kMaxBuildFileSize)
    throw usageError(fmt::format("the zipped files are {}; a build file can be at most 5 GB",
                                 sizeText(summary.size)));
  return summary;
}

}  // namespace gantrix
