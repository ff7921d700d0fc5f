/*
 * Runs loopback HTTP servers for tests. The constructor listens on port 0, so the system picks a
 * free port, and starts a thread that loops in Serve: accept a connection, answer it, close it.
 * Answer reads up to the blank line, parses the request line and headers, then reads the body up
 * to Content-Length. It records the request and sends either the handler's raw pieces or a reply
 * built from its status and body. The destructor sets stopping_, then connects to the server
 * itself so the blocked Accept returns, then joins.
 */
#include "common/platform/testing/http_test_server.h"

#include <chrono>
#include <cstdlib>

#include "common/platform/ascii.h"

namespace kavrel {

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// Send may take fewer bytes than offered, so the loop resends the rest. A result of 0 or less ends
// the attempt.
bool SendAll(StreamSocket& socket, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const long n = socket.Send(data.data() + sent, data.size() - sent);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Unlisted codes get the placeholder reason "Status".
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

TestHttpResponse TestHttpResponse::Raw(std::vector<Piece> pieces) {
  TestHttpResponse response;
  response.raw = std::move(pieces);
  return response;
}

TestHttpResponse TestHttpResponse::RawOk(const std::string& body, const std::string& headers) {
  // RawOk("hi", "X: 1\r\n") sends "HTTP/1.1 200 OK\r\nX: 1\r\n\r\nhi". Without a Content-Length,
  // the body ends only when the connection closes.
  return Raw({{"HTTP/1.1 200 OK\r\n" + headers + "\r\n" + body}});
}

TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) {
  StartSocketLibrary();
  // On failure port_ stays 0 and no thread starts, so the destructor has nothing to join.
  if (!listener_.Listen(0)) return;
  port_ = listener_.Port();
  thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
  // Set before the wake connection, so Serve returns on accepting it instead of answering it.
  stopping_ = true;
  if (thread_.joinable()) {
    // Wake the accepting thread with a connection of our own.
    StreamSocket wake;
    if (wake.Open()) wake.Connect(kLoopback, port_);
    thread_.join();
  }
  listener_.Close();
}

std::string TestHttpServer::Url(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + target;
}

std::vector<TestHttpRequest> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TestHttpServer::Serve() {
  for (;;) {
    StreamSocket connection;
    // Handling is one connection at a time, on this thread, so a slow handler delays the next
    // client.
    if (!listener_.Accept(connection) || stopping_) return;
    Answer(connection);
    connection.Close();
  }
}

void TestHttpServer::Answer(StreamSocket& connection) {
  std::string data;
  char buffer[4096];
  std::size_t headerEnd = std::string::npos;
  // If the peer closes before the blank line, nothing is recorded. Bytes read past the blank line
  // are kept as the start of the body.
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const long n = connection.Receive(buffer, sizeof buffer);
    if (n <= 0) return;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  TestHttpRequest request;
  request.head = data.substr(0, headerEnd + 4);
  const std::string head = data.substr(0, headerEnd);
  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const std::size_t space1 = requestLine.find(' ');
  const std::size_t space2 = requestLine.find(' ', space1 + 1);
  // A request line without two spaces is dropped unrecorded.
  if (space1 == std::string::npos || space2 == std::string::npos) return;
  request.method = requestLine.substr(0, space1);
  request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  // Lines without a colon are skipped, leading spaces of a value are trimmed, and a repeated name
  // keeps its last value: "Content-Length:  12" gives "content-length" → "12".
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line =
        head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t valueStart = colon + 1;
    while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
    request.headers[LowerAscii(line.substr(0, colon))] = line.substr(valueStart);
  }
  request.body = data.substr(headerEnd + 4);
  const auto length = request.headers.find("content-length");
  const std::size_t want =
      length == request.headers.end() ? 0 : std::strtoul(length->second.c_str(), nullptr, 10);
  // A client that closes early leaves a short body, which is still recorded.
  while (request.body.size() < want) {
    const long n = connection.Receive(buffer, sizeof buffer);
    if (n <= 0) break;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  {
    // Recorded before the handler runs, so Requests sees it even while the handler is still
    // answering.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  const TestHttpResponse response = handler_(request);
  if (!response.raw.empty()) {
    for (const TestHttpResponse::Piece& piece : response.raw) {
      if (!SendAll(connection, piece.bytes)) return;
      if (piece.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMs));
    }
    return;
  }
  // With status 0 the server sends nothing at all.
  if (response.status == 0) return;
  std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      Reason(response.status) +
                      "\r\nContent-Length: " + std::to_string(response.body.size()) +
                      "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
  // HEAD gets headers only. With body "abcdef" and cutAfter 2, the reply announces Content-Length
  // 6 but sends "ab".
  if (request.method != "HEAD") reply += response.body.substr(0, response.cutAfter);
  SendAll(connection, reply);
}

SilentTestServer::SilentTestServer() {
  StartSocketLibrary();
  // The result is not checked. Port then reports whatever the listener holds.
  listener_.Listen(0);
}

std::string SilentTestServer::Url(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(Port()) + target;
}

}  // namespace kavrel
