#include "archive/create_zip.h"

#include <exception>

#include <fmt/format.h>

#include "app/error.h"
#include "archive/entry_compressor.h"
#include "archive/zip_names.h"
#include "archive/zip_writer.h"

namespace gantrix {
namespace {

// Runs one step of packing a file; any failure becomes `phrase` followed by
// the cause's text.
template <typename Step>
auto step(std::string_view phrase, Step&& run) -> decltype(run()) {
  try {
    return run();
  } catch (const Error& error) {
    throw plainError(fmt::format("{}: {}", phrase, error.text()));
  } catch (const std::exception& error) {
    throw plainError(fmt::format("{}: {}", phrase, systemMessage(error)));
  }
}

EntryHeader headerFor(const std::string& name, const FileInfo& info) {
  // Only regular files have contents to pack; reading a FIFO or device could
  // block or never end.
  if (info.directory) throw plainError("is a directory");
  if (!info.regular) throw plainError("not a regular file");
  return {.name = name,
          .mode = info.mode,
          .modified = info.modified,
          .sizeHint = static_cast<uint64_t>(info.size)};
}

void packFile(ZipWriter& writer, const std::string& path, const std::string& name) {
  FileHandle file =
      step(fmt::format("failed to open file {}", path), [&] { return FileHandle::openRead(path); });
  FileInfo info =
      step(fmt::format("failed to get file info for {}", path), [&] { return file.info(); });
  EntryHeader header = step(fmt::format("failed to create zip header for {}", path),
                            [&] { return headerFor(name, info); });
  step(fmt::format("failed to create file in zip for {}", path),
       [&] { writer.beginEntry(header); });
  step(fmt::format("failed to copy file {} to zip", path), [&] {
    writer.writeEntryData(
        [&file](char* buffer, size_t capacity) { return file.read(buffer, capacity); });
  });
}

ZipSummary writeArchive(FileHandle& archive, const std::vector<std::string>& files,
                        const std::vector<std::string>& names) {
  ArchiveOutput out(archive);
  std::unique_ptr<EntryCompressor> compressor = makeDeflateCompressor();
  ZipWriter writer(out, *compressor);
  for (size_t i = 0; i < files.size(); ++i) packFile(writer, files[i], names[i]);
  return step("failed to finish the zip", [&] {
    writer.finish();
    std::string sha256 = out.finish();
    return ZipSummary{.size = static_cast<int64_t>(out.offset()), .sha256 = std::move(sha256)};
  });
}

}  // namespace

ZipSummary CreateZip(FileHandle& archive, const std::vector<std::string>& files) {
  std::vector<std::string> names = zipEntryNames(files);
  step("failed to create zip file", [&] {
    archive.truncate(0);
    archive.seek(0);
  });
  return writeArchive(archive, files, names);
}

ZipSummary CreateZip(const std::string& archivePath, const std::vector<std::string>& files) {
  std::vector<std::string> names = zipEntryNames(files);
  FileHandle archive =
      step("failed to create zip file", [&] { return FileHandle::createTruncate(archivePath); });
  ZipSummary summary = writeArchive(archive, files, names);
  step("failed to finish the zip", [&] { archive.close(); });
  return summary;
}

}  // namespace gantrix
