#include "judge/zip_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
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

// The archive mapped into memory: libzip reads a file source through stdio,
// with a seek for every header it visits, which for a build of 50,000 small
// files cost more than everything else the store does with it. Empty when
// the file is empty or cannot be mapped; libzip then opens it itself, with
// its own messages.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        data_ = at;
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

// Opens the archive, from memory when it could be mapped; nothing and the
// reason when it is not a zip.
Archive openArchive(const std::string& path, const MappedFile& file, std::string& problem) {
  constexpr int kFlags = ZIP_RDONLY | ZIP_CHECKCONS;
  if (file.data() == nullptr) {
    int code = 0;
    Archive archive(zip_open(path.c_str(), kFlags, &code));
    if (!archive) problem = openError(code);
    return archive;
  }
  zip_error_t error;
  zip_error_init(&error);
  Archive archive;
  if (zip_source_t* source = zip_source_buffer_create(file.data(), file.size(), 0, &error)) {
    archive.reset(zip_open_from_source(source, kFlags, &error));
    if (!archive) zip_source_free(source);  // an archive that opened owns its source
  }
  if (!archive) problem = zip_error_strerror(&error);
  zip_error_fini(&error);
  return archive;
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
  MappedFile file(path);
  std::string problem;
  Archive archive = openArchive(path, file, problem);
  if (!archive) return "not a readable zip: " + problem;
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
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
