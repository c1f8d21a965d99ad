// Lists come a page at a time. A page's `next` is "after <id>" (the id of
// its last element) while more follow; the client passes it back as the
// `cursor` query value. The space in it is deliberate: cursors must travel
// form-escaped. The page size is the state's `page_size` (default 50).
#pragma once

#include <optional>
#include <string>

#include "api.h"
#include "json.h"

namespace devstore {

// The page of `list` that the request's cursor asks for, as {listKey:
// [...], "next": "..."} ("next" only when more follow), each element passed
// through `view`. Gives nothing, with a 400 reply set, for a cursor that
// names no element.
std::optional<Json> pageOf(ApiCall& call, const Json& state, const Json& list,
                           const std::string& listKey, const std::string& idKey,
                           const std::function<Json(const Json&)>& view);

}  // namespace devstore
