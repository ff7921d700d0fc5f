/*
 * Implements IPv4 TCP client and listener sockets on Winsock. Every entry point starts the socket
 * library first through one shared, cached start. Sockets are stored as integer handles, with
 * kNone meaning none; closing always shuts both directions down before the socket is closed. A
 * listener answers connected sockets by writing their handle straight into a StreamSocket.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "common/platform/stream_socket.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel {
namespace {

SOCKET AsSocket(std::intptr_t h) { return static_cast<SOCKET>(h); }

// Shuts both directions down, which also wakes a thread blocked on the
// socket, then closes it.
void ShutDownAndClose(std::intptr_t handle) {
  // The owner closes the socket when this function returns, which is after shutdown has run.
  const SocketHandle socket(AsSocket(handle));
  shutdown(socket.Get(), SD_BOTH);
}

}  // namespace

bool StartSocketLibrary() {
  // Started once and never cleaned up: worker threads may still hold sockets
  // when the process ends.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// Answers the first IPv4 address in host byte order, or 0 when the host is empty, the library
// failed or the lookup found nothing.
std::uint32_t LookUpIpv4(const std::string& host) {
  if (host.empty() || !StartSocketLibrary()) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
  std::uint32_t address = 0;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addr) {
      address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
      break;
    }
  }
  freeaddrinfo(found);
  return address;
}

bool StreamSocket::Open() {
  // Any earlier socket is closed first, so Open never leaks one.
  Close();
  if (!StartSocketLibrary()) return false;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  handle_ = static_cast<std::intptr_t>(s);
  return true;
}

bool StreamSocket::Connect(std::uint32_t address, std::uint16_t port) {
  if (!IsOpen()) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address);
  return connect(AsSocket(handle_), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

long StreamSocket::Send(const char* data, std::size_t size) {
  if (!IsOpen()) return -1;
  const int n =
      send(AsSocket(handle_), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

long StreamSocket::Receive(char* buffer, std::size_t size) {
  if (!IsOpen()) return -1;
  const int n =
      recv(AsSocket(handle_), buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

void StreamSocket::Close() {
  // std::exchange clears handle_ before closing, so a second Close does nothing.
  if (IsOpen()) ShutDownAndClose(std::exchange(handle_, kNone));
}

StreamListener::~StreamListener() { Close(); }

bool StreamListener::Listen(std::uint16_t port) {
  Close();
  if (!StartSocketLibrary()) return false;
  // Owned until everything succeeds; any failed step closes it on return.
  SocketHandle fd(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!fd) return false;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  // Binds to the loopback address only, so no other machine can connect.
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof at;
  if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
      listen(fd.Get(), 16) != 0 ||
      getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&at), &len) != 0)
    return false;
  handle_ = static_cast<std::intptr_t>(fd.Release());
  port_ = ntohs(at.sin_port);
  return true;
}

bool StreamListener::Accept(StreamSocket& connection) {
  if (handle_ == StreamSocket::kNone) return false;
  const SOCKET fd = accept(AsSocket(handle_), nullptr, nullptr);
  if (fd == INVALID_SOCKET) return false;
  // The connection's old socket is closed only once a new one has been accepted; on failure it is
  // left as it was.
  connection.Close();
  connection.handle_ = static_cast<std::intptr_t>(fd);
  return true;
}

void StreamListener::Close() {
  if (handle_ == StreamSocket::kNone) return;
  ShutDownAndClose(std::exchange(handle_, StreamSocket::kNone));
  // Port 0 afterwards means the listener is not listening.
  port_ = 0;
}

}  // namespace kavrel
