// How far apart two short texts are, for "did you mean" hints on mistyped
// command names and manifest keys.
#pragma once

#include <cstddef>
#include <string_view>

namespace gantrix {

// Levenshtein distance over bytes, ignoring ASCII case.
size_t editDistance(std::string_view a, std::string_view b);

}  // namespace gantrix
