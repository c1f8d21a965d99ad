/*
 * Replaces a file by writing a randomly named sibling and renaming it over the target. The system
 * layer resolves the target, creates the sibling and commits it, while PendingFile owns the
 * sibling in between and deletes it if anything throws.
 */
#include "sys/file_replace.h"

#include <random>

#include "core/error.h"
#include "sys/file_replace_system.h"
#include "sys/paths.h"
#include "sys/temp_file_system.h"

namespace gantrix {
namespace {

// Removes the new file on every way out but a completed rename, and keeps it
// in the interrupt cleanup's list until then.
class PendingFile {
 public:
  PendingFile(std::string path, FileHandle file)
      : path_(std::move(path)), file_(std::move(file)), slot_(temp_system::registerLive(path_)) {}
  ~PendingFile() {
    if (!committed_) {
      // The handle is let go before the name is deleted, and the name leaves the cleanup list only
      // after that, so an interrupt in between still finds it.
      file_ = FileHandle();
      temp_system::deleteFile(path_);
    }
    temp_system::unregisterLive(slot_);
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  FileHandle& file() { return file_; }
  const std::string& path() const { return path_; }
  void committed() { committed_ = true; }

 private:
  std::string path_;
  FileHandle file_;
  int slot_;
  bool committed_ = false;
};

}  // namespace

void replaceFileText(const std::string& path, const std::string& text) {
  // Links are resolved first, because the new file must sit beside the file really replaced, not
  // beside the link.
  std::string target = replace_system::replacedFile(path);
  std::string prefix = joinPath(dirName(target), "." + baseName(target) + ".");
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = prefix + std::to_string(random()) + ".tmp";
    std::optional<FileHandle> file = replace_system::createFor(temp, target);
    // Only a taken name leads to another attempt; other failures throw out of the loop.
    if (!file) continue;
    PendingFile pending(temp, std::move(*file));
    pending.file().writeAll(text.data(), text.size());
    replace_system::commit(pending.file(), pending.path(), target);
    // Reached only when the rename succeeded; after a throwing commit the destructor still deletes
    // the file.
    pending.committed();
    return;
  }
  throw plainError("File exists");
}

}  // namespace gantrix
