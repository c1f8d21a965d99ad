#include "builds/build_archive.h"

#include <chrono>

#include <fmt/format.h>

#include "builds/archive_watch.h"
#include "core/error.h"
#include "run/source_date.h"
#include "store/limits.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

std::string nanosecondsNow() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

}  // namespace

TempFile createArchiveFile() {
  return TempFile::create("gantrix_upload_*.zip", nanosecondsNow);
}

ZipSummary packBuildFiles(TempFile& archive, const std::vector<std::string>& files,
                          LiveLine* live) {
  ZipOptions options{
      .latestTime = sourceDateEpoch(),
      // Packing stops once the limit is passed, not gigabytes later.
      .grown =
          [](uint64_t size) {
            if (size > static_cast<uint64_t>(kMaxBuildFileSize))
              throw usageError(
                  fmt::format("the zipped files are more than {}; a build file can be at most 5 GB",
                              sizeText(static_cast<int64_t>(size))));
          },
      .archiveName = "the temporary directory " + archive.directory()};
  ZipSummary summary;
  try {
    TransferMeter meter(live, "zipping and checksumming", live ? inputBytes(files) : 0);
    ArchiveWatch watch(archive.file(), meter);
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
