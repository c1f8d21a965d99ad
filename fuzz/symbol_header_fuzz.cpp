// The first-line check of a .sym file, which reads one line of any length.
#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "scratch_file.h"
#include "symbols/symbol_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFile symbols(".sym");
  try {
    gantrix::checkSymHeader(symbols.write(data, size));
  } catch (const gantrix::Error&) {
  }
  return 0;
}
