// Mint keys: 128 characters from the secure generator, shown once when a
// key is made. Only a prefix and a SHA-256 of the secret are kept, so the
// list can name a key but never give it out again.
#include <string>

#include "routes/checks.h"
#include "routes/paging.h"
#include "routes/random_text.h"
#include "routes/routes.h"
#include "sha256.h"
#include "uid.h"

namespace devstore {
namespace {

constexpr size_t kSecretLength = 128;
constexpr size_t kPrefixLength = 8;
constexpr size_t kMaxName = 100;

// What any reply may show of a stored key.
Json keyView(const Json& key) {
  return {{"uid", key.value("uid", Json())},
          {"name", key.value("name", Json())},
          {"prefix", key.value("prefix", Json())},
          {"created_at", key.value("created_at", Json())}};
}

// Returns an empty string when the body is acceptable, so createKey and renameKey refuse on
// anything else. The checks stop at the first problem.
std::string nameProblem(const Json& body) {
  if (!body.is_object()) return "the body must be a JSON object";
  if (std::string unknown = unknownMember(body, {"name"}); !unknown.empty())
    return "unknown member " + unknown;
  // A missing name becomes null and fails the text check. That check must come before get, which
  // throws on a non-string. The limit counts bytes, so 50 two-byte characters fill it exactly.
  const Json name = body.value("name", Json());
  if (!isFilledText(name) || name.get<std::string>().size() > kMaxName)
    return "name must be a text of 1 to 100 bytes";
  return "";
}

// Gives -1 for a character that is no hex digit, which uidOf takes as "not an escape".
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key's uid from the path segment, which arrives percent-escaped.
std::string uidOf(const ApiCall& call) {
  std::string segment = call.params[1].str();
  std::string uid;
  for (size_t i = 0; i < segment.size(); ++i) {
    // An escape needs two more characters: in "%4a" high is 4 and low is 10, giving byte 74, "J".
    // A cut-off or malformed one such as "%4" or "%zz" is copied as it stands.
    int high = i + 2 < segment.size() && segment[i] == '%' ? hexValue(segment[i + 1]) : -1;
    int low = high >= 0 ? hexValue(segment[i + 2]) : -1;
    if (low >= 0) {
      uid += static_cast<char>(high * 16 + low);
      // Skips the two digits; the loop's own step passes the percent sign. Decoded text is not
      // looked at again, so "%2541" becomes "%41".
      i += 2;
    } else {
      uid += segment[i];
    }
  }
  return uid;
}

void listKeys(ApiCall& call) {
  Json state = call.store.snapshot();
  Json keys = state.contains("mint_keys") && state["mint_keys"].is_array() ? state["mint_keys"]
                                                                           : Json::array();
  // When pageOf gives nothing it has already set the 400 reply, so nothing more is done here.
  if (auto page = pageOf(call, state, keys, "keys", "uid", keyView)) call.ok(*page);
}

void createKey(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (std::string problem = nameProblem(*body); !problem.empty())
    return call.fail(400, kBadRequest, problem);
  std::string secret = randomSecret(kSecretLength);
  Json key = {{"uid", newUID()},
              {"name", (*body)["name"]},
              {"prefix", secret.substr(0, kPrefixLength)},
              {"created_at", nowText()},
              {"secret_sha256", sha256Hex(secret)}};
  call.store.update([&](Json& state) { arrayIn(state, "mint_keys").push_back(key); });
  // keyView leaves the hash out, and the plain secret is added to this reply alone, because the
  // stored key cannot yield it later.
  Json reply = keyView(key);
  reply["secret"] = secret;
  call.ok(reply, 201);
}

// Runs `change` on the key the path names, or answers 404.
void withKey(ApiCall& call, const std::function<void(Json& keys, size_t index)>& change) {
  std::string uid = uidOf(call);
  call.store.update([&](Json& state) {
    Json& keys = arrayIn(state, "mint_keys");
    // Returns right after the change, so a change that erases the element never leads to another
    // step over the altered array.
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i].value("uid", Json()) == uid) return change(keys, i);
    call.fail(404, kNotFound, "no mint key " + uid);
  });
}

void renameKey(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (std::string problem = nameProblem(*body); !problem.empty())
    return call.fail(400, kBadRequest, problem);
  withKey(call, [&](Json& keys, size_t index) {
    keys[index]["name"] = (*body)["name"];
    call.ok(keyView(keys[index]));
  });
}

void revokeKey(ApiCall& call) {
  withKey(call, [&](Json& keys, size_t index) {
    // Copied before the erase, which destroys the element it is read from.
    Json uid = keys[index]["uid"];
    keys.erase(keys.begin() + static_cast<ptrdiff_t>(index));
    call.ok({{"uid", uid}, {"revoked", true}});
  });
}

}  // namespace

void addMintKeyRoutes(Router& router) {
  router.add("GET", "/tool/mint-keys", listKeys);
  router.add("POST", "/tool/mint-keys", createKey);
  // The group in the pattern is the segment uidOf reads as params[1].
  router.add("PUT", "/tool/mint-keys/([^/]+)", renameKey);
  router.add("DELETE", "/tool/mint-keys/([^/]+)", revokeKey);
}

}  // namespace devstore
