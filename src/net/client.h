// The service client of one run: the two base URLs, the deploy key and one
// reused HTTP connection pool. Every reply becomes its envelope's `data`, or a
// Service error (the service answered, not with success) or a Network error
// (no usable answer). Secrets never leave this object.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/retry.h"
#include "text/form.h"
#include "text/json.h"
#include "text/secret_scrub.h"

namespace gantrix::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct FormField;
struct FormFile;

// A request body that can be sent more than once (a retry, a 307/308
// redirect): it knows its exact length and can start over.
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual int64_t size() const = 0;
  // Fills up to `capacity` bytes; 0 at the end. Throws gantrix::Error when the
  // underlying data cannot be read (the request then fails as a network error).
  virtual size_t read(char* buffer, size_t capacity) = 0;
  virtual void rewind() = 0;
};

// How much of a request body the transport has taken so far, and its size:
// told as the body is sent (from 0 again on a retry or redirect), for a live
// progress display.
using SendProgress = std::function<void(int64_t sent, int64_t total)>;

class Client {
 public:
  Client(std::string_view baseURL, std::string accessToken, std::string secretKey);
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  void setUploadURL(std::string_view uploadURL);
  // The PEM file of the only CAs to trust, in place of the system's.
  void setCAFile(std::string path);

  // The API requests (getJSON, putJSON, Delete, postJSON, sendJSON) retry
  // once this is set, announcing each retry on `progress`: reads and whole
  // replacements (GET, HEAD, PUT, DELETE) on every transient failure, a
  // creation (POST, PATCH) only when it cannot have reached the server. The
  // other calls stay single attempts: their callers run their own loops.
  void setRetry(std::ostream& progress, Pause pause = sleepBetweenAttempts);
  // One line per HTTP exchange on `trace` (see net/exchange_trace.h).
  void setTrace(std::ostream& trace);
  // How long a transfer may stay below 1 KB/s before it fails (60 s unless
  // set): a silent or trickling server fails the attempt instead of holding it.
  void setStallTime(std::chrono::seconds time);
  // Refuses to send anything but a read: a run that must change nothing
  // fails loudly instead of changing something by mistake.
  void setReadOnly();

  // An API path ("/tool/media") appended to the API base URL; an absolute
  // http:// or https:// URL unchanged.
  std::string buildURL(std::string_view target) const;
  // A path on the upload service (the API base URL when no upload URL is set).
  std::string filesURL(std::string_view path) const;

  // Each gives the reply's `data` (null when the envelope has none).
  Json getJSON(std::string_view target);
  Json postJSON(std::string_view target, const Json& value);
  Json putJSON(std::string_view target, const Json& value);
  Json Delete(std::string_view target);
  Json sendJSON(std::string_view method, std::string_view target, const Json* value);
  // URL-encoded form, to an absolute URL used unchanged.
  Json postForm(std::string_view url, const FormValues& values);
  // multipart/form-data streamed from disk (net/multipart.h), to an absolute
  // URL used unchanged; `headers` replace ours by name. Files are closed when
  // the call returns, whatever the outcome. `sent`, when set, is told as the
  // body goes out.
  Json postMultipart(std::string_view url, const std::vector<FormField>& fields,
                     const std::vector<FormFile>& files, const Headers& headers = {},
                     const SendProgress& sent = {});

  // The one request primitive: method, absolute URL, optional body (sent with
  // its exact Content-Length), extra headers that replace ours by name, and
  // what to tell as the body goes out (nothing when empty).
  Json send(std::string_view method, std::string_view url, BodySource* body, const Headers& headers,
            const SendProgress& sent = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

using gantrix::scrubSecrets;

// The URL with user information and query removed, or "(invalid URL)".
std::string redactURL(std::string_view url);

// A URL the user gave, as messages show it: trimmed of white space, then as
// redactURL gives it; text that is no URL is shown as written but for what
// looks like user information (up to an "@") or a query (from a "?").
std::string shownURL(std::string_view url);

}  // namespace gantrix::net
