// The updater's own HTTP/1.1 client: one GET per connection, the body
// streamed into a local file in blocks of kReadBufferBytes (the file is never
// held in memory), progress and failure posted to a notify target.
//
// A CUpdateDownload serves one request and is used by one thread. The socket
// library must have been started (StartSocketLibrary) before the first one.
//
// What the client accepts as a complete answer: status 200 and a header that
// ends in a blank line within kMaxHeaderBytes; a body that is either exactly
// "Content-Length" bytes long, decoded from chunked transfer coding up to its
// last chunk, or (with neither header) everything up to the end of the
// connection. A shorter body, broken chunk framing or a missing last chunk is
// a failure, and so is a body whose SHA-256 digest differs from the one the
// update description announced. There are no redirects, retries or time-outs
// of its own.
//
// Kept on purpose:
// - The request line keeps the URL's percent escapes and carries the whole
//   path, however long. Decoding them would put raw blanks into the request
//   line, which servers answer with 400; cutting a long path would ask for
//   another file.
// - The file name is percent-decoded once, never twice: decoding twice would
//   turn "%252e%252e" into "..", a name that climbs out of the update folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/platform/files.h"
#include "common/platform/message_target.h"
#include "common/platform/stream_socket.h"
#include "common/platform/text.h"

namespace kavrel {

// Tunables of the client.
constexpr std::size_t kFirstReadBytes = 1024;  // the first read, holding the status line
// Every later read, and every write to the file: large blocks keep the
// system calls per KiB low (a 4 KiB block made a loopback download about
// 0.8 times as fast as curl).
constexpr std::size_t kReadBufferBytes = 64 * 1024;
constexpr std::size_t kMaxStatusLineBytes = 99;  // a longer status line is refused
constexpr std::size_t kMaxHeaderBytes = 16384;   // a longer header is refused
constexpr std::size_t kMaxFileNameLength = 259;
constexpr unsigned kProgressIntervalMs = 1000;

class CUpdateDownload {
 public:
  // Splits `url` and derives the file name. Never fails; a URL that cannot be
  // split makes the request fail later.
  explicit CUpdateDownload(const Text& url);
  ~CUpdateDownload();
  CUpdateDownload(const CUpdateDownload&) = delete;
  CUpdateDownload& operator=(const CUpdateDownload&) = delete;

  // The last segment of the URL's path, percent-decoded as UTF-8 (a "%" not
  // followed by two hexadecimal digits stays as it is). Empty when the path
  // ends in "/".
  const Text& FileName() const { return fileName_; }
  void SetLocalPath(const Text& path) { localPath_ = path; }
  const Text& LocalPath() const { return localPath_; }
  // The SHA-256 digest (64 hexadecimal digits) the body must have; empty
  // (the default) checks nothing. Any other text fails the request.
  void SetExpectedSha256(const Text& hex) { expectedSha256_ = hex; }
  // The target that receives the notices; none (the default) posts nothing.
  // The target must outlive the download.
  void SetNotifyWindow(MessageTarget* target) { notify_ = target; }
  // A flag that, once set (from any thread), ends ReceiveToFile between two
  // reads as a failure; what was written stays on disk. None by default. The
  // flag must outlive the download.
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

  // Looks the host up, connects and sends the request. A failure shows in
  // ReceiveToFile.
  void ConnectAndSend();
  // Receives the answer into the local path. False, after posting
  // WM_UPD_FAILED, on any failure; a partial file then stays on disk.
  bool ReceiveToFile();

  // Reads an answer from `read` (which answers like a socket's receive:
  // bytes read, 0 at the end, negative on an error) into the local path,
  // exactly as ReceiveToFile does with the connection.
  using ReadFunction = std::function<long(char* buffer, std::size_t size)>;
  bool ReceiveFrom(const ReadFunction& read);

  // What the URL was split into, and the content length of the answer.
  bool IsSplit() const { return split_; }
  const Text& Host() const { return host_; }
  const Text& Object() const { return object_; }
  std::uint16_t Port() const { return port_; }
  std::int64_t ContentLength() const { return contentLength_; }

 private:
  void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  bool Fail(FileWriter& file);
  bool Stopped() const { return stop_ && stop_->load(); }

  Text fileName_;
  Text localPath_;
  Text host_;
  Text object_;  // path and query as sent in the request line
  Text expectedSha256_;
  StreamSocket socket_;
  MessageTarget* notify_ = nullptr;
  const std::atomic<bool>* stop_ = nullptr;
  std::int64_t contentLength_ = 0;
  std::uint16_t port_ = 0;
  bool split_ = false;
  bool sent_ = false;
};

// The process-wide name of the plan entry being downloaded, written by the
// plan download and read by the window; both calls may run on any thread.
void SetCurrentFileName(const Text& name);
Text CurrentFileName();

}  // namespace kavrel
