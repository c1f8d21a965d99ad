/*
 * Walks an archive with libzip and reads each entry to its end, so damage inside the data is found
 * as well as a broken directory. checkZip opens the file, and for each index takes the name, works
 * out whether it is a directory, lets readEntry inflate it and only then calls the visitor. The
 * first failure stops the walk and is returned as text. The archive is opened read-only and closed
 * by its owning pointer on every return.
 */
#include "judge/zip_check.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace devstore {
namespace {

constexpr size_t kMaxFirstLine = 64 * 1024;
constexpr uint32_t kDosDirectory = 0x10;

struct Discard {
  // zip_discard closes the archive without writing anything back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, Discard>;

std::string openError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

bool isDirectory(zip_t* archive, zip_uint64_t index, const std::string& name) {
  // The trailing slash decides first. Otherwise the attributes are read by the system that wrote
  // them: Unix keeps the file mode in the upper 16 bits, DOS a directory bit in the low ones.
  // Unreadable attributes or another system count as a file.
  if (!name.empty() && name.back() == '/') return true;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system == ZIP_OPSYS_UNIX) return S_ISDIR(attributes >> 16);
  return system == ZIP_OPSYS_DOS && (attributes & kDosDirectory) != 0;
}

// Inflates the whole entry (libzip checks its CRC at the end), keeping its
// first line; gives the failure, or nothing.
std::optional<std::string> readEntry(zip_t* archive, zip_uint64_t index, ZipEntry& entry) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (file == nullptr) return std::string(zip_strerror(archive));
  char buffer[65536];
  bool lineDone = false;
  std::optional<std::string> failure;
  for (;;) {
    // Reading goes on after the first line is complete, because the CRC is compared only when the
    // end of the entry is reached.
    zip_int64_t count = zip_fread(file, buffer, sizeof buffer);
    if (count < 0) {
      failure = zip_file_strerror(file);
      break;
    }
    if (count == 0) break;
    for (zip_int64_t i = 0; i < count && !lineDone; ++i) {
      if (buffer[i] == '\n' || entry.firstLine.size() == kMaxFirstLine)
        lineDone = true;
      else
        entry.firstLine.push_back(buffer[i]);
    }
  }
  int closed = zip_fclose(file);
  // A read failure is kept over a close error, as it came first and names the cause.
  if (!failure && closed != 0) failure = openError(closed);
  return failure;
}

}  // namespace

std::optional<std::string> checkZip(const std::string& path,
                                    const std::function<void(const ZipEntry&)>& visit) {
  int code = 0;
  Archive archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) return "not a readable zip: " + openError(code);
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // Entries are opened by index and not by name, so two entries with the same name are each
    // read.
    auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive.get(), index, 0);
    if (name == nullptr) return "entry " + std::to_string(i) + " has no readable name";
    ZipEntry entry{.name = name};
    entry.directory = isDirectory(archive.get(), index, entry.name);
    if (std::optional<std::string> failure = readEntry(archive.get(), index, entry))
      return entry.name + ": " + *failure;
    visit(entry);
  }
  return std::nullopt;
}

}  // namespace devstore
