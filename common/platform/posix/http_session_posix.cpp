// libcurl behind the HTTP session seam, with WinINet's meaning: no proxy
// (environment variables included), no cache, a connect time-out and a number
// of connection attempts, status never judged.
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

#include "common/platform/cookie_jar.h"
#include "common/platform/http_session.h"

namespace kavrel {

namespace {

// WinINet's own default is five attempts; a session that leaves the count to
// the platform gets the same here.
constexpr std::uint32_t kDefaultConnectAttempts = 5;
// And its receive time-out is 30 seconds.
constexpr std::uint32_t kDefaultReceiveTimeoutMs = 30000;

std::string ProgramName() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return "kavrel";
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  std::size_t limit;    // one read of at most this much; kHttpWholeBody: the whole body
  std::size_t maxBody;  // a whole body longer than this fails; 0: no limit
  bool limitReached = false;
  bool tooLarge = false;  // the body could not be held: longer than maxBody or memory
};

// The reason for a failed transfer. libcurl reports a connection that broke
// the same way before and after the status line; `answered` tells them apart.
HttpError ErrorOf(CURLcode code, const Sink& sink, bool answered) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HttpError::kInvalidAddress;
    case CURLE_COULDNT_RESOLVE_HOST: return HttpError::kHostNotFound;
    case CURLE_COULDNT_CONNECT: return HttpError::kConnectFailed;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::kTimeout;
    case CURLE_GOT_NOTHING: return HttpError::kNoAnswer;
    case CURLE_PARTIAL_FILE: return HttpError::kTruncated;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return answered ? HttpError::kTruncated : HttpError::kNoAnswer;
    case CURLE_WRITE_ERROR: return sink.tooLarge ? HttpError::kBodyTooLarge : HttpError::kOther;
    default: return HttpError::kOther;
  }
}

// No exception may cross libcurl: a body that cannot be held ends the
// transfer as a failure.
size_t Write(char* data, size_t size, size_t count, void* user) try {
  Sink* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->limit == kHttpWholeBody) {
    if (sink->maxBody != 0 && n > sink->maxBody - sink->body->size()) {
      sink->tooLarge = true;
      return 0;
    }
    sink->body->append(data, n);
    return n;
  }
  const std::size_t room = sink->limit - sink->body->size();
  if (n >= room) {
    sink->body->append(data, room);
    sink->limitReached = true;
    return 0;  // ends the transfer: the rest is not read
  }
  sink->body->append(data, n);
  return n;
} catch (...) {
  static_cast<Sink*>(user)->tooLarge = true;
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

class CurlSession final : public HttpSession {
 public:
  explicit CurlSession(const HttpSessionOptions& options)
      : options_(options),
        agent_(options.agent.empty() ? ProgramName() : TextToUtf8(options.agent)) {}

  HttpResult Get(const Text& url, std::size_t maxBytes, HttpTransfer) override {
    return Perform(TextToUtf8(url), nullptr, maxBytes);
  }

  // Shutting the sockets down wakes libcurl at once from its wait on a
  // silent server; the progress callback catches an abort between waits.
  void Abort() override {
    aborted_ = true;
    std::lock_guard<std::mutex> lock(socketsMutex_);
    for (curl_socket_t socket : sockets_) shutdown(socket, SHUT_RDWR);
  }

  HttpResult PostForm(const Text& host, std::uint16_t port, const Text& object,
                      const std::string& body) override {
    std::string path = TextToUtf8(object);
    if (path.empty() || path[0] != '/') path.insert(0, "/");
    const std::string url = "http://" + TextToUtf8(host) + ":" + std::to_string(port) + path;
    return Perform(url, &body, kHttpWholeBody);
  }

 private:
  HttpResult Perform(const std::string& url, const std::string* postBody, std::size_t maxBytes) {
    HttpResult result;
    const std::uint32_t attempts =
        options_.connectRetries == kHttpPlatformDefault
            ? kDefaultConnectAttempts
            : (options_.connectRetries == 0 ? 1 : options_.connectRetries);
    for (std::uint32_t attempt = 1;; ++attempt) {
      if (aborted_) return Abandoned();
      bool connectFailed = false;
      result = PerformOnce(url, postBody, maxBytes, connectFailed);
      if (result.ok || !connectFailed || attempt >= attempts) return result;
    }
  }

  HttpResult PerformOnce(const std::string& url, const std::string* postBody, std::size_t maxBytes,
                         bool& connectFailed) {
    HttpResult result;
    CurlHandle curl(curl_easy_init());
    if (!curl) {
      result.error = HttpError::kNoSession;
      result.failure = "cannot open a session";
      return result;
    }
    CURL* c = curl.get();
    Sink sink{&result.body, maxBytes, options_.maxBodyBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    Slist headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    if (headers) curl_slist_append(headers.get(), "Pragma: no-cache");
    if (postBody && headers)
      curl_slist_append(headers.get(), "Content-Type: application/x-www-form-urlencoded");

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent_.c_str());
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // direct: ignore http_proxy and friends
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads; no SIGALRM
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);  // as the system's URL opener does
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    if (options_.connectTimeoutMs != kHttpPlatformDefault)
      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeoutMs));
    // A stall of the transfer, not its total length, as a receive time-out.
    // libcurl has none of its own and would wait on a silent server for ever;
    // the default is the system HTTP layer's on Windows.
    const std::uint32_t receiveTimeoutMs = options_.receiveTimeoutMs != kHttpPlatformDefault
                                               ? options_.receiveTimeoutMs
                                               : kDefaultReceiveTimeoutMs;
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((receiveTimeoutMs + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    if (postBody) {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }

    const CURLcode code = curl_easy_perform(c);
    if (aborted_) return Abandoned();
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.limitReached)) {
      connectFailed =
          code == CURLE_COULDNT_CONNECT || (code == CURLE_OPERATION_TIMEDOUT && !HasConnected(c));
      result.error = ErrorOf(code, sink, status != 0);
      result.failure = errorText[0] ? errorText : curl_easy_strerror(code);
      result.body.clear();
      return result;
    }
    result.ok = true;
    result.error = HttpError::kNone;
    result.statusCode = static_cast<int>(status);
    return result;
  }

  // The session's sockets are known so that Abort can shut them down; they
  // are opened and closed under the lock, so Abort never touches a socket
  // number that was closed and reused elsewhere.
  static curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* self = static_cast<CurlSession*>(user);
    std::lock_guard<std::mutex> lock(self->socketsMutex_);
    if (self->aborted_) return CURL_SOCKET_BAD;
    const curl_socket_t socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD) self->sockets_.insert(socket);
    return socket;
  }

  static int CloseSocket(void* user, curl_socket_t socket) {
    auto* self = static_cast<CurlSession*>(user);
    std::lock_guard<std::mutex> lock(self->socketsMutex_);
    self->sockets_.erase(socket);
    return close(socket);
  }

  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlSession*>(user)->aborted_ ? 1 : 0;
  }

  static HttpResult Abandoned() {
    HttpResult result;
    result.error = HttpError::kAborted;
    result.failure = "request abandoned";
    return result;
  }

  static bool HasConnected(CURL* c) {
    curl_off_t connectTime = 0;
    return curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK &&
           connectTime > 0;
  }

  HttpSessionOptions options_;
  std::string agent_;
  std::atomic<bool> aborted_{false};
  std::mutex socketsMutex_;
  std::set<curl_socket_t> sockets_;
};

class CurlPlatform final : public HttpPlatform {
 public:
  std::unique_ptr<HttpSession> Open(const HttpSessionOptions& options) override {
    GlobalInit();
    return std::make_unique<CurlSession>(options);
  }
  bool SetCookie(const Text& url, const Text& name, const Text& data) override {
    return jar_.Set(url, name, data, static_cast<std::int64_t>(std::time(nullptr)));
  }
  Text GetCookies(const Text& url) override { return jar_.Get(url); }

 private:
  CookieJar jar_;
};

}  // namespace

HttpPlatform& RealHttpPlatform() {
  // Never destroyed: worker threads may still hold it at exit.
  static CurlPlatform* platform = new CurlPlatform();
  return *platform;
}

}  // namespace kavrel
