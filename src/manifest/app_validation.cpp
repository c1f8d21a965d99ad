/*
 * Cleans the optional app record of an asset in place, then throws on the first rule it breaks;
 * trimming comes before every test, so spaces alone count as empty.
 */
#include "manifest/app_validation.h"

#include <string>

#include <fmt/format.h>

#include "core/error.h"
#include "store/limits.h"
#include "store/patterns.h"
#include "text/ascii_case.h"
#include "text/trim.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

// Unicode code points; a byte that starts no valid sequence counts as one.
size_t characterCount(std::string_view text) {
  size_t count = 0;
  // Continuation bytes (10xxxxxx) add nothing: "é", bytes C3 A9, counts 1.
  for (unsigned char byte : text)
    if ((byte & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

void validateApp(std::optional<AppSpec>& app) {
  if (!app) return;
  app->id = lowerASCII(trimSpace(app->id));
  app->name = std::string(trimSpace(app->name));
  if (app->id.empty()) {
    if (app->name.empty()) return;
    throw usageError("asset.app.name needs asset.app.id");
  }
  if (!matchesWhole(appIDPattern(), app->id))
    throw usageError(
        fmt::format("asset.app.id must be 1-32 lowercase letters, digits or dashes (got {})",
                    gantrix::quoted(app->id)));
  // The limit is in characters, so 80 two-byte letters pass although they fill 160 bytes.
  if (characterCount(app->name) > kMaxAppNameCharacters)
    throw usageError("asset.app.name is limited to 80 characters");
}

}  // namespace gantrix
