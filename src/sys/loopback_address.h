// Whether a URL's host is a loopback address, by the system's address parser.
#pragma once

#include <string>

namespace gantrix {

// True for IPv4 127.0.0.0/8, IPv6 ::1 and IPv4 loopback written in IPv6 form
// (::ffff:127.0.0.1); the host may be given in brackets, as URLs write IPv6.
// Names (localhost) are not looked up: false.
bool isLoopbackAddress(std::string host);

}  // namespace gantrix
