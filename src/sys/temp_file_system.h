// What temp_file.cpp asks of the system it runs on; each system's
// temp_file_*.cpp answers, beside the interrupt cleanup. Internal to sys/.
#pragma once

#include <optional>
#include <string>

#include "sys/file_handle.h"

namespace gantrix::temp_system {

// Creates a file without a name in `dir`, readable by its owner only, gone
// with its last handle: nullopt where the system or the file system cannot
// make one. Any other failure throws a plain Error with the system's message.
std::optional<FileHandle> createUnnamed(const std::string& dir);

// A file made by createNew; `named` while it has an entry in its directory.
struct NewFile {
  FileHandle file;
  bool named = true;
};

// Creates `path` for reading and writing, readable by its owner only, never
// by opening a file that exists: nullopt when the name is taken. With
// `deleteOnClose` the file goes with its last handle however the process
// ends: on Windows the system deletes it then; on POSIX, which has no such
// flag, it loses its name at once and lives on as the open handle. Any other
// failure throws a plain Error with the system's message.
std::optional<NewFile> createNew(const std::string& path, bool deleteOnClose);

// Deletes the file; a failure is ignored (the file may be gone already).
void deleteFile(const std::string& path) noexcept;

// Puts the path in the registry the interrupt cleanup reads: its slot, or -1
// when it could not be registered.
int registerLive(const std::string& path);
void unregisterLive(int slot) noexcept;

}  // namespace gantrix::temp_system
