// A port of 127.0.0.1 that nothing listens on: the one the system hands a socket bound to port 0,
// closed again before it is returned. A connection to it is refused, so a load of it fails at once
// (WebKit blocks well-known ports such as 1 and 9 itself, so those cannot stand in), and a server
// started on it right after finds it free.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace tavix::testing {

inline int freeLoopbackPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (probe >= 0) ::close(probe);
    throw std::runtime_error("no free loopback port");
  }
  ::close(probe);
  return ntohs(address.sin_port);
}

// "http://127.0.0.1:<port>" for a port that nothing listens on: an address whose loads fail at once.
inline std::string closedLoopbackAddress() { return "http://127.0.0.1:" + std::to_string(freeLoopbackPort()); }

}  // namespace tavix::testing
