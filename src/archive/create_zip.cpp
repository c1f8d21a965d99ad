#include "archive/create_zip.h"

#include <algorithm>
#include <exception>
#include <type_traits>

#include <fmt/format.h>

#include "archive/pack_pipeline.h"
#include "archive/steady_input.h"
#include "archive/zip_names.h"
#include "archive/zip_writer.h"
#include "core/error.h"
#include "sys/usable_cores.h"

namespace gantrix {
namespace {

[[noreturn]] void failWith(std::string_view phrase, std::string_view cause) {
  throw plainError(fmt::format("{}: {}", phrase, cause));
}

// Runs one step of packing a file; its failure becomes the phrase followed
// by the cause's text. The phrase is made only then: a build of many small
// files would otherwise format five messages per file that never show.
template <typename Phrase, typename Step>
auto step(Phrase&& phrase, Step&& run) -> decltype(run()) {
  try {
    return run();
  } catch (const Error& error) {
    if constexpr (std::is_invocable_v<Phrase>)
      failWith(phrase(), error.text());
    else
      failWith(phrase, error.text());
  }
}

std::string copyPhrase(const std::string& path) {
  return fmt::format("failed to copy file {} to zip", path);
}

std::string infoPhrase(const std::string& path) {
  return fmt::format("failed to get file info for {}", path);
}

std::string writePhrase(const std::string& archiveName) {
  return fmt::format("cannot write to {}", archiveName);
}

unsigned deflateThreads(const ZipOptions& options) {
  return deflateThreadsFor(options.deflateThreads != 0 ? options.deflateThreads : usableCores());
}

EntryHeader headerFor(const std::string& name, const FileInfo& info, const ZipOptions& options) {
  // Only regular files have contents to pack; reading a FIFO or device could
  // block or never end.
  if (info.directory) throw plainError("is a directory");
  if (!info.regular) throw plainError("not a regular file");
  EntryHeader header{.name = name,
                     .mode = info.mode,
                     .modified = info.modified,
                     .sizeHint = static_cast<uint64_t>(info.size)};
  if (options.latestTime) {
    header.modified = std::min(header.modified, *options.latestTime);
    header.universalTime = true;
  }
  return header;
}

void packFile(PackPipeline& pipeline, size_t index, const std::string& path,
              const std::string& name, const ZipOptions& options) {
  FileHandle file = step([&] { return fmt::format("failed to open file {}", path); },
                         [&] { return FileHandle::openRead(path); });
  FileInfo info = step([&] { return infoPhrase(path); }, [&] { return file.info(path); });
  EntryHeader header = step([&] { return fmt::format("failed to create zip header for {}", path); },
                            [&] { return headerFor(name, info, options); });
  auto input = std::make_shared<SteadyInput>(std::move(file), info, path);
  if (info.size > static_cast<int64_t>(kSmallEntry)) {
    pipeline.addFile(index, header, std::move(input));
    return;
  }
  step([&] { return copyPhrase(path); },
       [&] {
         pipeline.addEntry(index, header, [&input](char* buffer, size_t capacity) {
           return input->read(buffer, capacity);
         });
       });
  FileInfo after = step([&] { return infoPhrase(path); }, [&] { return input->current(); });
  input->checkUnchanged(after);
}

// A stage's failure, named after the file whose data it was handling, or
// after the archive's place when writing the archive failed (a full disk is
// the archive's, not the input's). A usage error (the caller's size limit)
// is passed on as it stands. Every std::exception is taken here, not only
// Error: a stage hands over whatever stopped its thread, an allocation
// failure in a deflater as much as a failed write.
[[noreturn]] void reportStageFailure(const PackFailure& failure,
                                     const std::vector<std::string>& files,
                                     const std::string& archiveName) {
  std::string phrase =
      failure.writing ? writePhrase(archiveName) : copyPhrase(files[failure.entry]);
  try {
    std::rethrow_exception(failure.cause);
  } catch (const Error& error) {
    if (error.isUsage()) throw;
    failWith(phrase, error.text());
  } catch (const std::exception& error) {
    failWith(phrase, errorOf(error).text());
  }
}

ZipSummary writeArchive(FileHandle& archive, const std::vector<std::string>& files,
                        const std::vector<std::string>& names, const ZipOptions& options,
                        const std::string& archiveName) {
  ZipFramer framer;
  framer.reserve(files.size());
  PackPipeline pipeline(archive, framer, deflateThreads(options), options.progress);
  // A file that fails still lets the blocks before it through: a stage
  // failure on one of those came first and is the one to report.
  std::exception_ptr readFailure;
  try {
    for (size_t i = 0; i < files.size(); ++i) packFile(pipeline, i, files[i], names[i], options);
  } catch (const PackFailure& failure) {
    reportStageFailure(failure, files, archiveName);
  } catch (...) {
    readFailure = std::current_exception();
  }
  PackResult packed;
  try {
    packed = pipeline.finish();
  } catch (const PackFailure& failure) {
    reportStageFailure(failure, files, archiveName);
  }
  if (readFailure) std::rethrow_exception(readFailure);
  return step(writePhrase(archiveName), [&] {
    ArchiveOutput out(archive, std::move(packed.sha), packed.size);
    framer.centralDirectory(out.offset(), [&out](std::string_view bytes) { out.write(bytes); });
    std::string sha256 = out.finish();
    return ZipSummary{.size = static_cast<int64_t>(out.offset()), .sha256 = std::move(sha256)};
  });
}

}  // namespace

ZipSummary createZip(FileHandle& archive, const std::vector<std::string>& files,
                     const ZipOptions& options) {
  std::vector<std::string> names = zipEntryNames(files);
  return writeArchive(archive, files, names, options,
                      options.archiveName.empty() ? "the archive" : options.archiveName);
}

ZipSummary createZip(const std::string& archivePath, const std::vector<std::string>& files,
                     const ZipOptions& options) {
  std::vector<std::string> names = zipEntryNames(files);
  FileHandle archive =
      step("failed to create zip file", [&] { return FileHandle::createTruncate(archivePath); });
  ZipSummary summary =
      writeArchive(archive, files, names, options,
                   options.archiveName.empty() ? archivePath : options.archiveName);
  step("failed to finish the zip", [&] { archive.close(); });
  return summary;
}

}  // namespace gantrix
