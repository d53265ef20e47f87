/*
 * Checks addresses given as text with inet_pton, which takes numeric literals only, so no name is
 * ever looked up.
 */
#include "web/listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

bool IsLoopbackAddress(const std::string& address) {
  in_addr v4;
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool ParseListenAddress(const std::string& text, std::string& address, std::uint16_t& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;  // an IPv6 address goes in brackets
  }
  const std::string digits = text.substr(colon + 1);
  // At most five digits reach stoul, so it cannot throw; 99999 is left for the range test.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long number = std::stoul(digits);
  if (number == 0 || number > 65535) return false;
  // An in6_addr has room for either family's result.
  in6_addr probe;
  if (inet_pton(AF_INET, host.c_str(), &probe) != 1 && inet_pton(AF_INET6, host.c_str(), &probe) != 1) return false;
  address = host;
  port = static_cast<std::uint16_t>(number);
  return true;
}
