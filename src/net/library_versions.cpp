#include "net/library_versions.h"

#include <curl/curl.h>

namespace gantrix::net {

LibraryVersions libraryVersions() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return {.curl = info->version != nullptr ? info->version : "",
          .tls = info->ssl_version != nullptr ? info->ssl_version : ""};
}

}  // namespace gantrix::net
