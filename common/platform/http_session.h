// The HTTP session seam: every HTTP request of the client goes through it.
//
// A session is opened with an agent name, direct access (never a proxy, not
// even one configured in the system), a connect time-out and a number of
// connect attempts; it then makes GETs that bypass every cache, reading the
// whole body or at most a given number of bytes, and form POSTs. Windows uses
// WinINet, Linux libcurl. Whatever goes wrong (no session, a refused or timed
// out connection, a broken transfer) is the one failure value `ok == false`,
// with its reason beside it (HttpError) for callers that treat some reasons
// apart and for logs; the HTTP status is reported but never judged: an error
// page is a body like any other.
//
// The web-session cookie store sits behind the same seam: the system's
// cookie store on Windows, a process-wide store on Linux that tests and tools
// can read back.
//
// Tests replace the whole seam with SetHttpPlatform (FakeHttp in
// testing/fake_http.h answers from a table). Sessions and the platform object are
// safe to use from any thread; one session object belongs to one thread,
// except for Abort, which any thread may call while the session lives (hold
// the session in a shared_ptr when another thread may abort it).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/platform/text.h"

namespace kavrel {

// Marks an option the caller leaves to the platform's own default.
constexpr std::uint32_t kHttpPlatformDefault = 0xFFFFFFFFu;

struct HttpSessionOptions {
  // The User-Agent. Empty: the program's own name (its file name without the
  // extension), which is what the platform layer supplies by default.
  Text agent;
  std::uint32_t connectTimeoutMs = kHttpPlatformDefault;
  // How many times a connection is attempted (WinINet's "connect retries").
  std::uint32_t connectRetries = kHttpPlatformDefault;
  // How long a started transfer may stall (the statistics requests set it).
  std::uint32_t receiveTimeoutMs = kHttpPlatformDefault;
  // The longest body a request may read whole; a longer one fails the
  // request. 0: no limit. Keeps a hostile answer from exhausting memory.
  std::size_t maxBodyBytes = 0;
};

// Read the body to its end.
constexpr std::size_t kHttpWholeBody = 0;

// How a GET body travels. kText is the service requests' "ASCII" transfer;
// the bytes arrive unchanged either way (HTTP does not translate them).
enum class HttpTransfer { kText, kBinary };

// Why a request failed, as far as both platforms can tell it: each reason
// below is reported by WinINet and by libcurl alike.
enum class HttpError {
  kNone,            // the request was answered (ok)
  kNoSession,       // the platform could not open a session
  kInvalidAddress,  // not an address a request can be made to
  kHostNotFound,    // the host name did not resolve
  kConnectFailed,   // refused or unreachable, after every attempt
  kTimeout,         // connecting or the answer stalled longer than allowed
  kNoAnswer,        // the connection ended before a status line
  kTruncated,       // the answer broke off: fewer bytes than announced
  kBodyTooLarge,    // longer than the session allows, or than memory holds
  kAborted,         // the session was aborted
  kOther,           // a failure the platform does not tell apart
};

// A short English name of the reason, for logs and test output.
const char* ToString(HttpError error);

struct HttpResult {
  bool ok = false;                      // false: the one failure, whatever caused it
  HttpError error = HttpError::kOther;  // kNone exactly when ok
  int statusCode = 0;                   // the HTTP status when ok
  std::string body;                     // the body bytes as they arrived
  std::string failure;                  // for people reading logs and tests; never parsed
};

class HttpSession {
 public:
  virtual ~HttpSession() = default;

  // GET `url`, always from the server (the request neither uses nor fills
  // a cache). `maxBytes` kHttpWholeBody reads to the end; any other value
  // makes one read of at most that many bytes, and the rest is not read.
  virtual HttpResult Get(const Text& url, std::size_t maxBytes = kHttpWholeBody,
                         HttpTransfer transfer = HttpTransfer::kText) = 0;

  // POST `body` to http://host:port/object with the header
  // "Content-Type: application/x-www-form-urlencoded", bypassing caches.
  // The answer body is read whole.
  virtual HttpResult PostForm(const Text& host, std::uint16_t port, const Text& object,
                              const std::string& body) = 0;

  // Abandons the request under way, if any, and every later one: they end
  // at once with the failure. For an owner that must not wait for a silent
  // server (WinINet: the session handle is closed from the calling thread,
  // which ends a request blocked on it). Any thread; idempotent.
  virtual void Abort() = 0;
};

class HttpPlatform {
 public:
  virtual ~HttpPlatform() = default;

  // Never null: a session that could not be opened fails every request.
  virtual std::unique_ptr<HttpSession> Open(const HttpSessionOptions& options) = 0;

  // Stores cookie `name` for the host of `url`. `data` is the value,
  // optionally followed by attributes (";expires=..."); an expiry in the past
  // removes the cookie. False when the store refused it.
  virtual bool SetCookie(const Text& url, const Text& name, const Text& data) = 0;

  // The cookies that a request to `url` would carry, as "a=1; b=2"; empty
  // when there are none.
  virtual Text GetCookies(const Text& url) = 0;
};

// Runs `request`, a call on `session`, on the calling thread; when it has not
// ended within `limit`, a watchdog thread aborts the session, so that the
// call ends at once with the failure. This bounds a request on every
// platform, also where the receive time-out is not applied (Wine's WinINet).
HttpResult WithTimeLimit(HttpSession& session, std::chrono::milliseconds limit,
                         const std::function<HttpResult()>& request);

// The platform in use: the real one unless a test replaced it.
HttpPlatform& Http();

// Makes Http() answer `platform` (not owned; it must outlive its use);
// nullptr restores the real platform.
void SetHttpPlatform(HttpPlatform* platform);

// The real implementation of this build, whatever SetHttpPlatform chose.
HttpPlatform& RealHttpPlatform();

}  // namespace kavrel
