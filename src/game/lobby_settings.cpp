#include "game/lobby_settings.h"

#include <array>
#include <string>

#include "core/error.h"

namespace gantrix {

std::optional<bool> boolText(std::string_view text) {
  constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "TRUE", "true", "True"};
  constexpr std::array<std::string_view, 6> kFalse = {"0", "f", "F", "FALSE", "false", "False"};
  for (std::string_view spelling : kTrue)
    if (text == spelling) return true;
  for (std::string_view spelling : kFalse)
    if (text == spelling) return false;
  return std::nullopt;
}

Json lobbySetBody(std::string_view enabled, std::string_view type, std::string_view ice) {
  // Members in sorted key order, as the encoder writes a map.
  Json body = Json::object();
  if (!enabled.empty()) {
    std::optional<bool> value = boolText(enabled);
    if (!value) throw usageError("--enabled must be true or false");
    body["enabled"] = *value;
  }
  if (!ice.empty()) {
    std::optional<bool> value = boolText(ice);
    if (!value) throw usageError("--ice must be true or false");
    body["ice_enabled"] = *value;
  }
  if (!type.empty()) body["lobby_type"] = std::string(type);
  if (body.empty()) throw usageError("pass --enabled, --type, or --ice");
  return body;
}

}  // namespace gantrix
