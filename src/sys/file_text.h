// Whole small files as text: manifests are read and written in one piece.
#pragma once

#include <string>

namespace gantrix {

// Manifests are small; a larger file is some other file named by mistake,
// and is refused rather than read into memory.
inline constexpr long long kMaxManifestBytes = 64LL << 20;

// The file's bytes. A file that cannot be read, or is above kMaxManifestBytes,
// throws a plain Error with the system's text ("No such file or directory").
std::string readFileText(const std::string& path);

// Creates the file (mode 0644 before the umask) or truncates and replaces an
// existing one. Throws a plain Error with the system's text.
void writeFileText(const std::string& path, const std::string& text);

}  // namespace gantrix
