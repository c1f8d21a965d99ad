// The anchored patterns of user-given names, compiled once.
#pragma once

#include <regex>

namespace gantrix {

// 1-32 lowercase letters, digits, - or _, not starting with - or _.
const std::regex& channelPattern();
// 1 to 4 dot-separated numbers, optionally -suffix of [a-z0-9.].
const std::regex& engineVersionPattern();
// 1-32 lowercase letters, digits or dashes, not starting with a dash.
const std::regex& appIDPattern();

// True when the whole text matches.
bool matchesWhole(const std::regex& pattern, std::string_view text);

}  // namespace gantrix
