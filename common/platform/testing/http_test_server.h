// Minimal HTTP servers on loopback for tests of the HTTP seam and of its
// users, built on the stream-socket seam so that they run natively and under
// Wine (test support: only tests link them).
//
// TestHttpServer serves one connection at a time, closes each connection
// after its answer, and records the requests it received. Its handler answers
// with a status and a body, or with raw bytes and pauses for the answers no
// well-behaved server gives (split headers, a body that dribbles). Both run
// on the server's own thread. SilentTestServer takes connections and never
// answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/stream_socket.h"

namespace kavrel {

struct TestHttpRequest {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::string head;  // the request line and header lines as received, through the blank line
};

struct TestHttpResponse {
  int status = 200;  // 0: close the connection without a byte of answer
  std::string body;
  // Announces the whole body in Content-Length but closes the connection
  // after this many bytes of it: a download cut short. npos: send it all.
  std::size_t cutAfter = std::string::npos;

  // Bytes to send, then a pause.
  struct Piece {
    std::string bytes;
    int pauseMs = 0;
  };
  // When not empty, sent as they stand in place of an answer made from the
  // fields above.
  std::vector<Piece> raw;

  static TestHttpResponse Raw(std::vector<Piece> pieces);
  // "HTTP/1.1 200 OK", `headers` (lines each ending in "\r\n"), a blank line
  // and `body`, as raw bytes: no header is added.
  static TestHttpResponse RawOk(const std::string& body, const std::string& headers = "");
};

class TestHttpServer {
 public:
  using Handler = std::function<TestHttpResponse(const TestHttpRequest&)>;

  // Starts listening on a free loopback port; Port() is 0 if that failed.
  explicit TestHttpServer(Handler handler);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::uint16_t Port() const { return port_; }
  std::string Url(const std::string& target) const;
  std::vector<TestHttpRequest> Requests() const;

 private:
  void Serve();
  void Answer(StreamSocket& connection);

  Handler handler_;
  StreamListener listener_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<TestHttpRequest> requests_;
  std::thread thread_;
};

// A server that accepts every connection and stays silent: the system
// completes the connections it listens for (up to its backlog) and nobody
// ever reads or answers them. Requests to it wait until they time out or are
// abandoned.
class SilentTestServer {
 public:
  SilentTestServer();
  std::uint16_t Port() const { return listener_.Port(); }
  std::string Url(const std::string& target) const;

 private:
  StreamListener listener_;
};

}  // namespace kavrel
