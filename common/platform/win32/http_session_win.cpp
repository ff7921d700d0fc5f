// WinINet behind the HTTP session seam. The flags are the ones the service
// protocol was built with: a direct session, GETs with INTERNET_FLAG_RELOAD |
// INTERNET_FLAG_NO_CACHE_WRITE (plus INTERNET_FLAG_TRANSFER_ASCII for the
// service's text answers: 0x84000001), context value 1, no extra headers.
#include <windows.h>
#include <wininet.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/platform/ascii.h"
#include "common/platform/http_session.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel {

namespace {

constexpr DWORD_PTR kContext = 1;
constexpr DWORD kGetFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kTextGetFlags = kGetFlags | INTERNET_FLAG_TRANSFER_ASCII;
static_assert(kTextGetFlags == 0x84000001, "the service requests' flags");
constexpr DWORD kPostFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kReadChunk = 16 * 1024;
const wchar_t kFormHeader[] = L"Content-Type: application/x-www-form-urlencoded\r\n";

// The reason behind a WinINet error. A connection that breaks before the
// status line is no answer, after it an answer cut short.
HttpError ErrorOf(DWORD code, bool answered) {
  switch (code) {
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return HttpError::kInvalidAddress;
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return HttpError::kHostNotFound;
    case ERROR_INTERNET_CANNOT_CONNECT: return HttpError::kConnectFailed;
    case ERROR_INTERNET_TIMEOUT: return HttpError::kTimeout;
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
      return answered ? HttpError::kTruncated : HttpError::kNoAnswer;
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return HttpError::kNoAnswer;
    case ERROR_INTERNET_OPERATION_CANCELLED: return HttpError::kAborted;
    case ERROR_INSUFFICIENT_BUFFER:
    case ERROR_NOT_ENOUGH_MEMORY: return HttpError::kBodyTooLarge;
    default: return HttpError::kOther;
  }
}

Text ProgramName() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  Text name = FromWide(path, n < MAX_PATH ? n : 0);
  const std::size_t slash = name.find_last_of(u"\\/");
  if (slash != Text::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != Text::npos && dot > 0) name.resize(dot);
  return name.empty() ? Text(u"kavrel") : name;
}

// The status code of an open request; 0 when the server sent none.
int StatusCode(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                      nullptr))
    return 0;
  return static_cast<int>(status);
}

// The Content-Length the server announced; false when it sent none. A
// length past 64 bits, or too long to be read at all, stays at the largest
// value: no body reaches it.
bool AnnouncedLength(HINTERNET request, std::uint64_t& length) {
  wchar_t text[32] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) {
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    length = UINT64_MAX;
    return true;
  }
  const TextView digits(reinterpret_cast<const char16_t*>(text));  // text ends in a 0
  return ReadDecimalDigits(digits, length) > 0;
}

// WinINet ends the reads with success when the server closes the connection
// early; a body shorter than the length the server announced is a broken
// transfer, as it is on Linux. A body longer than `maxBody` (0: no limit)
// fails too, as does one that cannot be held in memory. The last error tells
// which.
bool ReadWhole(HINTERNET request, std::size_t maxBody, std::string& body) try {
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, chunk.data(), kReadChunk, &got)) return false;
    if (got == 0) break;
    if (maxBody != 0 && got > maxBody - body.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return false;
    }
    body.append(chunk.data(), got);
  }
  std::uint64_t announced = 0;
  if (!AnnouncedLength(request, announced) || body.size() >= announced) return true;
  SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
  return false;
} catch (...) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

bool ReadOnce(HINTERNET request, std::size_t maxBytes, std::string& body) {
  body.assign(maxBytes, '\0');
  DWORD got = 0;
  const DWORD want = maxBytes > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(maxBytes);
  if (!InternetReadFile(request, body.data(), want, &got)) {
    body.clear();
    return false;
  }
  body.resize(got);
  return true;
}

HttpResult Abandoned() {
  HttpResult result;
  result.error = HttpError::kAborted;
  result.failure = "request abandoned";
  return result;
}

// The WinINet handles of one session and its blocking requests. The session
// handle and the handles of the request under way are closed by the
// requesting thread, or all at once by Abort from another thread; the lock
// makes sure each is closed exactly once. (A handle value the request holds
// may be closed by Abort while the request is inside a WinINet call; that
// call then fails, which is the point.)
class WinInetState {
 public:
  explicit WinInetState(const HttpSessionOptions& options) : maxBody_(options.maxBodyBytes) {
    const Text agent = options.agent.empty() ? ProgramName() : options.agent;
    session_.Reset(InternetOpenW(AsWide(agent), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!session_) {
      openFailure_ = "InternetOpen failed (" + std::to_string(GetLastError()) + ")";
      return;
    }
    SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, options.connectTimeoutMs);
    SetOption(INTERNET_OPTION_CONNECT_RETRIES, options.connectRetries);
    SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, options.receiveTimeoutMs);
  }

  WinInetState(const WinInetState&) = delete;
  WinInetState& operator=(const WinInetState&) = delete;

  HttpResult Get(const Text& url, std::size_t maxBytes, HttpTransfer transfer) {
    HttpResult result;
    const HINTERNET session = Session(result);
    if (!session) return result;
    const DWORD flags = transfer == HttpTransfer::kText ? kTextGetFlags : kGetFlags;
    Child request(*this, InternetOpenUrlW(session, AsWide(url), nullptr, 0, flags, kContext));
    if (!request) return Failed(result, "InternetOpenUrl", GetLastError(), false);
    const bool read = maxBytes == kHttpWholeBody ? ReadWhole(request.get(), maxBody_, result.body)
                                                 : ReadOnce(request.get(), maxBytes, result.body);
    if (!read) return FailedRead(result, request.get());
    return Finish(request.get(), result);
  }

  HttpResult PostForm(const Text& host, std::uint16_t port, const Text& object,
                      const std::string& body) {
    HttpResult result;
    const HINTERNET session = Session(result);
    if (!session) return result;
    Child connection(*this, InternetConnectW(session, AsWide(host), port, nullptr, nullptr,
                                             INTERNET_SERVICE_HTTP, 0, kContext));
    if (!connection) return Failed(result, "InternetConnect", GetLastError(), false);
    // Built anew rather than inserted into: GCC 12 warns falsely (-Wrestrict)
    // about an insert at the front once this is inlined.
    const Text path = !object.empty() && object[0] == u'/' ? object : u"/" + object;
    Child request(*this, HttpOpenRequestW(connection.get(), L"POST", AsWide(path), nullptr, nullptr,
                                          nullptr, kPostFlags, kContext));
    if (!request) return Failed(result, "HttpOpenRequest", GetLastError(), false);
    std::string payload = body;  // HttpSendRequest takes a non-const buffer
    if (!HttpSendRequestW(request.get(), kFormHeader, static_cast<DWORD>(-1), payload.data(),
                          static_cast<DWORD>(payload.size())))
      return Failed(result, "HttpSendRequest", GetLastError(), false);
    if (!ReadWhole(request.get(), maxBody_, result.body)) return FailedRead(result, request.get());
    return Finish(request.get(), result);
  }

  // Closing the handles a request is blocked on ends that request at once
  // on Windows.
  void Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    // The innermost first: a request before its connection and session.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) it->Reset();
    children_.clear();
    session_.Reset();
  }

 private:
  // A handle made by the request under way, closed when it goes unless
  // Abort closed it first.
  class Child {
   public:
    Child(WinInetState& owner, HINTERNET handle) : owner_(owner), handle_(handle) {
      if (handle_ && !owner_.Adopt(InternetHandle(handle_))) handle_ = nullptr;
    }
    ~Child() {
      if (handle_) owner_.Release(handle_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

   private:
    WinInetState& owner_;
    HINTERNET handle_;
  };

  // The session handle for a new request; null (with the failure) when the
  // session could not be opened or was abandoned.
  HINTERNET Session(HttpResult& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_) {
      result = Abandoned();
      return nullptr;
    }
    if (!session_) {
      result.error = HttpError::kNoSession;
      result.failure = openFailure_;
    }
    return session_.Get();
  }

  // Registers a handle made after an Abort had already run: it is closed at
  // once and the request fails.
  bool Adopt(InternetHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_) {
      handle.Reset();  // before the error is set: closing may change it
      SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
      return false;
    }
    children_.push_back(std::move(handle));
    return true;
  }

  // Closes `handle` unless Abort already has.
  void Release(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = children_.begin(); it != children_.end(); ++it) {
      if (it->Get() == handle) {
        children_.erase(it);
        return;
      }
    }
  }

  bool Aborted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
  }

  // A step of the request failed with the system's error `code`: its
  // reason, and its number for logs. Once the session is aborted, that is
  // the reason, whatever the step saw of its closed handles. `answered`: the
  // status line had arrived.
  HttpResult& Failed(HttpResult& result, const char* step, DWORD code, bool answered) {
    result.body.clear();
    result.error = Aborted() ? HttpError::kAborted : ErrorOf(code, answered);
    result.failure =
        std::string(step) + " failed (" + std::to_string(code) + "): " + ToString(result.error);
    return result;
  }

  // Reading the body failed: the last error is taken before asking for the
  // status, which may change it.
  HttpResult& FailedRead(HttpResult& result, HINTERNET request) {
    const DWORD code = GetLastError();
    return Failed(result, "InternetReadFile", code, StatusCode(request) != 0);
  }

  // Wine's WinINet reports a connection closed without a byte of answer as
  // a success without a status; Windows reports a failure. No status line
  // is no answer on every system.
  HttpResult& Finish(HINTERNET request, HttpResult& result) {
    result.statusCode = StatusCode(request);
    const bool aborted = Aborted();
    if (result.statusCode == 0 || aborted) {
      result.body.clear();
      result.error = aborted ? HttpError::kAborted : HttpError::kNoAnswer;
      result.failure =
          aborted ? "request abandoned" : "the server closed the connection without an answer";
      return result;
    }
    result.ok = true;
    result.error = HttpError::kNone;
    return result;
  }

  void SetOption(DWORD option, std::uint32_t value) {
    if (value == kHttpPlatformDefault) return;
    DWORD v = value;
    InternetSetOptionW(session_.Get(), option, &v, sizeof(v));
  }

  std::mutex mutex_;
  // Declared before the children, so that it is closed after them.
  InternetHandle session_;
  std::vector<InternetHandle> children_;
  bool aborted_ = false;
  std::string openFailure_;
  const std::size_t maxBody_;
};

// The threads that make the WinINet calls, so that a caller can stop
// waiting for a request it abandons. They never end: a thread is added when
// a request finds none idle, and goes back to waiting after each request.
// (Under Wine a thread started while a detached one ends may never run, so
// threads are not made and left to end per request.) Never destroyed.
class RequestThreads {
 public:
  static RequestThreads& Instance() {
    static RequestThreads* threads = new RequestThreads();
    return *threads;
  }

  // Runs `job` on an idle thread, or on a new one. Throws when no thread can
  // be made.
  void Run(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_) {
      try {
        std::thread([this] { Serve(); }).detach();
      } catch (...) {
        jobs_.pop_back();
        throw;
      }
    } else {
      ready_.notify_one();
    }
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [this] { return !jobs_.empty(); });
      --idle_;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // lets go of the request's state outside the lock
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
};

// Each request runs on one of the request threads while the caller waits
// for it or for Abort. Wine's WinINet, unlike Windows', does not end a
// blocked request when its handles are closed: an abandoned request may go
// on blocking its thread, whose job holds the handles' state, while the
// caller has long gone on.
class WinInetSession final : public HttpSession {
 public:
  explicit WinInetSession(const HttpSessionOptions& options)
      : state_(std::make_shared<WinInetState>(options)) {}

  HttpResult Get(const Text& url, std::size_t maxBytes, HttpTransfer transfer) override {
    std::shared_ptr<WinInetState> state = state_;
    return Run([state, url, maxBytes, transfer] { return state->Get(url, maxBytes, transfer); });
  }

  HttpResult PostForm(const Text& host, std::uint16_t port, const Text& object,
                      const std::string& body) override {
    std::shared_ptr<WinInetState> state = state_;
    return Run(
        [state, host, port, object, body] { return state->PostForm(host, port, object, body); });
  }

  void Abort() override {
    std::shared_ptr<Call> call;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      abandoned_ = true;
      call = current_;
    }
    if (call) {
      std::lock_guard<std::mutex> lock(call->mutex);
      call->abandoned = true;
      call->changed.notify_all();
    }
    state_->Abort();
  }

 private:
  struct Call {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool abandoned = false;
    HttpResult result;
  };

  HttpResult Run(std::function<HttpResult()> work) {
    auto call = std::make_shared<Call>();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (abandoned_) return Abandoned();
      current_ = call;
    }
    try {
      RequestThreads::Instance().Run([call, work] {
        HttpResult result;
        try {
          result = work();
        } catch (...) {  // nothing may escape a request thread
          result = HttpResult();
          result.error = HttpError::kOther;
          result.failure = "the request raised an exception";
        }
        std::lock_guard<std::mutex> lock(call->mutex);
        call->result = std::move(result);
        call->done = true;
        call->changed.notify_all();
      });
    } catch (...) {
      // No thread to be had: the request runs here, abortable on Windows.
      call->result = work();
      call->done = true;
    }
    HttpResult result;
    {
      std::unique_lock<std::mutex> lock(call->mutex);
      call->changed.wait(lock, [&] { return call->done || call->abandoned; });
      result = call->done && !call->abandoned ? std::move(call->result) : Abandoned();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    current_.reset();
    return result;
  }

  std::shared_ptr<WinInetState> state_;
  std::mutex mutex_;
  bool abandoned_ = false;
  std::shared_ptr<Call> current_;
};

class WinInetPlatform final : public HttpPlatform {
 public:
  std::unique_ptr<HttpSession> Open(const HttpSessionOptions& options) override {
    return std::make_unique<WinInetSession>(options);
  }

  bool SetCookie(const Text& url, const Text& name, const Text& data) override {
    return InternetSetCookieW(AsWide(url), AsWide(name), AsWide(data)) != FALSE;
  }

  Text GetCookies(const Text& url) override {
    DWORD size = 0;
    if (!InternetGetCookieW(AsWide(url), nullptr, nullptr, &size) || size == 0) return Text();
    // The needed size comes back in bytes on some systems and in characters
    // on others, while the buffer size is given in characters: a buffer of
    // `size` characters is enough in both cases.
    std::wstring buffer(size + 1, L'\0');
    DWORD chars = static_cast<DWORD>(buffer.size());
    if (!InternetGetCookieW(AsWide(url), nullptr, buffer.data(), &chars)) return Text();
    return FromWide(buffer.c_str());
  }
};

}  // namespace

HttpPlatform& RealHttpPlatform() {
  // Never destroyed: worker threads may still hold it at exit.
  static WinInetPlatform* platform = new WinInetPlatform();
  return *platform;
}

}  // namespace kavrel
