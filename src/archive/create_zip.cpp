#include "archive/create_zip.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "archive/pack_pipeline.h"
#include "archive/steady_input.h"
#include "archive/zip_names.h"
#include "archive/zip_writer.h"
#include "core/error.h"
#include "sys/ordered_prefetch.h"
#include "sys/space_reservation.h"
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

// A file ready to be added: opened and checked, and when it is tiny, read
// whole and found unchanged (for a build of many small files, reading them
// is as much of the work as opening them). Larger ones are read into the
// archive's blocks where they go, without a copy on the way.
struct PreparedFile {
  EntryHeader header;
  std::shared_ptr<SteadyInput> input;  // open, unless its bytes are read
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
};

// The files read whole when prepared: up to a page. Copying a larger one
// from where it was read into its block would cost more than it saves.
constexpr int64_t kReadWhole = 4096;

// A tiny file's bytes, and one beyond its size if it grew. Not zeroed
// first: that would be a pass over the bytes for nothing.
void readWhole(SteadyInput& input, PreparedFile& file) {
  const size_t room = static_cast<size_t>(input.size()) + 1;
  file.bytes = std::make_unique_for_overwrite<char[]>(room);
  while (file.size < room) {
    const size_t n = input.read(file.bytes.get() + file.size, room - file.size);
    if (n == 0) break;
    file.size += n;
  }
}

// The steps of packing a file up to adding it to the archive, each failing
// with its own phrase, in the order they would come one file at a time.
PreparedFile prepareFile(const std::string& path, const std::string& name,
                         const ZipOptions& options) {
  FileHandle handle = step([&] { return fmt::format("failed to open file {}", path); },
                           [&] { return FileHandle::openRead(path); });
  FileInfo info = step([&] { return infoPhrase(path); }, [&] { return handle.info(path); });
  PreparedFile file{
      .header = step([&] { return fmt::format("failed to create zip header for {}", path); },
                     [&] { return headerFor(name, info, options); }),
      .input = std::make_shared<SteadyInput>(std::move(handle), info, path)};
  if (info.size > kReadWhole) return file;
  step([&] { return copyPhrase(path); }, [&] { readWhole(*file.input, file); });
  FileInfo after = step([&] { return infoPhrase(path); }, [&] { return file.input->current(); });
  file.input->checkUnchanged(after);
  file.input.reset();
  return file;
}

// The rest: reading what is not read yet, and checking it stayed as it was.
void addFile(PackPipeline& pipeline, size_t index, const std::string& path, PreparedFile file) {
  if (!file.input) {
    size_t taken = 0;
    pipeline.addEntry(index, file.header, [&file, &taken](char* buffer, size_t capacity) {
      const size_t n = std::min(capacity, file.size - taken);
      std::memcpy(buffer, file.bytes.get() + taken, n);
      taken += n;
      return n;
    });
    return;
  }
  SteadyInput& input = *file.input;
  if (input.size() > static_cast<int64_t>(kSmallEntry)) {
    pipeline.addFile(index, file.header, std::move(file.input));
    return;
  }
  step([&] { return copyPhrase(path); },
       [&] {
         pipeline.addEntry(index, file.header, [&input](char* buffer, size_t capacity) {
           return input.read(buffer, capacity);
         });
       });
  FileInfo after = step([&] { return infoPhrase(path); }, [&] { return input.current(); });
  input.checkUnchanged(after);
}

// Files prepared ahead of the one being added, at most this many: a few
// dozen open files, and the bytes of as many tiny ones.
constexpr size_t kPreparedAhead = 64;

// Helpers that prepare files, one per deflate thread: opening one is a walk
// of its path and a few system calls, which a build of many small files
// spends most of its time on. The system serialises the opening and closing
// of one process's files, so more gain less and less (50,000 files of 64
// bytes: 0.44 s with 2 helpers, 0.28 s with 4, 0.19 s with 8, 0.26 s with
// 14); one helper alone only adds its hand-offs to the work.
unsigned prepareHelpers(unsigned deflateThreads) {
  return deflateThreads > 1 ? deflateThreads : 0;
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
  const unsigned threads = deflateThreads(options);
  const int64_t start = archive.position();
  SpaceReservation reservation(archive, start);
  PackPipeline pipeline(archive, framer, threads, options.progress, &reservation);
  // A file that fails still lets the blocks before it through: a stage
  // failure on one of those came first and is the one to report.
  std::exception_ptr readFailure;
  try {
    OrderedPrefetch<PreparedFile> prepared(
        files.size(), prepareHelpers(threads), kPreparedAhead,
        [&](size_t i) { return prepareFile(files[i], names[i], options); });
    for (size_t i = 0; i < files.size(); ++i) addFile(pipeline, i, files[i], prepared.take(i));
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
    reservation.release(start + static_cast<int64_t>(out.offset()));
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
