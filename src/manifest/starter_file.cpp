#include <fmt/format.h>

#include "core/error.h"
#include "manifest/manifest_files.h"
#include "manifest/starter_file.h"

namespace gantrix {

void writeStarterFile(const std::string& name, const Config& config) {
  try {
    writeYAMLFile(name, config);
  } catch (const Error& error) {
    throw usageError(fmt::format("error writing {}: {}", name, error.text()));
  }
}

}  // namespace gantrix
