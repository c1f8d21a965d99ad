// The same inet_pton on both systems; only where it is declared differs.
#ifdef _WIN32
#include <winsock2.h>
// ws2tcpip.h needs the types of winsock2.h first.
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include "sys/loopback_address.h"

namespace gantrix {

bool isLoopbackAddress(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 address written in IPv6 form is judged as the IPv4 address.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace gantrix
