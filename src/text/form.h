// URL-encoded forms and query strings.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix {

// Keys in byte order, the values of one key in list order.
using FormValues = std::map<std::string, std::vector<std::string>>;

// key=value pairs joined by "&", keys sorted, keys and values percent-encoded
// as form values (a space becomes "+"; letters, digits and -._~ stay).
std::string formEncode(const FormValues& values);

// One value escaped as formEncode escapes it.
std::string formEscape(std::string_view text);

// One path segment percent-escaped so it can never add a segment or a query:
// letters, digits and -._~ stay, everything else becomes %XX, and the dot
// segments "." and ".." are escaped whole so they cannot climb the path.
std::string pathEscape(std::string_view segment);

}  // namespace gantrix
