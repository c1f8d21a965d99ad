#include "commands/item_write.h"

#include <optional>
#include <string>

namespace gantrix {
namespace {

// The option exists on this command and was set on the command line:
// leaving a flag out sends nothing, setting it to false sends false.
bool given(const cli::OptionValues& options, std::string_view name) {
  return options.has(name) && options.changed(name);
}

std::string textOf(const cli::OptionValues& options, std::string_view name) {
  return options.has(name) ? options.text(name) : std::string();
}

}  // namespace

Json jsonRaw(std::string_view text) {
  std::optional<Json> value = tryParseJSON(text);
  return value ? std::move(*value) : Json(std::string(text));
}

Json itemWriteBody(const cli::OptionValues& options) {
  Json body = Json::object();
  body["itemdef_id"] = options.has("itemdef") ? options.int64("itemdef") : 0;
  if (std::string name = textOf(options, "name"); !name.empty()) body["name"] = name;
  if (std::string type = textOf(options, "platform-type"); !type.empty())
    body["platform_type"] = type;
  if (std::string type = textOf(options, "steam-type"); !type.empty()) body["steam_type"] = type;
  if (std::string stats = textOf(options, "stats"); !stats.empty())
    body["base_stats"] = jsonRaw(stats);
  for (auto [option, key] : {std::pair{"stackable", "stackable"},
                             {"unique", "unique"},
                             {"socketable", "socketable"},
                             {"tradable", "tradable"}})
    if (given(options, option)) body[key] = options.boolean(option);
  if (given(options, "sockets")) body["socket_count"] = options.integer("sockets");
  // "[]" is the option's default: only another list, even "[ ]", is sent.
  if (std::string accepts = textOf(options, "accepts"); !accepts.empty() && accepts != "[]")
    body["socket_accepts"] = jsonRaw(accepts);
  // The service's encoder sorts object keys; ours writes them as stored.
  return sortedKeys(std::move(body));
}

}  // namespace gantrix
