// Breakpad symbol files: the checks that run before anything is sent, and the
// packing of a directory of .sym files into one temporary archive. A user
// names one path (a .sym file, a .zip of them, or a directory) and gets back
// exactly one file to upload.
#pragma once

#include <cstdint>
#include <string>

#include "sys/temp_file.h"

namespace gantrix {

inline constexpr int64_t kMaxSymbolFileSize = int64_t{512} << 20;  // "512 MB"
inline constexpr int kMaxSymbolFiles = 200;
inline constexpr uint64_t kMaxSymbolTotal = uint64_t{2} << 30;     // "2 GB", uncompressed
inline constexpr int64_t kMaxSymbolUploadSize = int64_t{1} << 30;  // "1 GB"

// A prepared upload. Its holder calls cleanup() when done with it, whatever
// the outcome; destruction does the same, so no temporary archive outlives
// its holder on any way out.
struct SymbolUpload {
  std::string path;      // the .sym or .zip given, or the temporary archive
  int count = 0;         // .sym files carried
  int64_t size = 0;      // bytes at Path
  std::string checksum;  // its SHA-256 when already known (a packed directory)
  TempFile archive;      // the temporary archive of a directory; empty otherwise

  // The temporary archive's open handle, which the upload reads (it may have
  // no name on disk); null for a file the user gave, which is opened by path.
  FileHandle* openArchive() { return archive.file().isOpen() ? &archive.file() : nullptr; }
  // Removes the temporary archive, if any; does nothing the second time.
  void cleanup() { archive.remove(); }
};

// The path's kind decides: a directory is packed, a .sym file has its size
// and MODULE line checked, a .zip its central directory. Usage errors, but
// for the two plain ones of packing (temporary file, archive size).
SymbolUpload prepareSymbols(const std::string& path);

// Passes when the first line holds at least 5 fields separated by white
// space and the first is exactly "MODULE". Reads only that line.
void checkSymHeader(const std::string& path);

// The number of .sym entries of a .zip, judged from its central directory
// alone against the count and size limits.
int checkSymbolZip(const std::string& path, int64_t size);

// Walks the directory, checks every .sym file in it and packs them into a
// temporary archive named like "gantrix-symbols-123.zip".
SymbolUpload zipSymbolDir(const std::string& dir);

// ".sym" for "a/b.SYM": from the last dot after the last slash or backslash,
// lower-cased; empty when there is none.
std::string symbolExtension(const std::string& path);

}  // namespace gantrix
