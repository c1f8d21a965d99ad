// The one scrubber of secrets: every text that may reach the output and can
// hold a secret (a transport error, a service message, a parse error) passes
// through it.
#pragma once

#include <string>
#include <vector>

namespace gantrix {

// The secrets' occurrences (those longer than 3 bytes) replaced by "[redacted]".
std::string scrubSecrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace gantrix
