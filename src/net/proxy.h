// The proxy that libcurl takes from the environment, as far as the client
// must know it: its credentials, to keep them out of every message, and the
// requests that must never go through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gantrix::net {

// The user information ("user:password") and the password of every proxy URL
// in the proxy variables, read as text: a URL libcurl refuses to parse (a "#"
// in the password, say) still has them, and libcurl's message repeats it.
std::vector<std::string> proxySecrets();

// Whether the URL's host is this machine (localhost, 127.0.0.0/8, ::1): a
// request there must not be handed to a proxy, which would carry the deploy
// key, in clear over plain http, off the machine.
bool loopbackTarget(std::string_view url);

}  // namespace gantrix::net
