// Uids as the store writes them: 8-4-4-4-12 hexadecimal digits, either case.
#pragma once

#include <string_view>

namespace gantrix {

// True for a uid, white space around it allowed.
bool validUID(std::string_view text);

}  // namespace gantrix
