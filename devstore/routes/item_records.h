// Item definitions as the store keeps them (state "items", sorted by
// itemdef_id) and the rules their write bodies must follow.
#pragma once

#include <string>

#include "json.h"

namespace devstore {

// Error code for a write that conflicts with what is stored.
inline constexpr int64_t kConflict = 4090;

// The reason the item write body breaks a rule, or empty. `creating` asks
// for the members a new definition needs and allows `unique`, which an edit
// may not change.
std::string itemWriteProblem(const Json& body, bool creating);

// A new definition: the body over the defaults.
Json newItem(const Json& body);

// The stored item with that id, or null (a pointer into `items`).
Json* findItem(Json& items, const Json& itemdefID);
const Json* findItem(const Json& items, const Json& itemdefID);

// Where a new id goes so the list stays sorted.
size_t itemInsertPosition(const Json& items, const Json& itemdefID);

}  // namespace devstore
