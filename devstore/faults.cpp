/*
 * Turns a posted JSON rule into a checked FaultRule and decides which rule, if one applies, a
 * request meets. parseFaultRule refuses unknown fields, then passes one FaultRule through the read
 * helpers, which fill it in and throw FaultError on bad or conflicting values, so a caller gets a
 * complete rule or none. FaultList keeps the accepted rules in the order they were added, with two
 * counters each. Its mutex guards both rules and counters, and take returns a copy, so a caller
 * can go on using its rule after clear.
 */
#include "faults.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "encoding.h"
#include "reply.h"

namespace devstore {
namespace {

// parseFaultRule refuses a name that is not in this set, so a field read by a new helper has to be
// added here too.
const std::set<std::string> kRuleFields = {"method",         "path",
                                           "skip",           "times",
                                           "drop",           "drop_after_bytes",
                                           "status",         "code",
                                           "message",        "data",
                                           "body",           "body_base64",
                                           "content_type",   "gzip",
                                           "redirect",       "redirect_status",
                                           "delay_ms",       "headers",
                                           "expire_session", "reply_data"};

// Gives a JSON null for an absent field, so the typed readers below treat a missing field and an
// explicit null alike. The null is static because a reference to it is returned; a found value
// lives only as long as `rule`.
const Json& field(const Json& rule, const char* name) {
  static const Json kNull;
  auto found = rule.find(name);
  return found == rule.end() ? kNull : *found;
}

std::string textField(const Json& rule, const char* name) {
  const Json& value = field(rule, name);
  if (value.is_null()) return "";
  if (!value.is_string()) throw FaultError(std::string(name) + " must be a string");
  return value.get<std::string>();
}

// The fallback is returned without a range check, which lets readDrop use -1 for "not given"
// although a posted value must be at least 0.
int64_t countField(const Json& rule, const char* name, int64_t fallback) {
  const Json& value = field(rule, name);
  if (value.is_null()) return fallback;
  if (!value.is_number_integer() || value.get<int64_t>() < 0)
    throw FaultError(std::string(name) + " must be a whole number of at least 0");
  return value.get<int64_t>();
}

bool flagField(const Json& rule, const char* name) {
  const Json& value = field(rule, name);
  if (value.is_null()) return false;
  if (!value.is_boolean()) throw FaultError(std::string(name) + " must be true or false");
  return value.get<bool>();
}

void readMatch(const Json& json, FaultRule& rule) {
  rule.path = textField(json, "path");
  if (rule.path.empty()) throw FaultError("path is required");
  rule.method = textField(json, "method");
  // matches compares methods exactly, so "post" in a rule is stored as "POST". The cast to
  // unsigned char keeps toupper defined for bytes above 127.
  std::transform(rule.method.begin(), rule.method.end(), rule.method.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  rule.skip = countField(json, "skip", 0);
  rule.times = countField(json, "times", 1);
}

void readBody(const Json& json, FaultRule& rule) {
  if (json.contains("body") && json.contains("body_base64"))
    throw FaultError("give body or body_base64, not both");
  // Presence is tested apart from the value: an empty or null body still sets rule.body, to an
  // empty string, and so counts as an answer, while an absent one leaves it unset.
  if (json.contains("body")) rule.body = textField(json, "body");
  if (json.contains("body_base64")) {
    rule.body = decodeBase64(textField(json, "body_base64"));
    if (!rule.body) throw FaultError("body_base64 is not valid base64");
  }
  if (json.contains("content_type")) rule.contentType = textField(json, "content_type");
}

// A success envelope around data of the test's choosing, such as a
// current_size no store should send, answered instead of serving the request.
void readReplyData(const Json& json, FaultRule& rule) {
  const Json& data = field(json, "reply_data");
  if (data.is_null()) return;
  // Relies on readBody having run before: at this point rule.body is set only when the JSON gave a
  // body of its own, which would otherwise be overwritten here.
  if (rule.body) throw FaultError("give body or reply_data, not both");
  if (json.contains("status") || json.contains("code") || json.contains("message") ||
      json.contains("data"))
    throw FaultError("reply_data is a success reply: give no status, code, message or data");
  // The envelope is stored as an ordinary raw body, so from here on the rule looks the same as one
  // posted with "body".
  Reply reply = okReply(data);
  rule.body = reply.body;
  rule.contentType = reply.contentType;
}

void readError(const Json& json, FaultRule& rule) {
  if (json.contains("status")) {
    // A null status reads as 0 and is therefore refused by the range check, unlike a missing one,
    // which leaves rule.status unset.
    int64_t status = countField(json, "status", 0);
    if (status < 100 || status > 599) throw FaultError("status must be from 100 to 599");
    rule.status = static_cast<int>(status);
  }
  const Json& code = field(json, "code");
  if (!code.is_null() && !code.is_number_integer()) throw FaultError("code must be a whole number");
  rule.code = code.is_null() ? 0 : code.get<int64_t>();
  rule.message = textField(json, "message");
  rule.data = field(json, "data");
  // A status may stand alone or go with a body, but code, message and data describe an envelope
  // error: they need a status and exclude a body.
  bool describesError = json.contains("code") || json.contains("message") || json.contains("data");
  if (describesError && !rule.status) throw FaultError("an error reply needs a status");
  if (describesError && rule.body) throw FaultError("give body or an error code, not both");
}

void readRedirect(const Json& json, FaultRule& rule) {
  rule.redirect = textField(json, "redirect");
  // The status is checked even when no redirect is given; the default of 302 passes, so rules
  // without redirect fields are not affected.
  int64_t status = countField(json, "redirect_status", 302);
  static const std::set<int64_t> kRedirects = {301, 302, 303, 307, 308};
  if (!kRedirects.count(status))
    throw FaultError("redirect_status must be 301, 302, 303, 307 or 308");
  rule.redirectStatus = static_cast<int>(status);
}

void readModifiers(const Json& json, FaultRule& rule) {
  rule.gzip = flagField(json, "gzip");
  rule.delayMs = countField(json, "delay_ms", 0);
  const Json& headers = field(json, "headers");
  if (headers.is_null()) return;
  if (!headers.is_object()) throw FaultError("headers must be an object of strings");
  for (const auto& [name, value] : headers.items()) {
    if (!value.is_string()) throw FaultError("headers must be an object of strings");
    rule.headers.emplace_back(name, value.get<std::string>());
  }
}

void readDrop(const Json& json, FaultRule& rule) {
  rule.drop = flagField(json, "drop") || json.contains("drop_after_bytes");
  rule.dropAfterBytes = countField(json, "drop_after_bytes", -1);
  if (json.contains("drop") && !rule.drop && json.contains("drop_after_bytes"))
    throw FaultError("drop_after_bytes needs drop");
}

void checkOneAction(const FaultRule& rule) {
  // Body and status count as one action, since a raw body may carry its own status: body plus 503
  // gives 1, redirect plus 503 gives 2 and is refused. A sum of 0 is allowed, for instance for a
  // rule that only delays. gzip, delay and headers modify an answer and are not counted.
  int actions = int(rule.drop) + int(!rule.redirect.empty()) +
                int(rule.body.has_value() || rule.status.has_value()) + int(rule.expireSession);
  if (actions > 1)
    throw FaultError(
        "a rule does one of: drop, redirect, answer with body/status, or expire_session");
}

}  // namespace

bool FaultRule::matches(std::string_view requestMethod, std::string_view requestPath) const {
  if (!method.empty() && method != requestMethod) return false;
  if (!path.empty() && path.back() == '*')
    return requestPath.substr(0, path.size() - 1) ==
           std::string_view(path).substr(0, path.size() - 1);
  return requestPath == path;
}

FaultRule parseFaultRule(const Json& json) {
  if (!json.is_object()) throw FaultError("a fault rule is a JSON object");
  for (const auto& [name, value] : json.items())
    if (!kRuleFields.count(name)) throw FaultError("unknown field \"" + name + "\"");
  FaultRule rule;
  readMatch(json, rule);
  readDrop(json, rule);
  readBody(json, rule);
  readError(json, rule);
  // Has to follow readBody, whose result it checks. Running after readError also keeps that
  // function's body check to bodies the JSON itself gave.
  readReplyData(json, rule);
  readRedirect(json, rule);
  readModifiers(json, rule);
  rule.expireSession = flagField(json, "expire_session");
  checkOneAction(rule);
  // Kept as posted, before defaults or the upper-cased method, because list shows this JSON and
  // not the parsed fields.
  rule.source = json;
  return rule;
}

void FaultList::add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  // The entry starts with both counters at 0, so adding an identical rule again gives it a fresh
  // set of uses.
  entries_.push_back({std::move(rule)});
}

void FaultList::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

Json FaultList::list() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const Entry& entry : entries_) {
    // Works on a copy, so the counters never end up in the stored source.
    Json item = entry.rule.source;
    item["seen"] = entry.seen;
    item["used"] = entry.used;
    list.push_back(std::move(item));
  }
  return list;
}

std::optional<FaultRule> FaultList::take(std::string_view method, std::string_view path) {
  std::lock_guard lock(mutex_);
  for (Entry& entry : entries_) {
    if (!entry.rule.matches(method, path)) continue;
    // With skip 1 and times 2, the first match passes, the second and third apply, and from the
    // fourth on the search moves to later rules. A rule counts a request as seen only when the
    // search reaches it, so a request taken by an earlier rule leaves later counters unchanged.
    ++entry.seen;
    if (entry.seen <= entry.rule.skip) continue;
    if (entry.rule.times != 0 && entry.used >= entry.rule.times) continue;
    ++entry.used;
    return entry.rule;
  }
  return std::nullopt;
}

}  // namespace devstore
