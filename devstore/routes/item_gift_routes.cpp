// Gifts of items to players and named sets of items.
#include <string>

#include "routes/checks.h"
#include "routes/item_records.h"
#include "routes/random_text.h"
#include "routes/routes.h"
#include "uid.h"

namespace devstore {
namespace {

constexpr uint64_t kMaxQuantity = 1'000'000;

// Gives the first broken rule as text, or "" when giveItem may read all four members without
// checking them again. A missing member is read as null, which fails the same check as a wrong
// type.
std::string giftProblem(const Json& body) {
  if (!body.is_object()) return "the body must be a JSON object";
  if (std::string unknown =
          unknownMember(body, {"itemdef_id", "quantity", "request_id", "recipients"});
      !unknown.empty())
    return "unknown member " + unknown;
  if (!isPositive(body.value("itemdef_id", Json()))) return "itemdef_id must be a positive integer";
  const Json quantity = body.value("quantity", Json());
  // The sign is checked first, so the conversion to unsigned only sees a positive integer.
  if (!isPositive(quantity) || quantity.get<uint64_t>() > kMaxQuantity)
    return "quantity must be 1 to " + std::to_string(kMaxQuantity);
  if (!isFilledText(body.value("request_id", Json()))) return "request_id must be a non-empty text";
  const Json recipients = body.value("recipients", Json());
  // An empty list passes isTextList, so it is refused separately; empty texts inside the list are
  // caught by the loop below.
  if (!isTextList(recipients) || recipients.empty())
    return "recipients must be a list of handles or emails";
  for (const Json& recipient : recipients)
    if (!isFilledText(recipient)) return "a recipient must not be empty";
  return "";
}

// A unique definition exists once: one copy, minted one time.
bool breaksUniqueness(const Json& item, int64_t copies) {
  // Copies are counted over all recipients: quantity 1 for two players is 2 copies and is refused,
  // as is a single copy once minted is above 0.
  return item.value("unique", false) && (copies != 1 || item.value("minted", 0) > 0);
}

// Looks for an earlier gift, then the item, then checks uniqueness. Each refusal returns before
// the counters change, so a refused gift is not recorded and its request id stays free for another
// try.
void giveItem(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (std::string problem = giftProblem(*body); !problem.empty())
    return call.fail(400, kBadRequest, problem);
  call.store.update([&](Json& state) {
    Json& gifts = arrayIn(state, "item_gifts");
    // A request id makes a retried gift harmless: the same request gives the
    // earlier answer, another gift under that id is refused.
    for (const Json& gift : gifts) {
      if (gift["request_id"] != (*body)["request_id"]) continue;
      // Lists compare in order, so the same recipients sent in a different order count as another
      // gift and get the 409.
      if (gift["itemdef_id"] != (*body)["itemdef_id"] || gift["quantity"] != (*body)["quantity"] ||
          gift["recipients"] != (*body)["recipients"])
        return call.fail(409, kConflict,
                         "request id " + idText(gift["request_id"]) + " was used for another gift");
      // The flag is set on a copy; the stored gift keeps duplicate as false. Returning here also
      // leaves the counters alone, so a retry mints nothing.
      Json again = gift;
      again["duplicate"] = true;
      return call.ok(again);
    }
    Json* item = findItem(arrayIn(state, "items"), (*body)["itemdef_id"]);
    if (!item)
      return call.fail(404, kNotFound, "no item definition " + idText((*body)["itemdef_id"]));
    // Quantity is per recipient: 3 for 4 recipients gives 12 copies. A recipient listed twice
    // counts twice. With quantity capped at kMaxQuantity, the product stays far inside 64 bits for
    // any list that fits in memory.
    int64_t copies =
        (*body)["quantity"].get<int64_t>() * static_cast<int64_t>((*body)["recipients"].size());
    if (breaksUniqueness(*item, copies))
      return call.fail(409, kConflict,
                       "item definition " + idText((*body)["itemdef_id"]) +
                           " is unique: it can be minted once, to one player");
    (*item)["minted"] = item->value("minted", int64_t{0}) + copies;
    (*item)["in_the_wild"] = item->value("in_the_wild", int64_t{0}) + copies;
    Json gift = {{"request_id", (*body)["request_id"]},
                 {"itemdef_id", (*body)["itemdef_id"]},
                 {"quantity", (*body)["quantity"]},
                 {"recipients", (*body)["recipients"]},
                 {"given", copies},
                 {"duplicate", false}};
    gifts.push_back(gift);
    call.ok(gift);
  });
}

// Needs the stored items because each piece must name an existing definition. An empty list of
// pieces passes, and so does a repeated piece. The uid may be empty, which storeSet takes as a
// request for a new set.
std::string setProblem(const Json& body, const Json& items) {
  if (!body.is_object()) return "the body must be a JSON object";
  if (std::string unknown = unknownMember(body, {"uid", "name", "pieces", "bonus"});
      !unknown.empty())
    return "unknown member " + unknown;
  if (!isText(body.value("uid", Json()))) return "uid must be a text";
  if (!isFilledText(body.value("name", Json()))) return "name must be a non-empty text";
  const Json pieces = body.value("pieces", Json());
  if (!pieces.is_array()) return "pieces must be a list of itemdef ids";
  for (const Json& piece : pieces) {
    if (!isPositive(piece)) return "pieces must be a list of itemdef ids";
    if (!findItem(items, piece)) return "piece " + idText(piece) + " is not an item definition";
  }
  if (!body.value("bonus", Json()).is_object()) return "bonus must be a JSON object";
  return "";
}

void storeSet(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  call.store.update([&](Json& state) {
    // The check runs inside the update so that the pieces are compared with the same state the set
    // is then written to.
    if (std::string problem = setProblem(*body, arrayIn(state, "items")); !problem.empty())
      return call.fail(400, kBadRequest, problem);
    Json& sets = arrayIn(state, "item_sets");
    Json set = {{"uid", (*body)["uid"]},
                {"name", (*body)["name"]},
                {"pieces", (*body)["pieces"]},
                {"bonus", (*body)["bonus"]}};
    // An empty uid creates a set and answers 201; any other uid must match a stored set, and an
    // unknown one ends in the 404 below instead of creating it.
    if (set["uid"].get<std::string>().empty()) {
      set["uid"] = newUID();
      sets.push_back(set);
      return call.ok(set, 201);
    }
    for (Json& stored : sets) {
      if (stored["uid"] != set["uid"]) continue;
      // The whole record is replaced at its old position, so nothing from the earlier version is
      // merged in.
      stored = set;
      return call.ok(set);
    }
    call.fail(404, kNotFound, "no set " + idText(set["uid"]));
  });
}

}  // namespace

void addItemGiftRoutes(Router& router) {
  router.add("POST", "/tool/items/give", giveItem);
  router.add("POST", "/tool/items/sets", storeSet);
}

}  // namespace devstore
