// Reads a ZIP archive's central directory (ZIP64 included) without touching
// any entry's data. Built for archives from outside: a truncated file, a
// corrupt directory or sizes that cannot be true are refused with a plain
// Error, memory stays fixed whatever the archive claims, and
// entries are handed to a visitor one by one instead of being collected.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sys/file_handle.h"

namespace gantrix {

struct CentralEntry {
  std::string name;
  uint16_t creator = 0;  // the system that wrote it (high byte of "version made by")
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t localHeaderOffset = 0;
  uint32_t externalAttributes = 0;

  // By its recorded mode (Unix or MS-DOS attributes), or a name ending in "/".
  bool isDirectory() const;
};

// Visits every entry in central-directory order. Throws a plain Error for an
// archive that is not a readable zip, and the file's own (the system's message)
// when reading it fails; whatever the visitor throws stops the reading and
// passes through.
void readCentralDirectory(FileHandle& file, const std::function<void(const CentralEntry&)>& visit);

}  // namespace gantrix
