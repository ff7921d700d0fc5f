/*
 * Serves one in-memory copy of a file over HTTP, scrambled in place for kGarbage, from a listener
 * that an acceptor thread drains into one thread per connection running Serve. Serve reads the
 * request head, then answers 404, 416 or the asked byte range in 16 KiB chunks, optionally paced
 * to bytesPerSecond_. Drop and the destructor both bump epoch_, which makes every transfer started
 * under the old epoch stop at its next chunk. The destructor wakes the blocked Accept with a
 * loopback connection before joining the acceptor and then every connection thread.
 */
#include "player/testing/video_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/platform/ascii.h"

namespace kavrel::player::testing {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::size_t kSendChunk = 16 * 1024;

// Send may write fewer bytes than asked, so this loops until all are out; zero or negative means
// the connection failed.
bool SendAll(StreamSocket& socket, const char* data, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    const long n = socket.Send(data + sent, size - sent);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

VideoServer::VideoServer(const std::string& file, Mode mode, std::size_t bytesPerSecond)
    : mode_(mode), bytesPerSecond_(bytesPerSecond) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  data_ = content.str();
  if (mode_ == Mode::kGarbage) {
    // Same length, no container a demuxer knows.
    std::uint32_t x = 12345;
    for (char& c : data_) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 16);
    }
  }
  StartSocketLibrary();
  // An empty file or a failed listen leaves port_ at 0 and starts no acceptor.
  if (data_.empty() || !listener_.Listen(0)) return;
  port_ = listener_.Port();
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

VideoServer::~VideoServer() {
  stopping_ = true;
  ++epoch_;
  if (acceptor_.joinable()) {
    // The throwaway connection makes Accept return, after which the loop sees stopping_ and ends.
    StreamSocket wake;
    if (wake.Open()) wake.Connect(kLoopback, port_);
    acceptor_.join();
  }
  listener_.Close();
  // The acceptor is already joined, so threads_ no longer grows; joining happens outside the lock.
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(threadsLock_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

std::string VideoServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void VideoServer::Drop() {
  down_ = true;
  // down_ only affects later accepts; the epoch bump is what ends transfers already running.
  ++epoch_;
}

void VideoServer::Restore() { down_ = false; }

void VideoServer::AcceptLoop() {
  for (;;) {
    StreamSocket connection;
    // Checking stopping_ after Accept keeps the wake-up connection from being served.
    if (!listener_.Accept(connection) || stopping_) return;
    if (down_) {
      connection.Close();
      continue;
    }
    std::lock_guard<std::mutex> lock(threadsLock_);
    ++open_;
    threads_.emplace_back([this, c = std::move(connection)]() mutable {
      Serve(std::move(c));
      --open_;
    });
  }
}

void VideoServer::Serve(StreamSocket connection) {
  // A later mismatch with epoch_ means Drop or destruction happened during this transfer.
  const int epoch = epoch_;
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const long n = connection.Receive(buffer, sizeof buffer);
    // A head growing past 64 KiB without a blank line is abandoned.
    if (n <= 0 || head.size() > 65536) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  ++requests_;
  const bool isHead = head.compare(0, 5, "HEAD ") == 0;
  if (mode_ == Mode::kNotFound) {
    const std::string answer =
        "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
    SendAll(connection, answer.data(), answer.size());
    return;
  }
  // "Range: bytes=a-" or "bytes=a-b", case as the client sends it.
  std::size_t from = 0, to = data_.size() - 1;
  bool ranged = false;
  const std::string lower = LowerAscii(head);
  const std::size_t range = lower.find("\r\nrange: bytes=");
  if (range != std::string::npos) {
    // 15 skips the length of "\r\nrange: bytes=".
    const char* p = lower.c_str() + range + 15;
    char* end = nullptr;
    const unsigned long long a = std::strtoull(p, &end, 10);
    if (end != p && *end == '-') {
      ranged = true;
      from = static_cast<std::size_t>(a);
      const char* q = end + 1;
      // "bytes=100-" on a 1000-byte file keeps to at 999, giving bytes 100 to 999, Content-Length
      // 900.
      if (*q >= '0' && *q <= '9') to = static_cast<std::size_t>(std::strtoull(q, nullptr, 10));
    }
  }
  if (from >= data_.size() || to < from) {
    const std::string answer =
        "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    SendAll(connection, answer.data(), answer.size());
    return;
  }
  // An end past the file is clamped: "bytes=0-5000" on 1000 bytes becomes 0-999.
  if (to >= data_.size()) to = data_.size() - 1;
  std::string answer = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  answer += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
  answer += "Content-Length: " + std::to_string(to - from + 1) + "\r\n";
  if (ranged) {
    answer += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
              std::to_string(data_.size()) + "\r\n";
  }
  answer += "\r\n";
  if (!SendAll(connection, answer.data(), answer.size()) || isHead) return;
  // The headers still announce the full length; with 1000 bytes only bytes below 500 are sent.
  const std::size_t cut = mode_ == Mode::kCloseMidFile ? data_.size() / 2 : data_.size();
  const auto start = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  for (std::size_t at = from; at <= to;) {
    if (stopping_ || epoch_ != epoch || at >= cut) return;
    const std::size_t n = std::min(kSendChunk, std::min(to + 1, cut) - at);
    if (!SendAll(connection, data_.data() + at, n)) return;
    at += n;
    sent += n;
    if (bytesPerSecond_) {
      // Each chunk is due at sent * 1000 / rate ms after start: 16384 bytes at 8192 per second is
      // due at 2000 ms.
      const auto due = start + std::chrono::milliseconds(sent * 1000 / bytesPerSecond_);
      while (std::chrono::steady_clock::now() < due && !stopping_ && epoch_ == epoch) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
}

}  // namespace kavrel::player::testing
