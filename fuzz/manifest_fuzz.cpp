// A build.yml or addfiles.yml from disk through its reader, its typed asset
// and its checks: whatever the file holds ends in a gantrix::Error at worst.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "core/error.h"
#include "manifest/manifest_files.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFile manifest(".yml");
  const std::string& path = manifest.write(data, size);
  std::ostringstream warnings;
  try {
    gantrix::parseYAML(path, warnings);
  } catch (const gantrix::Error&) {
  }
  return 0;
}
