#include "player/http_byte_stream.h"

#include <mfapi.h>
#include <mferror.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/platform/win32/com_object.h"
#include "common/platform/win32/unique_handle.h"
#include "player/player_state.h"

namespace kavrel::player {
namespace {

// Asked of our own streams only, to reach Abort through an IMFByteStream.
// {5C0B7E1A-3F4D-4B8E-9A2C-6D1E7F8A9B0C}
constexpr GUID kIidHttpByteStream = {
    0x5c0b7e1a, 0x3f4d, 0x4b8e, {0x9a, 0x2c, 0x6d, 0x1e, 0x7f, 0x8a, 0x9b, 0x0c}};

// One network read fetches this much ahead of what the engine asked for.
constexpr DWORD kReadAheadBytes = 64 * 1024;
// The window of fetched data kept for reads that step back a little.
constexpr size_t kWindowBytes = 1024 * 1024;
// A read up to this far ahead of the open request skips forward on it
// rather than opening a new one.
constexpr QWORD kSkipAheadBytes = 256 * 1024;
constexpr DWORD kConnectTimeoutMs = 5000;
constexpr DWORD kReceiveTimeoutMs = 10000;
constexpr QWORD kUnknownLength = ~QWORD(0);

class HttpByteStream;

// One asynchronous read: run on a work queue, then the engine's callback.
// It holds the engine's result until it has invoked it (the result holds the
// job as its object, so that cycle ends there).
class ReadJob final : public ComObject<IMFAsyncCallback> {
 public:
  ReadJob(HttpByteStream* stream, BYTE* buffer, ULONG size);
  void Hold(IMFAsyncResult* result) {
    result->AddRef();
    result_ = result;
  }
  void Drop() {
    if (IMFAsyncResult* r = result_) {
      result_ = nullptr;
      r->Release();
    }
  }
  HRESULT STDMETHODCALLTYPE GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult*) override;

  ULONG bytesRead = 0;

 private:
  ~ReadJob() override;
  void* FindInterface(REFIID iid) override {
    return iid == IID_IMFAsyncCallback ? static_cast<IMFAsyncCallback*>(this) : nullptr;
  }
  HttpByteStream* stream_;
  BYTE* buffer_;
  ULONG size_;
  IMFAsyncResult* result_ = nullptr;
};

class HttpByteStream final : public ComObject<IMFByteStream> {
 public:
  HttpByteStream(std::wstring url, StreamObserver observer)
      : url_(std::move(url)),
        observer_(std::move(observer)),
        wake_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* caps) override {
    if (!caps) return E_POINTER;
    *caps = MFBYTESTREAM_IS_READABLE | MFBYTESTREAM_IS_SEEKABLE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLength(QWORD* length) override {
    if (!length) return E_POINTER;
    std::lock_guard<std::mutex> lock(readLock_);
    HRESULT hr = EnsureOpened();
    if (FAILED(hr)) return hr;
    *length = length_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetLength(QWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(QWORD* position) override {
    if (!position) return E_POINTER;
    *position = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(QWORD position) override {
    position_ = position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsEndOfStream(BOOL* end) override {
    if (!end) return E_POINTER;
    *end = length_ != kUnknownLength && position_ >= length_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(BYTE* buffer, ULONG size, ULONG* read) override {
    if (!read || (!buffer && size)) return E_POINTER;
    *read = 0;
    std::lock_guard<std::mutex> lock(readLock_);
    const QWORD at = position_;
    HRESULT hr = ReadAt(at, buffer, size, read);
    if (SUCCEEDED(hr)) position_ = at + *read;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE BeginRead(BYTE* buffer, ULONG size, IMFAsyncCallback* callback,
                                      IUnknown* state) override {
    if (!callback || (!buffer && size)) return E_POINTER;
    if (aborted_) return MF_E_SHUTDOWN;
    auto* job = new ReadJob(this, buffer, size);
    // The result carries the job, so EndRead finds the byte count.
    IMFAsyncResult* result = nullptr;
    HRESULT hr =
        ::MFCreateAsyncResult(static_cast<IMFAsyncCallback*>(job), callback, state, &result);
    if (SUCCEEDED(hr)) {
      job->Hold(result);
      result->Release();
      // A read may wait on the network: the queue meant for long work.
      hr = ::MFPutWorkItem(MFASYNC_CALLBACK_QUEUE_LONG_FUNCTION, job, nullptr);
      if (FAILED(hr)) job->Drop();
    }
    job->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE EndRead(IMFAsyncResult* result, ULONG* read) override {
    if (!result || !read) return E_POINTER;
    *read = 0;
    IUnknown* object = nullptr;
    if (SUCCEEDED(result->GetObject(&object)) && object) {
      *read = static_cast<ReadJob*>(static_cast<IMFAsyncCallback*>(object))->bytesRead;
      object->Release();
    }
    return result->GetStatus();
  }
  HRESULT STDMETHODCALLTYPE Write(const BYTE*, ULONG, ULONG*) override { return E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE BeginWrite(const BYTE*, ULONG, IMFAsyncCallback*, IUnknown*) override {
    return E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE EndWrite(IMFAsyncResult*, ULONG*) override { return E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Seek(MFBYTESTREAM_SEEK_ORIGIN origin, LONGLONG offset, DWORD,
                                 QWORD* position) override {
    LONGLONG base = origin == msoCurrent ? static_cast<LONGLONG>(position_.load()) : 0;
    if (base + offset < 0) return E_INVALIDARG;
    position_ = static_cast<QWORD>(base + offset);
    if (position) *position = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    Abort();
    return S_OK;
  }

  void Abort() {
    if (aborted_.exchange(true)) return;
    ::SetEvent(wake_.Get());
    // Closing the request ends a read that blocks on it in another thread;
    // the session after it, children first.
    std::lock_guard<std::mutex> lock(handleLock_);
    request_.Reset();
    session_.Reset();
  }

  // Reads at `at` for a work-queue job, and moves the position past it.
  HRESULT ReadForJob(BYTE* buffer, ULONG size, ULONG* read) {
    std::lock_guard<std::mutex> lock(readLock_);
    const QWORD at = position_;
    HRESULT hr = ReadAt(at, buffer, size, read);
    if (SUCCEEDED(hr)) position_ = at + *read;
    return hr;
  }

 private:
  ~HttpByteStream() override { Abort(); }
  void* FindInterface(REFIID iid) override {
    return iid == IID_IMFByteStream || iid == kIidHttpByteStream ? static_cast<IMFByteStream*>(this)
                                                                 : nullptr;
  }

  void Notify(StreamNotice notice) {
    if (observer_ && !aborted_) observer_(notice);
  }

  // Opens a request for the data from `offset` on. S_OK, or a failure with
  // `status` holding the HTTP status (0 when there was no answer).
  HRESULT OpenAt(QWORD offset, DWORD& status) {
    status = 0;
    HINTERNET session;
    {
      std::lock_guard<std::mutex> lock(handleLock_);
      request_.Reset();
      if (aborted_) return MF_E_SHUTDOWN;
      if (!session_.Get()) {
        session_.Reset(::InternetOpenW(L"KavrelPlayer/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                       nullptr, 0));
        if (!session_.Get()) return HRESULT_FROM_WIN32(::GetLastError());
        DWORD connect = kConnectTimeoutMs, receive = kReceiveTimeoutMs;
        ::InternetSetOptionW(session_.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect,
                             sizeof connect);
        ::InternetSetOptionW(session_.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive,
                             sizeof receive);
        ::InternetSetOptionW(session_.Get(), INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &receive,
                             sizeof receive);
      }
      session = session_.Get();
    }
    std::wstring headers;
    if (offset > 0) headers = L"Range: bytes=" + std::to_wstring(offset) + L"-\r\n";
    const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI |
                        INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_PRAGMA_NOCACHE;
    // Outside the lock: connecting may take up to the connect time-out, and
    // Abort must not wait for it (closing the session ends the attempt).
    HINTERNET request =
        ::InternetOpenUrlW(session, url_.c_str(), headers.empty() ? nullptr : headers.c_str(),
                           headers.empty() ? 0 : static_cast<DWORD>(-1), flags, 0);
    if (!request) return aborted_ ? MF_E_SHUTDOWN : HRESULT_FROM_WIN32(::GetLastError());
    {
      std::lock_guard<std::mutex> lock(handleLock_);
      if (aborted_) {
        ::InternetCloseHandle(request);
        return MF_E_SHUTDOWN;
      }
      request_.Reset(request);
    }
    DWORD size = sizeof status;
    if (!::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                          nullptr)) {
      status = 0;
    }
    if (status != 200 && status != 206) {
      std::lock_guard<std::mutex> lock(handleLock_);
      request_.Reset();
      return status >= 400 && status < 500 ? MF_E_NOT_FOUND : E_FAIL;
    }
    // The whole length: from Content-Range ("bytes a-b/total") or, for a
    // full answer, the Content-Length.
    QWORD total = kUnknownLength;
    wchar_t text[128] = {};
    size = sizeof text - sizeof(wchar_t);
    if (status == 206 &&
        ::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_RANGE, text, &size, nullptr)) {
      if (const wchar_t* slash = std::wcschr(text, L'/')) {
        if (slash[1] >= L'0' && slash[1] <= L'9') total = std::wcstoull(slash + 1, nullptr, 10);
      }
    } else {
      size = sizeof text - sizeof(wchar_t);
      if (::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr) &&
          text[0] >= L'0' && text[0] <= L'9') {
        total = std::wcstoull(text, nullptr, 10);
      }
    }
    if (total != kUnknownLength) length_ = total;
    connectionAt_ = offset;
    if (status == 200 && offset > 0) {
      // The server ignored the range: the answer starts at 0.
      connectionAt_ = 0;
    }
    return S_OK;
  }

  HRESULT EnsureOpened() {
    if (aborted_) return MF_E_SHUTDOWN;
    if (opened_) return S_OK;
    DWORD status = 0;
    HRESULT hr = OpenAt(0, status);
    if (FAILED(hr)) {
      if (hr != MF_E_SHUTDOWN)
        Notify(hr == MF_E_NOT_FOUND ? StreamNotice::kNotFound : StreamNotice::kFailed);
      return hr;
    }
    opened_ = true;
    windowStart_ = 0;
    window_.clear();
    return S_OK;
  }

  // Fetches the next chunk of the open request into the window. S_OK with
  // `got` 0 means the end of the data.
  HRESULT FetchChunk(DWORD& got) {
    got = 0;
    std::vector<BYTE> chunk(kReadAheadBytes);
    HINTERNET request;
    {
      std::lock_guard<std::mutex> lock(handleLock_);
      request = request_.Get();
    }
    if (!request) return E_FAIL;
    // InternetReadFile may return less than asked; one call is one chunk.
    if (!::InternetReadFile(request, chunk.data(), kReadAheadBytes, &got)) {
      got = 0;
      return aborted_ ? MF_E_SHUTDOWN : E_FAIL;
    }
    const QWORD chunkAt = connectionAt_;
    connectionAt_ += got;
    if (chunkAt != windowStart_ + window_.size()) {
      window_.clear();
      windowStart_ = chunkAt;
    }
    window_.insert(window_.end(), chunk.begin(), chunk.begin() + got);
    if (window_.size() > kWindowBytes) {
      const size_t drop = window_.size() - kWindowBytes;
      window_.erase(window_.begin(), window_.begin() + drop);
      windowStart_ += drop;
    }
    return S_OK;
  }

  // Reopens the request at `offset` with back-off after a drop. The attempts
  // count on until data flows again, so a server that answers and then
  // closes at once does not keep the stream reconnecting for ever.
  HRESULT Reconnect(QWORD offset) {
    if (!reconnecting_) {
      reconnecting_ = true;
      Notify(StreamNotice::kDropped);
    }
    for (;;) {
      const int delay = ReconnectDelayMilliseconds(failedAttempts_);
      if (delay < 0) break;
      ++failedAttempts_;
      if (::WaitForSingleObject(wake_.Get(), static_cast<DWORD>(delay)) == WAIT_OBJECT_0 ||
          aborted_)
        return MF_E_SHUTDOWN;
      DWORD status = 0;
      HRESULT hr = OpenAt(offset, status);
      if (hr == MF_E_SHUTDOWN) return hr;
      if (SUCCEEDED(hr)) return S_OK;
    }
    Notify(StreamNotice::kFailed);
    return HRESULT_FROM_WIN32(ERROR_INTERNET_CONNECTION_RESET);
  }

  // Data flowed: a reconnect, if one was going on, succeeded.
  void DataArrived() {
    failedAttempts_ = 0;
    if (reconnecting_) {
      reconnecting_ = false;
      Notify(StreamNotice::kResumed);
    }
  }

  HRESULT ReadAt(QWORD at, BYTE* buffer, ULONG size, ULONG* read) {
    *read = 0;
    HRESULT hr = EnsureOpened();
    if (FAILED(hr)) return hr;
    while (*read < size) {
      const QWORD want = at + *read;
      if (length_ != kUnknownLength && want >= length_) break;
      const QWORD windowEnd = windowStart_ + window_.size();
      if (want >= windowStart_ && want < windowEnd) {
        const size_t from = static_cast<size_t>(want - windowStart_);
        const ULONG n = static_cast<ULONG>(std::min<QWORD>(size - *read, window_.size() - from));
        std::memcpy(buffer + *read, window_.data() + from, n);
        *read += n;
        continue;
      }
      // Not in the window: read on from the open request when it is at (or
      // a little before) the wanted byte, otherwise ask from there.
      bool haveRequest;
      {
        std::lock_guard<std::mutex> lock(handleLock_);
        haveRequest = request_.Get() != nullptr;
      }
      if (!haveRequest || want < connectionAt_ || want - connectionAt_ > kSkipAheadBytes) {
        DWORD status = 0;
        hr = OpenAt(want, status);
        if (hr == MF_E_SHUTDOWN) return hr;
        if (FAILED(hr)) {
          hr = Reconnect(want);
          if (FAILED(hr)) return hr;
        }
      }
      DWORD got = 0;
      hr = FetchChunk(got);
      if (hr == MF_E_SHUTDOWN) return hr;
      const bool dropped =
          FAILED(hr) || (got == 0 && (length_ == kUnknownLength || connectionAt_ < length_));
      if (dropped) {
        if (length_ == kUnknownLength && SUCCEEDED(hr))
          break;  // the end of a stream of unknown length
        hr = Reconnect(connectionAt_);
        if (FAILED(hr)) return hr;
        continue;
      }
      if (got == 0) break;
      DataArrived();
    }
    return S_OK;
  }

  const std::wstring url_;
  const StreamObserver observer_;
  const KernelHandle wake_;
  std::atomic<bool> aborted_{false};
  std::atomic<QWORD> position_{0};
  std::atomic<QWORD> length_{kUnknownLength};

  std::mutex readLock_;  // one read at a time; guards the fields below
  bool opened_ = false;
  QWORD connectionAt_ = 0;  // the offset the open request delivers next
  bool reconnecting_ = false;
  int failedAttempts_ = 0;
  QWORD windowStart_ = 0;
  std::vector<BYTE> window_;

  std::mutex handleLock_;  // guards the handles (Abort closes them from another thread)
  InternetHandle session_;
  InternetHandle request_;
};

ReadJob::ReadJob(HttpByteStream* stream, BYTE* buffer, ULONG size)
    : stream_(stream), buffer_(buffer), size_(size) {
  stream_->AddRef();
}

ReadJob::~ReadJob() {
  Drop();
  stream_->Release();
}

HRESULT ReadJob::Invoke(IMFAsyncResult*) {
  IMFAsyncResult* result = result_;
  if (!result) return S_OK;
  result_ = nullptr;
  result->SetStatus(stream_->ReadForJob(buffer_, size_, &bytesRead));
  ::MFInvokeCallback(result);
  result->Release();
  return S_OK;
}

}  // namespace

HRESULT CreateHttpByteStream(const std::wstring& url, StreamObserver observer,
                             IMFByteStream** out) {
  if (!out) return E_POINTER;
  *out = new HttpByteStream(url, std::move(observer));
  return S_OK;
}

void AbortHttpByteStream(IMFByteStream* stream) {
  if (!stream) return;
  IMFByteStream* ours = nullptr;
  if (SUCCEEDED(stream->QueryInterface(kIidHttpByteStream, reinterpret_cast<void**>(&ours))) &&
      ours) {
    static_cast<HttpByteStream*>(ours)->Abort();
    ours->Release();
  }
}

}  // namespace kavrel::player
