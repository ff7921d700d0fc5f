// A loopback update server for tests that answers each request by its path
// from a table (404 for a path it does not know), over TestHttpServer.
// Routes may be set at any time from the test's thread.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "updater/test_http_server.h"

namespace kavrel {

class RoutedHttpServer {
 public:
  using Pieces = std::vector<TestHttpServer::Piece>;

  void Route(const std::string& path, Pieces answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(answer);
  }
  // A 200 answer with `body` and the given extra header lines.
  void Route(const std::string& path, const std::string& body, const std::string& headers = "") {
    Route(path, TestHttpServer::Answer(body, headers));
  }

  bool ok() const { return server_.ok(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  std::vector<std::string> Requests() const { return server_.Requests(); }

 private:
  Pieces Answer(const std::string& request) {
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = routes_.find(path);
    if (it == routes_.end()) return {{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}};
    return it->second;
  }

  std::mutex mutex_;
  std::map<std::string, Pieces> routes_;
  // Last: its thread uses the routes above.
  TestHttpServer server_{[this](const std::string& request) { return Answer(request); }};
};

}  // namespace kavrel
