#include "sys/file_text.h"

#include "core/error.h"
#include "sys/file_handle.h"

namespace gantrix {

// The file handle already speaks the system's wide paths and turns its
// failures into plain errors with the system's text.
std::string readFileText(const std::string& path) {
  FileHandle file = FileHandle::openRead(path);
  std::string text;
  char buffer[65536];
  while (size_t count = file.read(buffer, sizeof buffer)) {
    if (static_cast<long long>(text.size() + count) > kMaxManifestBytes)
      throw plainError("file is larger than 64 MB");
    text.append(buffer, count);
  }
  return text;
}

void writeFileText(const std::string& path, const std::string& text) {
  FileHandle file = FileHandle::createTruncate(path);
  file.writeAll(text.data(), text.size());
  file.close();
}

}  // namespace gantrix
