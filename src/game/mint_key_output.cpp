/*
 * Writes the plain-text results of the mint key commands from the service's reply, not from the
 * options typed, so a person sees what the service recorded.
 */
#include "game/mint_key_output.h"

#include <ostream>

#include <fmt/format.h>

#include "game/list_page.h"

namespace gantrix {
void printMintKeysPage(std::ostream& out, const Json& data) {
  // The first list holds the column headings and the second the reply members that fill them, so
  // both must keep the same order.
  printPage(out, data, "keys", {{"UID", "NAME", "PREFIX"}, {"uid", "name", "prefix"}},
            "No mint keys", "gantrix mint-key list");
}

void printMintKeyCreated(std::ostream& out, const Json& data) {
  out << fmt::format("Created mint key {}: {} (prefix {})\n", memberText(data, "uid"),
                     memberText(data, "name"), memberText(data, "prefix"));
  // The secret gets its own line, apart from the fields that can be listed again later.
  out << fmt::format("Secret: {}\n", memberText(data, "secret"));
  out << "This secret will not be shown again: store it somewhere safe now.\n";
}

void printMintKeyRenamed(std::ostream& out, const Json& data) {
  out << fmt::format("Renamed mint key {} to {}\n", memberText(data, "uid"),
                     memberText(data, "name"));
}

void printMintKeyRevoked(std::ostream& out, const Json& data) {
  out << fmt::format("Revoked mint key {}\n", memberText(data, "uid"));
}

}  // namespace gantrix
