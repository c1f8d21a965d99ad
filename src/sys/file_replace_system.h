// What file_replace.cpp asks of the system it runs on; each system's
// file_replace_*.cpp answers. Internal to sys/.
#pragma once

#include <optional>
#include <string>

#include "sys/file_handle.h"

namespace gantrix::replace_system {

// The file that replacing `path` replaces: `path`, or the file a symbolic
// link there names.
std::string replacedFile(const std::string& path);

// Creates `temp` for writing, never by opening a file that exists (nullopt
// when the name is taken), with the permission bits of `target` when it
// exists. Other failures throw a plain Error.
std::optional<FileHandle> createFor(const std::string& temp, const std::string& target);

// Flushes the written file to the disk, closes it and renames it over `target`.
void commit(FileHandle& file, const std::string& temp, const std::string& target);

}  // namespace gantrix::replace_system
