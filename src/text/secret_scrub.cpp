#include "text/secret_scrub.h"

#include <string_view>

namespace gantrix {

std::string scrubSecrets(std::string text, const std::vector<std::string>& secrets) {
  constexpr std::string_view kRedacted = "[redacted]";
  for (const std::string& secret : secrets) {
    // Very short secrets would blank out ordinary words of the message.
    if (secret.size() <= 3) continue;
    for (size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kRedacted.size())) {
      text.replace(at, secret.size(), kRedacted);
    }
  }
  return text;
}

}  // namespace gantrix
