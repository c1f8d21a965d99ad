// How deep a JSON text may nest before it is read. Every walk over a value
// (sorting, writing, value text) recurses once per level, and indented output
// grows with the square of the depth, so a text of nothing but brackets is
// refused up front. Real documents nest a handful of levels deep.
#pragma once

#include <cstddef>
#include <string_view>

namespace gantrix {

inline constexpr size_t kMaxJSONDepth = 100;

// True when arrays and objects in the text nest more than kMaxJSONDepth
// levels deep (brackets inside strings do not count).
bool nestsTooDeeply(std::string_view text);

}  // namespace gantrix
