// Loopback ports for the download client's tests against outside server
// programs (native builds only).
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "common/platform/stream_socket.h"
#include "common/platform/testing/child_process.h"

namespace kavrel {

// A port nobody listens on right now.
inline std::uint16_t FreeLoopbackPort() {
  StreamListener listener;
  return listener.Listen(0) ? listener.Port() : 0;
}

// Waits up to 10 s until 127.0.0.1:`port` accepts a connection, while
// `server` runs. False when it never did.
inline bool AcceptsConnections(ChildProcess& server, std::uint16_t port) {
  for (int i = 0; i < 200 && server.Running(); ++i) {
    StreamSocket probe;
    if (probe.Open() && probe.Connect(0x7F000001u, port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace kavrel
