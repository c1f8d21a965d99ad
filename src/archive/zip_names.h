// The checks and names that turn a list of files, as the user wrote them,
// into archive entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix {

// Fails with "file does not exist: {}" for the first listed path that does
// not exist. Other failures (no permission, a directory) are left for the
// packing step to report.
void validateFiles(const std::vector<std::string>& files);

// One entry name per file, in list order: each path relative to the deepest
// directory holding every file, with "/" separators. Fails when two names
// would be equal ignoring letter case, or a name would lead out of the base.
std::vector<std::string> zipEntryNames(const std::vector<std::string>& files);

// True when `path` is `dir` or lies below it; both absolute and cleaned.
bool withinDir(const std::string& path, const std::string& dir);

// The lexical relative path from `base` to `target` ("." when equal); nothing
// when one is absolute and the other is not, or they lie on different volumes.
std::optional<std::string> relativePath(const std::string& base, const std::string& target);

// The key under which names collide: lower case, Unicode letters included.
std::string caseKey(std::string_view name);

}  // namespace gantrix
