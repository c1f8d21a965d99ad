// What the `mint-key` commands show without --json.
#pragma once

#include <iosfwd>

#include "text/json.h"

namespace gantrix {

void printMintKeysPage(std::ostream& out, const Json& data);
// The new key's fields, and its secret with the warning that it is the only
// time it can be seen.
void printMintKeyCreated(std::ostream& out, const Json& data);
void printMintKeyRenamed(std::ostream& out, const Json& data);
void printMintKeyRevoked(std::ostream& out, const Json& data);

}  // namespace gantrix
