// A zip's central directory as the symbols and addfiles checks read it.
#include <cstddef>
#include <cstdint>

#include "archive/zip_reader.h"
#include "core/error.h"
#include "scratch_file.h"
#include "sys/file_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFile archive(".zip");
  gantrix::FileHandle file = gantrix::FileHandle::openRead(archive.write(data, size));
  try {
    gantrix::readCentralDirectory(
        file, [](const gantrix::CentralEntry& entry) { (void)entry.isDirectory(); });
  } catch (const gantrix::Error&) {
  }
  return 0;
}
