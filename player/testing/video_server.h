// A loopback HTTP server for the player's tests: it serves one file at every
// path with range support (206 answers with Content-Range), and plays the
// faults a stream can meet: a 404, garbage bytes, a connection that closes
// mid-file, and a server that drops every connection and refuses new ones
// until it comes back. Each connection has its own thread; all of them end
// with the server.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/stream_socket.h"

namespace kavrel::player::testing {

class VideoServer {
 public:
  enum class Mode {
    kServe,         // the file, with ranges
    kNotFound,      // 404 for everything
    kGarbage,       // 200 with bytes that are no video
    kCloseMidFile,  // announces the whole length, closes at half the file
  };

  // Serves `file` (read into memory), at most `bytesPerSecond` per
  // connection when it is not 0 (as a live stream arrives); Port() is 0 when
  // it could not start.
  explicit VideoServer(const std::string& file, Mode mode = Mode::kServe,
                       std::size_t bytesPerSecond = 0);
  ~VideoServer();
  VideoServer(const VideoServer&) = delete;
  VideoServer& operator=(const VideoServer&) = delete;

  std::uint16_t Port() const { return port_; }
  std::string Url(const std::string& path = "/channel.mp4") const;
  std::size_t FileSize() const { return data_.size(); }

  // Closes every open connection and refuses new ones until Restore.
  void Drop();
  void Restore();
  int Requests() const { return requests_.load(); }
  // Connections being answered now.
  int OpenConnections() const { return open_.load(); }

 private:
  void AcceptLoop();
  void Serve(StreamSocket connection);

  std::string data_;
  const Mode mode_;
  const std::size_t bytesPerSecond_;
  StreamListener listener_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> down_{false};
  std::atomic<int> epoch_{0};
  std::atomic<int> requests_{0};
  std::atomic<int> open_{0};
  std::mutex threadsLock_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace kavrel::player::testing
