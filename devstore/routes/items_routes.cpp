// Item definitions: the paged list, create, edit, and the Steam schema sync.
#include <string>

#include "routes/checks.h"
#include "routes/item_records.h"
#include "routes/paging.h"
#include "routes/routes.h"

namespace devstore {
namespace {

void listItems(ApiCall& call) {
  // The page is cut from one snapshot, so the items and the state handed to pageOf agree with each
  // other.
  Json state = call.store.snapshot();
  Json items =
      state.contains("items") && state["items"].is_array() ? state["items"] : Json::array();
  if (auto page =
          pageOf(call, state, items, "items", "itemdef_id", [](const Json& item) { return item; }))
    call.ok(*page);
}

void createItem(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (std::string problem = itemWriteProblem(*body, true); !problem.empty())
    return call.fail(400, kBadRequest, problem);
  // The duplicate check and the insert share one update, so both work on the same list.
  call.store.update([&](Json& state) {
    Json& items = arrayIn(state, "items");
    const Json& id = (*body)["itemdef_id"];
    if (findItem(items, id))
      return call.fail(409, kConflict, "item definition " + idText(id) + " exists already");
    Json item = newItem(*body);
    // The insert may move the list's elements, so a pointer from an earlier findItem must not be
    // used after it.
    items.insert(items.begin() + static_cast<ptrdiff_t>(itemInsertPosition(items, id)), item);
    call.ok(item, 201);
  });
}

void editItem(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (std::string problem = itemWriteProblem(*body, false); !problem.empty())
    return call.fail(400, kBadRequest, problem);
  call.store.update([&](Json& state) {
    const Json& id = (*body)["itemdef_id"];
    Json* item = findItem(arrayIn(state, "items"), id);
    if (!item) return call.fail(404, kNotFound, "no item definition " + idText(id));
    // Only the members sent are changed, but each is replaced whole: sending base_stats drops the
    // old stats that are not repeated. The id is written over an equal one, so the list stays
    // sorted.
    for (const auto& [key, value] : body->items()) (*item)[key] = value;
    call.ok(*item);
  });
}

// Steam's side is not emulated: sync and overwrite push every definition,
// addon only those not pushed before; nothing is ever pulled.
void syncSchema(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (std::string unknown = unknownMember(*body, {"mode"}); !unknown.empty())
    return call.fail(400, kBadRequest, "unknown member " + unknown);
  // A missing mode, or one that is not a text, becomes "" and is refused by the test below.
  std::string mode =
      body->value("mode", Json()).is_string() ? (*body)["mode"].get<std::string>() : "";
  if (mode != "sync" && mode != "overwrite" && mode != "addon")
    return call.fail(400, kBadRequest, "mode must be sync, overwrite, or addon");
  call.store.update([&](Json& state) {
    Json& pushed = arrayIn(state, "steam_schema");
    int64_t count = 0;
    // steam_schema holds the ids pushed so far, and each mode adds the missing ones; the modes
    // differ only in what they count. With items 1, 2 and 3 and only 1 pushed before, addon
    // reports 2 and sync reports 3, and all three ids are known afterwards. A second addon then
    // reports 0.
    for (const Json& item : arrayIn(state, "items")) {
      const Json id = item.value("itemdef_id", Json());
      bool known = std::find(pushed.begin(), pushed.end(), id) != pushed.end();
      if (mode != "addon" || !known) ++count;
      if (!known) pushed.push_back(id);
    }
    call.ok({{"mode", mode}, {"pulled", 0}, {"pushed", count}});
  });
}

}  // namespace

void addItemsRoutes(Router& router) {
  router.add("GET", "/tool/items", listItems);
  router.add("POST", "/tool/items", createItem);
  router.add("PUT", "/tool/items", editItem);
  router.add("POST", "/tool/items/schema", syncSchema);
}

}  // namespace devstore
