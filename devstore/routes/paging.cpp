/*
 * Cuts one page out of a list, using an element's id rather than a position as the bookmark. The
 * cursor is matched against the text each element would have produced, the page starts just behind
 * the match, and a further cursor is made from the last element shown.
 */
#include "routes/paging.h"

#include "routes/checks.h"

namespace devstore {
namespace {

constexpr size_t kDefaultPageSize = 50;

size_t pageSize(const Json& state) {
  auto size = state.find("page_size");
  // Zero, a negative number or a non-number falls back to the default, so a page always advances.
  if (size != state.end() && size->is_number_unsigned() && size->get<size_t>() > 0)
    return size->get<size_t>();
  return kDefaultPageSize;
}

}  // namespace

std::optional<Json> pageOf(ApiCall& call, const Json& state, const Json& list,
                           const std::string& listKey, const std::string& idKey,
                           const std::function<Json(const Json&)>& view) {
  std::string cursor = call.http.get_param_value("cursor");
  size_t start = 0;
  if (!cursor.empty()) {
    const std::string prefix = "after ";
    bool found = false;
    for (size_t i = 0; i < list.size() && !found; ++i) {
      if (cursor == prefix + idText(list[i].value(idKey, Json()))) {
        start = i + 1;
        found = true;
      }
    }
    if (!found) {
      call.fail(400, kBadRequest, "the cursor is not one this list gave: " + cursor);
      return std::nullopt;
    }
  }
  // With 120 elements and a size of 50, the pages end at 50, 100 and 120. A cursor naming the last
  // element gives an empty page without next.
  size_t end = std::min(list.size(), start + pageSize(state));
  Json page = Json::array();
  for (size_t i = start; i < end; ++i) page.push_back(view(list[i]));
  Json result = {{listKey, page}};
  if (end < list.size()) result["next"] = "after " + idText(list[end - 1].value(idKey, Json()));
  return result;
}

}  // namespace devstore
