// progress.yml into the request body it becomes, and that body as JSON text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "game/progress_file.h"
#include "text/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    gantrix::ProgressFileDoc doc =
        gantrix::parseProgressFile(std::string_view(reinterpret_cast<const char*>(data), size));
    gantrix::writeJSON(gantrix::checkedProgressBody(doc), 2);
  } catch (const gantrix::Error&) {
  }
  return 0;
}
