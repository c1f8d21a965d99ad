#include "request_log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

namespace devstore {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isKeyHeader(const std::string& name) {
  return name == "x-access-token" || name == "x-secret-key";
}

// cpp-httplib adds the peer's and our address as pseudo headers in capitals.
bool isPseudoHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

Json headersOf(const httplib::Request& request) {
  Json headers = Json::object();
  for (const auto& [rawName, value] : request.headers) {
    if (isPseudoHeader(rawName)) continue;
    std::string name = lower(rawName);
    std::string shown = isKeyHeader(name) ? "(not recorded)" : value;
    // Repeated headers read as one list, the way HTTP allows combining them.
    if (headers.contains(name))
      headers[name] = headers[name].get<std::string>() + ", " + shown;
    else
      headers[name] = shown;
  }
  return headers;
}

// Arrival times on one clock, so tests can measure the pauses between
// requests (a client waiting as Retry-After asked).
int64_t millisecondsSinceStart() {
  static const auto kStart = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               kStart)
      .count();
}

}  // namespace

uint64_t RequestLog::begin(Json entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
  if (entries_.size() > kMaxEntries) {
    entries_.pop_front();
    ++firstId_;
    ++dropped_;
  }
  return firstId_ + entries_.size() - 1;
}

void RequestLog::finish(uint64_t id, Json body, int status) {
  std::lock_guard lock(mutex_);
  // The entry may have been cleared while its request ran.
  if (id < firstId_ || id - firstId_ >= entries_.size()) return;
  Json& entry = entries_[id - firstId_];
  entry["body"] = std::move(body);
  entry["status"] = status;
}

Json RequestLog::list() const {
  std::lock_guard lock(mutex_);
  Json requests = Json::array();
  for (const Json& entry : entries_) requests.push_back(entry);
  return {{"requests", std::move(requests)}, {"dropped", dropped_}};
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  firstId_ += entries_.size();
  entries_.clear();
  dropped_ = 0;
}

std::string keyVerdict(const httplib::Request& request, std::string_view accessToken,
                       std::string_view secretKey) {
  size_t tokens = request.get_header_value_count("X-Access-Token");
  size_t secrets = request.get_header_value_count("X-Secret-Key");
  if (tokens == 0 || secrets == 0) return "missing";
  // A repeated key header is as good as a wrong one: which value would count?
  if (tokens > 1 || secrets > 1) return "wrong";
  bool matches = request.get_header_value("X-Access-Token") == accessToken &&
                 request.get_header_value("X-Secret-Key") == secretKey;
  return matches ? "ok" : "wrong";
}

Json requestEntry(const httplib::Request& request, std::string_view key) {
  std::string_view target = request.target;
  size_t question = target.find('?');
  Json entry = {
      {"method", request.method},
      {"path", std::string(target.substr(0, question))},
      {"query", question == std::string_view::npos ? "" : std::string(target.substr(question + 1))},
      {"headers", headersOf(request)},
      {"key", std::string(key)},
      {"content_type", nullptr},
      {"content_length", nullptr},
      {"received_ms", millisecondsSinceStart()},
  };
  if (request.has_header("Content-Type"))
    entry["content_type"] = request.get_header_value("Content-Type");
  if (request.has_header("Content-Length")) {
    std::string length = request.get_header_value("Content-Length");
    try {
      entry["content_length"] = std::stoll(length);
    } catch (const std::exception&) {
      entry["content_length"] = length;  // shown as sent, so the fault is visible
    }
  }
  return entry;
}

}  // namespace devstore
