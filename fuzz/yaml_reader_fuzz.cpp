// The YAML reader on any text: malformed YAML, duplicate keys and aliases
// that expand too far end in a gantrix::Error, never in anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "manifest/yaml_error.h"
#include "manifest/yaml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    gantrix::readYAML(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const gantrix::Error&) {
  }
  return 0;
}
