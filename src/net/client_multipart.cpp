#include "net/client.h"
#include "net/header_name.h"
#include "net/multipart.h"

namespace gantrix::net {
namespace {

void setHeader(Headers& headers, const std::string& name, const std::string& value) {
  for (auto& [existing, old] : headers) {
    if (sameHeaderName(existing, name)) {
      old = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

}  // namespace

Json Client::postMultipart(std::string_view url, const std::vector<FormField>& fields,
                           const std::vector<FormFile>& files, const Headers& headers,
                           const SendProgress& sent) {
  // A fresh body per call: a retry gets a new boundary and reopens its files.
  MultipartBody body = multipartBody(fields, files);
  Headers all = {{"Content-Type", body.contentType()}};
  for (const auto& [name, value] : headers) setHeader(all, name, value);
  return send("POST", url, &body, all, sent);
}

}  // namespace gantrix::net
