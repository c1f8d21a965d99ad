// The names the store accepts: operating systems, architectures, release
// channels, app ids and engine versions. Written as plain character rules
// rather than shared patterns, so the store's view stays its own.
#pragma once

#include <string_view>

namespace devstore {

bool isKnownOS(std::string_view os);
bool isKnownArch(std::string_view arch);
// 1-32 lower-case letters, digits, '-' or '_', starting with a letter or digit.
bool isChannelName(std::string_view channel);
// 1-32 lower-case letters, digits or '-', starting with a letter or digit.
bool isAppID(std::string_view app);
// 1 to 4 dot-separated numbers, then optionally '-' and a suffix of
// lower-case letters, digits and dots: 4.3, 5.1.0-beta.2.
bool isEngineVersion(std::string_view version);

}  // namespace devstore
