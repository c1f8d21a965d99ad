// Secrets the store hands out, from the system's secure generator, and the
// time stamps it records. Uids come from newUID (uid.h).
#pragma once

#include <string>

namespace devstore {

// `length` characters of A-Z, a-z and 0-9, uniformly chosen.
std::string randomSecret(size_t length);
// The current time as RFC 3339 in UTC, to the second.
std::string nowText();

}  // namespace devstore
