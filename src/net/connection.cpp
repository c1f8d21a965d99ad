#include "net/connection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string_view>

#include <fmt/format.h>

#include "core/error.h"
#include "net/header_name.h"
#include "net/proxy.h"

namespace gantrix::net {
namespace {

using Clock = std::chrono::steady_clock;

void initLibraryOnce() {
  static const CURLcode kInit = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)kInit;
}

bool startsWithName(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ':' &&
         sameHeaderName(line.substr(0, name.size()), name);
}

// The value after "Name:", without surrounding white space.
std::string headerValue(std::string_view line) {
  line.remove_prefix(line.find(':') + 1);
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = line.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return "";
  return std::string(line.substr(first, line.find_last_not_of(kSpace) - first + 1));
}

// Failures that happen before any byte of the request can have left.
bool beforeConnecting(CURLcode code) {
  return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
         code == CURLE_COULDNT_RESOLVE_PROXY;
}

bool mentions(std::string_view text, std::initializer_list<std::string_view> phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [text](std::string_view phrase) { return text.find(phrase) != text.npos; });
}

// Failures that no repeat of the request can cure: the server's certificate
// does not verify, the two ends share no TLS version (plain http on an https
// port reads as "wrong version number"), the proxy setting cannot be used.
// A handshake cut short by a reset or a closed connection shares the code of
// a mismatch, so the library's words decide there.
bool lastingFailure(CURLcode code, std::string_view text) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return true;
    case CURLE_SSL_CONNECT_ERROR:
      return mentions(text, {"wrong version number", "unsupported protocol", "protocol version",
                             "no protocols available", "certificate verify failed", "unknown ca",
                             "bad certificate", "certificate expired", "certificate revoked",
                             "SEC_E_UNTRUSTED_ROOT", "SEC_E_CERT_EXPIRED", "SEC_E_WRONG_PRINCIPAL",
                             "SEC_E_UNSUPPORTED_FUNCTION", "SEC_E_ALGORITHM_MISMATCH", "CERT_E_"});
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return mentions(text, {"Unsupported proxy syntax", "Unsupported proxy scheme"});
    default:
      return false;
  }
}

// The redirects the client follows; their bodies are never read.
bool followedStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one exchange learns while libcurl runs it. The callbacks below see it
// through their user pointer; none of them may let an exception escape into C.
struct Transfer {
  Reply& reply;
  BodySource* body;
  int64_t bodySize;
  std::chrono::milliseconds headerTimeout;
  std::chrono::seconds stallTime;
  int64_t bodySent = 0;
  int64_t headerBytes = 0;  // received, interim replies included
  int status = 0;           // of the latest status line, interim replies included
  bool sawLocation = false;
  bool headersDone = false;  // the final reply's headers are in
  bool discardBody = false;
  bool connected = false;
  bool stalled = false;  // aborted for moving too few bytes
  std::optional<Clock::time_point> sentAt = std::nullopt;
  // Where the current stall window began, and the bytes moved by then.
  std::optional<Clock::time_point> windowStart = std::nullopt;
  int64_t windowBytes = 0;
  std::optional<std::string> abortReason = std::nullopt;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  t.headerBytes += static_cast<int64_t>(line.size());
  if (line.starts_with("HTTP/")) {
    size_t space = line.find(' ');
    t.status = space == std::string_view::npos
                   ? 0
                   : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    t.sawLocation = false;
    // Only the final reply's headers count, not an interim or redirect's.
    t.reply.retryAfter.clear();
    t.reply.requestID.clear();
  } else if (startsWithName(line, "Location")) {
    t.sawLocation = true;
  } else if (startsWithName(line, "Retry-After")) {
    t.reply.retryAfter = headerValue(line);
  } else if (startsWithName(line, "X-Request-Id")) {
    t.reply.requestID = headerValue(line);
  } else if ((line == "\r\n" || line == "\n") && t.status >= 200) {
    t.headersDone = true;
    t.discardBody = followedStatus(t.status) && t.sawLocation;
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t length = size * count;
  if (t.discardBody) return length;
  if (t.reply.body.size() + length > kMaxReplyBytes) {
    t.reply.tooLarge = true;
    return 0;  // stops the transfer
  }
  t.reply.body.append(data, length);
  return length;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t wanted = std::min<size_t>(size * count, static_cast<size_t>(t.bodySize - t.bodySent));
  if (wanted == 0) return 0;
  size_t got = 0;
  try {
    got = std::min(t.body->read(buffer, wanted), wanted);
  } catch (const std::exception& error) {
    t.abortReason = error.what();
    return CURL_READFUNC_ABORT;
  }
  // The announced Content-Length cannot be kept: end the request now rather
  // than leave the server waiting for bytes that never come.
  if (got == 0) {
    t.abortReason =
        fmt::format("the request body ended after {} of {} bytes", t.bodySent, t.bodySize);
    return CURL_READFUNC_ABORT;
  }
  t.bodySent += static_cast<int64_t>(got);
  return got;
}

// libcurl rewinds the body when it resends a request on a fresh connection
// because a kept-alive one turned out to be closed.
int onSeek(void* user, curl_off_t offset, int origin) {
  auto& t = *static_cast<Transfer*>(user);
  if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  try {
    t.body->rewind();
  } catch (const std::exception& error) {
    t.abortReason = error.what();
    return CURL_SEEKFUNC_FAIL;
  }
  t.bodySent = 0;
  return CURL_SEEKFUNC_OK;
}

int onConnected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->connected = true;
  return CURL_PREREQFUNC_OK;
}

// Below this rate for the stall time, a transfer is taken for dead: a
// server that trickles its reply, or says nothing at all after accepting,
// cannot hold a run for the two hours of the whole-request limit.
constexpr int64_t kLowSpeedBytesPerSecond = 1024;

// A request whose body is out waits for the store, which may be working on
// what it received (a chunk checked, a file assembled): that wait has the
// header time-out, not the stall limit.
bool awaitingStore(const Transfer& t, curl_off_t uploaded) {
  return t.bodySize > 0 && t.connected && !t.headersDone && uploaded >= t.bodySize;
}

int abortTransfer(Transfer& t, std::string reason) {
  t.abortReason = std::move(reason);
  return 1;
}

// libcurl's own low-speed limit would also cut the store's wait for a reply
// to an upload short, so the rate is watched here, window by window.
int checkStall(Transfer& t, Clock::time_point now, int64_t moved, bool waitingForStore) {
  if (!t.connected || !t.windowStart || waitingForStore) {
    t.windowStart = now;
    t.windowBytes = moved;
    return 0;
  }
  if (now - *t.windowStart < t.stallTime) return 0;
  const int64_t seconds = t.stallTime.count();
  if (moved - t.windowBytes < kLowSpeedBytesPerSecond * seconds) {
    t.stalled = true;
    return abortTransfer(t, fmt::format("Operation too slow. Less than {} bytes/sec transferred "
                                        "the last {} seconds",
                                        kLowSpeedBytesPerSecond, seconds));
  }
  t.windowStart = now;
  t.windowBytes = moved;
  return 0;
}

// The wait for the reply's headers starts once the request, body included,
// is out; the whole-request limit alone would allow two hours of silence.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto& t = *static_cast<Transfer*>(user);
  Clock::time_point now = Clock::now();
  if (!t.headersDone && t.connected && uploaded >= t.bodySize && !t.sentAt) t.sentAt = now;
  if (t.sentAt && !t.headersDone && now - *t.sentAt >= t.headerTimeout)
    return abortTransfer(t, "timeout awaiting response headers");
  return checkStall(t, now, downloaded + uploaded + t.headerBytes, awaitingStore(t, uploaded));
}

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

bool hasHeader(const Headers& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return sameHeaderName(header.first, name); });
}

// Framing comes from the body's size alone, so a caller's Content-Length or
// Transfer-Encoding never contradicts what is sent.
bool framingHeader(std::string_view name) {
  return sameHeaderName(name, "Content-Length") || sameHeaderName(name, "Transfer-Encoding");
}

HeaderList headerList(const Headers& headers, bool postsBody) {
  HeaderList list;
  auto add = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
  };
  for (const auto& [name, value] : headers) {
    if (framingHeader(name)) continue;
    // "Name;" is how libcurl is told to send a header with an empty value.
    add(value.empty() ? name + ";" : name + ": " + value);
  }
  // libcurl would label a posted body as a form; an unlabelled body stays so.
  if (postsBody && !hasHeader(headers, "Content-Type")) add("Content-Type:");
  // libcurl asks large bodies to wait for "100 Continue": one idle round trip
  // per request (per 16 MiB chunk of an upload) on top of the reply's own.
  // The body goes at once; a server that refuses it early still answers.
  if (postsBody && !hasHeader(headers, "Expect")) add("Expect:");
  return list;
}

bool methodCarriesBody(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH";
}

}  // namespace

struct Connection::Handle {
  CURL* curl = nullptr;
  char errors[CURL_ERROR_SIZE] = {};
};

Connection::Connection() : handle_(std::make_unique<Handle>()) {
  initLibraryOnce();
  handle_->curl = curl_easy_init();
  if (handle_->curl == nullptr) throw plainError("failed to start the HTTP client");
}

Connection::~Connection() {
  if (handle_ && handle_->curl) curl_easy_cleanup(handle_->curl);
}

namespace {

// With a CA file, its CAs are the only ones trusted: the directory of
// system CAs libcurl may have been built to read is dropped as well.
// Schannel checks revocation; best effort, it refuses a certificate it finds
// revoked but not one whose status it cannot learn: a TLS-inspecting proxy's
// certificates often name no revocation list at all. Other TLS libraries
// ignore the option.
void setTrust(CURL* curl, const std::string& caFile) {
  if (!caFile.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
}

std::string trimmedError(const char* errors, CURLcode code) {
  std::string text = errors[0] != '\0' ? errors : curl_easy_strerror(code);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// libcurl refuses a header line longer than this (CURL_MAX_HTTP_HEADER).
constexpr std::string_view kHeaderLineLimit = "100 KB";

void setTransportOptions(CURL* curl, char* errors) {
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
  // The connect time-out covers the TLS handshake as well.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30'000L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 7'200'000L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, 30L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, 30L);
  curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, 90L);
}

// The transport's words for a failed exchange, where libcurl's own would
// mislead: it takes a giant header line for a failed allocation.
std::string failureText(const Transfer& t, CURLcode code, const char* errors) {
  if (code == CURLE_OUT_OF_MEMORY && !t.headersDone && t.status != 0)
    return fmt::format("the reply has a header line longer than {}", kHeaderLineLimit);
  return trimmedError(errors, code);
}

void setCallbacks(CURL* curl, Transfer& t) {
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, onConnected);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// Gives whether the request posts a body (possibly an empty one).
bool setMethod(CURL* curl, const Exchange& exchange, Transfer& t) {
  const std::string& method = exchange.method;
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    return false;
  }
  if (exchange.body == nullptr && !methodCarriesBody(method)) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (method != "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    return false;
  }
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // An exact Content-Length always, so the body is never sent chunked; a
  // POST or PUT without a body says Content-Length: 0.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodySize));
  if (exchange.body == nullptr) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    return true;
  }
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, onRead);
  curl_easy_setopt(curl, CURLOPT_READDATA, &t);
  curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, onSeek);
  curl_easy_setopt(curl, CURLOPT_SEEKDATA, &t);
  return true;
}

}  // namespace

Reply Connection::perform(const Exchange& exchange) {
  CURL* curl = handle_->curl;
  // A reset keeps the connection cache, so the next request reuses the
  // connection the previous one left open.
  curl_easy_reset(curl);
  handle_->errors[0] = '\0';
  Reply reply;
  Transfer t{.reply = reply,
             .body = exchange.body,
             .bodySize = exchange.body ? exchange.body->size() : 0,
             .headerTimeout = headerTimeout_,
             .stallTime = stallTime_};

  setTransportOptions(curl, handle_->errors);
  // Explicitly no proxy, whatever the environment says: the request
  // carries the deploy key and is meant for this machine.
  if (loopbackTarget(exchange.url)) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  setTrust(curl, caFile_);
  setCallbacks(curl, t);
  curl_easy_setopt(curl, CURLOPT_URL, exchange.url.c_str());
  bool postsBody = setMethod(curl, exchange, t);
  HeaderList headers = headerList(exchange.headers, postsBody);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  reply.status = static_cast<int>(status);
  curl_off_t received = 0, microseconds = 0;
  curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &microseconds);
  reply.bytesSent = t.bodySent;
  reply.bytesReceived = static_cast<int64_t>(received);
  reply.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::microseconds(microseconds));
  if (code == CURLE_OK) {
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (t.discardBody && location != nullptr) reply.location = location;
    // The connection ended inside the header block: a reply cut short,
    // which a retry may well get whole.
    if (!t.headersDone) reply.failure = "the connection closed before the reply's headers ended";
  } else if (!reply.tooLarge) {
    reply.failure = t.abortReason ? *t.abortReason : failureText(t, code, handle_->errors);
    reply.failedWhileReading = t.headersDone && (!t.abortReason || t.stalled);
    reply.neverReached = !t.connected && beforeConnecting(code);
    reply.lasting = !t.abortReason && lastingFailure(code, *reply.failure);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  return reply;
}

}  // namespace gantrix::net
