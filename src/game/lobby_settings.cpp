/*
 * Turns the three option texts into a JSON body, leaving out those that are empty and refusing a
 * body with nothing in it.
 */
#include "game/lobby_settings.h"

#include <optional>
#include <string>

#include "cli/values.h"
#include "core/error.h"

namespace gantrix {

Json lobbySetBody(std::string_view enabled, std::string_view type, std::string_view ice) {
  // Members in sorted key order, as the encoder writes a map.
  Json body = Json::object();
  if (!enabled.empty()) {
    // The optional separates "not a boolean" from a parsed false: "false" puts false in the body,
    // an empty text puts nothing there.
    std::optional<bool> value = cli::booleanValue(enabled);
    if (!value) throw usageError("--enabled must be true or false");
    body["enabled"] = *value;
  }
  if (!ice.empty()) {
    std::optional<bool> value = cli::booleanValue(ice);
    if (!value) throw usageError("--ice must be true or false");
    body["ice_enabled"] = *value;
  }
  if (!type.empty()) body["lobby_type"] = std::string(type);
  if (body.empty()) throw usageError("pass --enabled, --type, or --ice");
  return body;
}

}  // namespace gantrix
