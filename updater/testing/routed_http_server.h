// A loopback update server for tests that answers each request by its path
// from a table (404 for a path it does not know), over TestHttpServer.
// Routes may be set at any time from the test's thread.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/platform/testing/http_test_server.h"

namespace kavrel {

class RoutedHttpServer {
 public:
  using Pieces = std::vector<TestHttpResponse::Piece>;

  void Route(const std::string& path, Pieces answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = TestHttpResponse::Raw(std::move(answer));
  }
  // A 200 answer with `body` and the given extra header lines.
  void Route(const std::string& path, const std::string& body, const std::string& headers = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = TestHttpResponse::RawOk(body, headers);
  }

  bool ok() const { return server_.Port() != 0; }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  std::vector<TestHttpRequest> Requests() const { return server_.Requests(); }

 private:
  TestHttpResponse Answer(const TestHttpRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = routes_.find(request.target);
    if (it == routes_.end())
      return TestHttpResponse::Raw({{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}});
    return it->second;
  }

  std::mutex mutex_;
  std::map<std::string, TestHttpResponse> routes_;
  // Last: its thread uses the routes above.
  TestHttpServer server_{[this](const TestHttpRequest& request) { return Answer(request); }};
};

}  // namespace kavrel
