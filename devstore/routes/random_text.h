// Identifiers and secrets the store hands out, from the system's secure
// generator, and the time stamps it records.
#pragma once

#include <string>

namespace devstore {

// A random (version 4) UUID in lower case.
std::string randomUID();
// `length` characters of A-Z, a-z and 0-9, uniformly chosen.
std::string randomSecret(size_t length);
// The current time as RFC 3339 in UTC, to the second.
std::string nowText();

}  // namespace devstore
