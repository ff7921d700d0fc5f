/*
 * Each Open makes a FakeSession that holds its options and passes every GET or POST, as a
 * FakeHttpRequest, to the owner's Handle. Handle records the request, picks the route whose prefix
 * is the longest match and takes its next answer. It then applies the session's and the request's
 * size limits to the result. Routes, records and cookie writes share one mutex, so sessions on
 * several threads can use one fake. Cookie writes are recorded and also stored in a real
 * CookieJar, so GetCookies returns what was set.
 */
#include "common/platform/testing/fake_http.h"

#include <atomic>
#include <ctime>
#include <utility>

namespace kavrel {

namespace {

class FakeSession final : public HttpSession {
 public:
  FakeSession(FakeHttp& owner, const HttpSessionOptions& options)
      : owner_(owner), options_(options) {}

  HttpResult Get(const Text& url, std::size_t maxBytes, HttpTransfer transfer) override {
    // Checked before Handle, so a request made after Abort is neither recorded nor answered.
    if (aborted_) return Abandoned();
    FakeHttpRequest request;
    request.options = options_;
    request.url = url;
    request.maxBytes = maxBytes;
    request.transfer = transfer;
    HttpResult result = owner_.Handle(std::move(request));
    return aborted_ ? Abandoned() : result;
  }

  HttpResult PostForm(const Text& host, std::uint16_t port, const Text& object,
                      const std::string& body) override {
    if (aborted_) return Abandoned();
    FakeHttpRequest request;
    request.options = options_;
    request.post = true;
    Text path = object;
    if (path.empty() || path[0] != u'/') path.insert(0, u"/");
    request.url = u"http://" + host + u":" + AsciiToText(std::to_string(port)) + path;
    request.body = body;
    HttpResult result = owner_.Handle(std::move(request));
    return aborted_ ? Abandoned() : result;
  }

  // A responder under way is not interrupted, but its answer is dropped.
  void Abort() override { aborted_ = true; }

 private:
  static HttpResult Abandoned() {
    HttpResult result;
    result.error = HttpError::kAborted;
    result.failure = "request abandoned (fake)";
    return result;
  }

  FakeHttp& owner_;
  HttpSessionOptions options_;
  std::atomic<bool> aborted_{false};
};

bool StartsWith(const Text& text, const Text& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

HttpResult HttpAnswer(const std::string& body, int statusCode) {
  HttpResult result;
  result.ok = true;
  result.error = HttpError::kNone;
  result.statusCode = statusCode;
  result.body = body;
  return result;
}

FakeHttp::FakeHttp() { SetHttpPlatform(this); }
FakeHttp::~FakeHttp() { SetHttpPlatform(nullptr); }

// Answers for a prefix that already has a route are queued behind the earlier ones, so each prefix
// has exactly one Route.
void FakeHttp::Add(const Text& prefix, Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Route& route : routes_) {
    if (route.prefix == prefix) {
      route.answers.push_back(std::move(responder));
      return;
    }
  }
  routes_.push_back({prefix, {std::move(responder)}});
}

void FakeHttp::Answer(const Text& prefix, const std::string& body, int statusCode) {
  Add(prefix, [body, statusCode](const FakeHttpRequest&) { return HttpAnswer(body, statusCode); });
}

void FakeHttp::Fail(const Text& prefix) {
  Add(prefix, [](const FakeHttpRequest&) {
    HttpResult result;
    result.error = HttpError::kConnectFailed;
    result.failure = "connection refused (fake)";
    return result;
  });
}

void FakeHttp::Respond(const Text& prefix, Responder responder) {
  Add(prefix, std::move(responder));
}

// Requests that matched this prefix then go to the next longest prefix that matches, or fail if
// there is none.
void FakeHttp::Forget(const Text& prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = routes_.begin(); it != routes_.end(); ++it) {
    if (it->prefix == prefix) {
      routes_.erase(it);
      return;
    }
  }
}

HttpResult FakeHttp::Handle(FakeHttpRequest request) {
  Responder responder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The request is recorded before matching, so unanswered requests also show up in Requests.
    requests_.push_back(request);
    Route* best = nullptr;
    // No two routes share a prefix, and two different prefixes of the same length cannot both
    // start one url, so there is never a tie.
    for (Route& route : routes_)
      if (StartsWith(request.url, route.prefix) &&
          (!best || route.prefix.size() > best->prefix.size()))
        best = &route;
    if (best && !best->answers.empty()) {
      responder = best->answers.front();
      if (best->answers.size() > 1) best->answers.pop_front();
    }
  }
  // Reached when no route's prefix matches the url.
  if (!responder) {
    HttpResult result;
    result.error = HttpError::kConnectFailed;
    result.failure = "no server at this address (fake)";
    return result;
  }
  // The responder runs after the lock is released, so it may call back into the fake, for example
  // Requests or Add, without deadlocking on mutex_.
  HttpResult result = responder(request);
  const std::size_t maxBody = request.options.maxBodyBytes;
  // The session's cap applies only when the whole body is asked for, and a cap of 0 means no cap.
  // With maxBodyBytes 10, a 12-byte body becomes kBodyTooLarge.
  if (result.ok && request.maxBytes == kHttpWholeBody && maxBody != 0 &&
      result.body.size() > maxBody) {
    result.ok = false;
    result.error = HttpError::kBodyTooLarge;
    result.failure = "body longer than the session allows (fake)";
  }
  // A failed result never carries a body, even if the responder gave one.
  if (!result.ok) {
    result.body.clear();
  } else if (request.maxBytes != kHttpWholeBody && result.body.size() > request.maxBytes) {
    result.body.resize(request.maxBytes);
  }
  return result;
}

std::vector<FakeHttpRequest> FakeHttp::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<Text> FakeHttp::RequestedUrls(const Text& prefix) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Text> urls;
  for (const FakeHttpRequest& r : requests_)
    if (StartsWith(r.url, prefix)) urls.push_back(r.url);
  return urls;
}

std::vector<FakeCookieWrite> FakeHttp::CookieWrites() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cookieWrites_;
}

void FakeHttp::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
  cookieWrites_.clear();
}

std::unique_ptr<HttpSession> FakeHttp::Open(const HttpSessionOptions& options) {
  return std::make_unique<FakeSession>(*this, options);
}

// The write is recorded even when the jar refuses it. The jar is given the current time in
// seconds.
bool FakeHttp::SetCookie(const Text& url, const Text& name, const Text& data) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cookieWrites_.push_back({url, name, data});
  }
  return jar_.Set(url, name, data, static_cast<std::int64_t>(std::time(nullptr)));
}

Text FakeHttp::GetCookies(const Text& url) { return jar_.Get(url); }

}  // namespace kavrel
