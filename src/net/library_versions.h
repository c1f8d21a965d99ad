// The versions of the libraries every request goes through, for bug reports.
#pragma once

#include <string>

namespace gantrix::net {

struct LibraryVersions {
  std::string curl;  // "7.88.1"
  std::string tls;   // libcurl's TLS backend: "OpenSSL/3.0.15", "Schannel"
};

LibraryVersions libraryVersions();

}  // namespace gantrix::net
