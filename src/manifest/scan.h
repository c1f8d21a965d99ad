// The files below a directory, for the lists of starter manifests.
#pragma once

#include <string>
#include <vector>

namespace gantrix {

// Image files below the directory (.png, .jpg, .jpeg, .gif, .webp, .bmp, .svg
// in any case), in walk order: byte-wise by name, depth first, links not
// followed. Each path is the directory joined with the relative path. Throws
// plain errors: "directory does not exist: ...", "path is not a directory:
// ...", "error scanning directory: ...".
std::vector<std::string> scanImageDirectory(const std::string& directory);

// As scanImageDirectory, every file whatever its name, hidden files included.
std::vector<std::string> scanFileDirectory(const std::string& directory);

}  // namespace gantrix
