#include "text/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "text/ascii_case.h"

namespace gantrix {

size_t editDistance(std::string_view a, std::string_view b) {
  std::string from = lowerASCII(a);
  std::string to = lowerASCII(b);
  // One row of the classic table: row[j] is the distance from the prefix of
  // `from` read so far to the first j bytes of `to`.
  std::vector<size_t> row(to.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= from.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= to.size(); ++j) {
      size_t substitution = diagonal + (from[i - 1] == to[j - 1] ? 0 : 1);
      diagonal = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
    }
  }
  return row.back();
}

}  // namespace gantrix
