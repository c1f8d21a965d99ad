// Whole small files as text: manifests are read and written in one piece.
#pragma once

#include <stdexcept>
#include <string>

namespace gantrix {

// A file that could not be read or written; what() is the system's text
// ("No such file or directory").
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Manifests are small; a larger file is some other file named by mistake,
// and is refused rather than read into memory.
inline constexpr long long kMaxManifestBytes = 64LL << 20;

// The file's bytes. Throws FileError, also for a file above kMaxManifestBytes.
std::string readFileText(const std::string& path);

// Creates the file (mode 0644 before the umask) or truncates and replaces an
// existing one. Throws FileError.
void writeFileText(const std::string& path, const std::string& text);

}  // namespace gantrix
