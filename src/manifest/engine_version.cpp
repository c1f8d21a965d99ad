/*
 * Reduces a typed engine version to one plain form and rejects what does not match the pattern.
 */
#include "manifest/engine_version.h"

#include <fmt/format.h>

#include "core/error.h"
#include "store/limits.h"
#include "store/patterns.h"
#include "text/ascii_case.h"
#include "text/trim.h"
#include "text/value_text.h"

namespace gantrix {

std::string validateEngineVersion(std::string_view text) {
  std::string version = lowerASCII(trimSpace(text));
  // Lowercasing has already turned V into v; "vv4.3" loses one and goes on as "v4.3".
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  // A lone "v" is also empty by now and passes as no version.
  if (version.empty()) return version;
  if (version.size() <= kMaxEngineVersionBytes && matchesWhole(engineVersionPattern(), version))
    return version;
  throw usageError(fmt::format("engine_version {} must look like 4.3, 4.3.1 or 4.3.0-beta.2",
                               gantrix::quoted(version)));
}

}  // namespace gantrix
