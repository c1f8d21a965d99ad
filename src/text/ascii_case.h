// ASCII letter case, for names, ids, extensions and keywords that compare
// without regard to case: bytes outside A-Z stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace gantrix {

std::string lowerASCII(std::string_view text);

}  // namespace gantrix
