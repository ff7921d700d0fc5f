#include "tools/service-emulator/emulator.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "client/foundation/settings_cipher.h"
#include "client/foundation/settings_keys.h"
#include "client/foundation/settings_values.h"
#include "client/stats/usage_post.h"
#include "common/platform/text.h"
#include "common/text/percent_escape.h"
#include "tools/service-emulator/service.h"

namespace kavrel::emulator {
namespace {

using nlohmann::json;

constexpr char kHost[] = "127.0.0.1";
constexpr char kControlPrefix[] = "__emulator/";
constexpr int kThrottleStepMs = 100;  // a throttled body is sent in ten steps a second
// Handed to the HTTP layer as the largest request body it accepts.
constexpr size_t kMaxRequestBody = 8 * 1024 * 1024;
// A hanging request is given up after this long even if nobody stops its
// server, so that a forgotten fault cannot hold a thread for ever.
constexpr int kHangLimitMs = 10 * 60 * 1000;
constexpr char kMediaPrefix[] = "media/";

const char kErrorPage[] =
    "<html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>Internal Server Error</h1><p>The server is busy.</p></body></html>";
// Unclosed elements, a stray ampersand and a mismatched end tag.
const char kMalformedDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result><status>1</stat<us><url>&&</ur"
    "l><groups><group name=\"x\" id=\"</result></groups";

// error_handler_t::replace substitutes invalid UTF-8 instead of throwing, so any request body can
// be logged.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The query as it arrived: the target after "?" up to any "#".
std::string RawQuery(const std::string& target) {
  // For example, /a?x=1&y=2#f gives x=1&y=2. A target without '?' gives an empty query.
  size_t q = target.find('?');
  if (q == std::string::npos) return std::string();
  std::string query = target.substr(q + 1);
  // find returns npos when there is no '#', and min then keeps the whole query.
  query.resize(std::min(query.size(), query.find('#')));
  return query;
}

// The parameters in the order sent, repeated names kept, escapes decoded.
json ParamList(const std::string& query) {
  // Each entry is a two-element array of name and value. A pair without '=' gets an empty value,
  // and empty pairs such as those from "&&" are skipped. For example, a=1&&b gives
  // [["a","1"],["b",""]].
  json list = json::array();
  for (size_t start = 0; start < query.size();) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (!pair.empty())
      list.push_back({PercentDecode(pair.substr(0, eq)), eq == std::string::npos
                                                             ? std::string()
                                                             : PercentDecode(pair.substr(eq + 1))});
    // end + 1 steps past the '&'. After the last pair it passes size() and ends the loop.
    start = end + 1;
  }
  return list;
}

// Puts `status` into the answer's first status element, or adds one at the
// start of the root element when it has none.
void ReplaceStatus(std::string& body, int status) {
  const std::string value = std::to_string(status);
  const size_t open = body.find("<status>");
  if (open != std::string::npos) {
    // 8 is the length of "<status>".
    const size_t from = open + 8;
    const size_t close = body.find("</status>", from);
    // Without a closing tag, everything after "<status>" is replaced by the value and a closing
    // tag is appended.
    body.replace(from, (close == std::string::npos ? body.size() : close) - from, value);
    if (close == std::string::npos) body += "</status>";
    return;
  }
  // Skips "<?" declarations and "<!" comments or doctypes to reach the root element's start tag.
  size_t root = body.find('<');
  while (root != std::string::npos && root + 1 < body.size() &&
         (body[root + 1] == '?' || body[root + 1] == '!'))
    root = body.find('<', root + 1);
  const size_t end = root == std::string::npos ? std::string::npos : body.find('>', root);
  // Without an element, or with a self-closing root, there is nowhere to insert, so the whole body
  // becomes a minimal result document.
  if (end == std::string::npos || body[end - 1] == '/') {
    body = "<result><status>" + value + "</status></result>";
    return;
  }
  // Inserted right after the root's start tag. For example, <result><a/></result> with status 3
  // becomes <result><status>3</status><a/></result>.
  body.insert(end + 1, "<status>" + value + "</status>");
}

// A media file name: letters, digits, '.', '-' and '_', not starting with '.'.
bool IsMediaName(const std::string& name) {
  // Without '/' and without a leading '.', a name can only be a plain file directly in the media
  // folder: no subfolders, no "..", no hidden files.
  return !name.empty() && name[0] != '.' &&
         name.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
             std::string::npos;
}

// The first byte asked for by a single-range "bytes=A-B" or "bytes=A-"
// header; -1 for a suffix range ("bytes=-N") or anything the HTTP layer
// judges itself.
long long RangeStart(const std::string& header) {
  // More than one range (a comma) or a unit other than bytes gives -1, which leaves the decision
  // to the HTTP layer.
  if (header.rfind("bytes=", 0) != 0 || header.find(',') != std::string::npos) return -1;
  const std::string range = header.substr(6);
  if (range.empty() || range[0] < '0' || range[0] > '9') return -1;
  // strtoll stops at the '-', so bytes=100-199 gives 100.
  return std::strtoll(range.c_str(), nullptr, 10);
}

// The parameters by name; of a repeated name the last one.
std::map<std::string, std::string> ParseQuery(const std::string& target) {
  // Builds on ParamList, so a=1&a=2 gives a=2.
  std::map<std::string, std::string> params;
  for (const json& pair : ParamList(RawQuery(target)))
    params[pair[0].get<std::string>()] = pair[1].get<std::string>();
  return params;
}

// The path without query or fragment, decoded and without its leading '/'. For example,
// /api/x%20y?z gives "api/x y".
std::string EndpointOf(const std::string& target) {
  std::string path = target.substr(0, target.find_first_of("?#"));
  path = PercentDecode(path);
  return path.empty() || path[0] != '/' ? path : path.substr(1);
}

// A socket bound to the port but not listening: connections to it are
// refused, and nobody else can take the port meanwhile.
int ReservePort(int port, int* fd) {
  *fd = socket(AF_INET, SOCK_STREAM, 0);
  // Returns the bound port, which the system picks when port is 0, or -1. On failure the socket is
  // closed and *fd is -1. On success the caller owns *fd.
  if (*fd < 0) return -1;
  int one = 1;
  // SO_REUSEADDR lets the bind succeed while connections from the port's listening period are
  // still in TIME_WAIT.
  setsockopt(*fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, kHost, &address.sin_addr);
  socklen_t length = sizeof address;
  // getsockname reads back the port actually bound.
  if (bind(*fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(*fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(*fd);
    *fd = -1;
    return -1;
  }
  return ntohs(address.sin_port);
}

// Ends the connection of a request from inside its handler, so that the
// client gets no byte of an answer. The HTTP layer does not hand its socket
// to handlers: find it among the process's descriptors by its two ends.
void CloseConnection(const std::string& remoteAddress, int remotePort, int localPort) {
  // Does nothing if the process's descriptor list cannot be opened.
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return;
  while (dirent* d = readdir(fds)) {
    char* end = nullptr;
    long fd = std::strtol(d->d_name, &end, 10);
    // Skips names that are not numbers, such as "." and "..", and the directory's own descriptor.
    if (*end || fd < 0 || fd == dirfd(fds)) continue;
    sockaddr_in local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    char address[INET_ADDRSTRLEN] = "";
    int sock = static_cast<int>(fd);
    // A match needs an IPv4 socket on the server's local port whose peer is the request's remote
    // address and port. Every other descriptor fails one of these checks and is skipped.
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != localPort ||
        getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        ntohs(peer.sin_port) != remotePort ||
        !inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address) || remoteAddress != address)
      continue;
    // shutdown ends both directions but leaves the descriptor open for the HTTP layer that owns
    // it. Only the first match is shut down.
    shutdown(sock, SHUT_RDWR);
    break;
  }
  closedir(fds);
}

}  // namespace

// Holds all servers, the service, the request log and the scripted queues behind the public
// Emulator.
class Emulator::Impl {
 public:
  explicit Impl(Scenario scenario) : service_(std::move(scenario), Service::Clock::now()) {
    // Scenario sequences are copied into queues that requests use up. Empty ones are left out, so
    // a queue that is found always holds at least one answer.
    for (const auto& [endpoint, answers] : service_.scenario().sequences)
      if (!answers.empty()) sequences_[endpoint].assign(answers.begin(), answers.end());
    // The control front is kept apart from fronts_, so it never appears in the server list.
    control_.control = true;
    control_.config.name = "control";
  }

  // Stop halts every server before the log file closes, so no handler writes to a closed file.
  ~Impl() {
    Stop();
    if (logFile_) std::fclose(logFile_);
  }

  bool Start(const std::vector<int>& ports, const std::string& logFile, std::string* error);
  void Stop();
  std::vector<ServerInfo> Servers() const;
  bool SetFault(const std::string& server, const std::string& endpoint, Fault fault);
  void ClearFaults();
  bool SetDown(const std::string& server, bool down);
  std::vector<std::string> Log(size_t since) const;
  void ClearLog();
  std::vector<std::pair<std::string, std::string>> ClientSettings() const;
  void OnShutdownRequest(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    onShutdown_ = std::move(handler);
  }
  // An empty list removes the endpoint's queue. Otherwise it replaces whatever answers were still
  // queued.
  void SetSequence(const std::string& endpoint, std::vector<ScriptedAnswer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (answers.empty()) {
      sequences_.erase(endpoint);
    } else {
      sequences_[endpoint].assign(answers.begin(), answers.end());
    }
  }
  // Read when Start makes the control server listen; 0 lets the system choose the port.
  void UseControlPort(int port) { control_.port = port; }
  void UseMediaFolder(std::string folder) { mediaFolder_ = std::move(folder); }
  // Empty until the control server has listened, and again after Stop resets its http.
  std::string ControlBase() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return control_.http ? "http://" + std::string(kHost) + ":" + std::to_string(control_.port)
                         : std::string();
  }

 private:
  struct Front;

  struct Front {
    ServerSpec config;
    int port = 0;
    bool down = false;
    bool control = false;  // the control port: control paths only
    // The non-listening socket that holds the port while the server is down; -1 otherwise.
    int reserveFd = -1;
    // Set while the server stops: delayed, hanging and trickled answers give
    // up at once, so stopping never waits for them.
    std::atomic<bool> stopping{false};
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
  };

  // Waits `ms` unless the front stops first; false when it stops.
  bool Pause(const Front& front, int ms) {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms),
                           [&front] { return front.stopping.load(); });
  }
  std::optional<ScriptedAnswer> NextScripted(const std::string& endpoint);
  void ServeMedia(Front& front, const std::string& name, const httplib::Request& req,
                  httplib::Response& res);

  std::unique_ptr<httplib::Server> MakeServer(Front& front);
  bool Listen(Front& front, bool anyPort, std::string* error);
  void Halt(Front& front);
  Fault FaultFor(const Front& front, const std::string& endpoint) const;
  void HandleRequest(Front& front, const httplib::Request& req, httplib::Response& res);
  void HandleControl(const Front& front, const std::string& endpoint, const httplib::Request& req,
                     httplib::Response& res);
  void AddLog(json entry);
  Front* FindFront(const std::string& name) const;

  Service service_;
  mutable std::mutex mutex_;  // guards fronts' faults and down flags, and the log
  std::vector<std::unique_ptr<Front>> fronts_;
  std::vector<std::string> log_;
  std::FILE* logFile_ = nullptr;
  std::mutex lifecycle_;              // serialises Start, Stop and SetDown
  std::function<void()> onShutdown_;  // guarded by mutex_
  std::map<std::string, std::deque<ScriptedAnswer>> sequences_;      // guarded by mutex_
  // Each file is read once and then shared. The shared_ptr lets a handler keep sending a file
  // after the lock is released.
  std::map<std::string, std::shared_ptr<const std::string>> media_;  // guarded by mutex_
  std::string mediaFolder_;                                          // set before Start
  Front control_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
};

// Builds an httplib server whose every GET, POST and DELETE, and every body-less POST, goes to
// HandleRequest for this front.
std::unique_ptr<httplib::Server> Emulator::Impl::MakeServer(Front& front) {
  auto server = std::make_unique<httplib::Server>();
  // The library's default is SO_REUSEPORT alone. Connections accepted with it
  // linger in TIME_WAIT without SO_REUSEADDR, and then the port can be
  // neither reserved when the server goes down nor bound when it comes back.
  server->set_socket_options([](socket_t sock) {
    int one = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  });
  // Each connection carries at most one request.
  server->set_keep_alive_max_count(1);
  // Five-second timeouts bound how long a slow client can hold a handler.
  server->set_read_timeout(5, 0);
  server->set_write_timeout(5, 0);
  server->set_payload_max_length(kMaxRequestBody);
  // Captures the Front by reference. Fronts live in unique_ptrs, so their addresses stay fixed
  // while fronts_ grows.
  auto handler = [this, &front](const httplib::Request& req, httplib::Response& res) {
    HandleRequest(front, req, res);
  };
  // A POST with neither Content-Length nor chunks (curl -X POST, a test's
  // bare control request) has no body; the HTTP layer would wait for the
  // connection to close to read one. Answer it at once, before that read.
  server->set_pre_routing_handler(
      [this, &front](const httplib::Request& req, httplib::Response& res) {
        // Only a POST with neither header is taken here; every other request goes on to normal
        // routing.
        if (req.method != "POST" || req.has_header("Content-Length") ||
            req.has_header("Transfer-Encoding"))
          return httplib::Server::HandlerResponse::Unhandled;
        HandleRequest(front, req, res);
        return httplib::Server::HandlerResponse::Handled;
      });
  // Every path matches; HandleRequest does the routing.
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Delete(".*", handler);
  return server;
}

// Binds first and only then starts the accept loop on a new thread, so a taken port is reported
// before Listen returns.
bool Emulator::Impl::Listen(Front& front, bool anyPort, std::string* error) {
  front.http = MakeServer(front);
  if (anyPort) {
    // The system picks the port, and front.port records it.
    front.port = front.http->bind_to_any_port(kHost);
    if (front.port <= 0) {
      *error = "server " + front.config.name + ": no free port";
      return false;
    }
  } else if (!front.http->bind_to_port(kHost, front.port)) {
    *error = "server " + front.config.name + ": port " + std::to_string(front.port) + " is taken";
    return false;
  }
  httplib::Server* http = front.http.get();
  front.thread = std::thread([http] { http->listen_after_bind(); });
  // Waits up to about a second for the loop to start, so requests sent right after Start are
  // accepted. It returns true even if the loop has not started by then.
  for (int i = 0; i < 1000 && !http->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// Does nothing for a front without a server. Handlers waiting in Pause are woken before stop() so
// they return promptly. Joining waits for the accept loop's thread.
void Emulator::Impl::Halt(Front& front) {
  if (front.http) {
    {
      std::lock_guard<std::mutex> lock(wakeMutex_);
      front.stopping = true;
    }
    wake_.notify_all();
    front.http->stop();
    if (front.thread.joinable()) front.thread.join();
    front.http.reset();
    // Reset so the same Front can listen again when SetDown brings it back up.
    front.stopping = false;
  }
}

// Prepares the service and opens the optional log file for appending. It then makes one Front per
// scenario server plus one per extra port, and finally starts the control server.
bool Emulator::Impl::Start(const std::vector<int>& ports, const std::string& logFile,
                           std::string* error) {
  std::lock_guard<std::mutex> lifecycle(lifecycle_);
  if (!service_.Prepare(error)) return false;
  if (!logFile.empty()) {
    logFile_ = std::fopen(logFile.c_str(), "a");
    if (!logFile_) {
      *error = "cannot open the log file " + logFile;
      return false;
    }
  }
  std::vector<ServerSpec> configs = service_.scenario().servers;
  // For example, two scenario servers and four ports add server3 and server4.
  for (size_t i = configs.size(); i < ports.size(); ++i)
    configs.push_back(ServerSpec{"server" + std::to_string(i + 1)});
  for (size_t i = 0; i < configs.size(); ++i) {
    auto front = std::make_unique<Front>();
    front->config = configs[i];
    // A nonzero entry in ports overrides the scenario's port. 0 keeps the scenario's port, and a
    // resulting 0 lets the system choose.
    front->port = i < ports.size() && ports[i] != 0 ? ports[i] : configs[i].port;
    front->down = configs[i].down;
    Front& f = *front;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Added before binding, so a Front that fails still sits in fronts_ for Stop to halt.
      fronts_.push_back(std::move(front));
    }
    if (f.down) {
      // A server configured as down only holds its port.
      f.port = ReservePort(f.port, &f.reserveFd);
      if (f.port < 0) {
        *error = "server " + f.config.name + ": cannot reserve its port";
        return false;
      }
    } else if (!Listen(f, f.port == 0, error)) {
      return false;
    }
  }
  // The service gets every name and base only now, when all ports, including ones the system
  // chose, are known.
  std::vector<std::pair<std::string, std::string>> list;
  for (const ServerInfo& s : Servers()) list.emplace_back(s.name, s.base);
  service_.SetServerList(std::move(list));
  // The control server comes last and uses the same rule: port 0 means any free port.
  return Listen(control_, control_.port == 0, error);
}

// Reserved ports are released as well as running servers halted.
void Emulator::Impl::Stop() {
  std::lock_guard<std::mutex> lifecycle(lifecycle_);
  Halt(control_);
  for (auto& front : fronts_) {
    Halt(*front);
    if (front->reserveFd >= 0) {
      close(front->reserveFd);
      front->reserveFd = -1;
    }
  }
}

std::vector<Emulator::ServerInfo> Emulator::Impl::Servers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ServerInfo> out;
  for (const auto& f : fronts_)
    out.push_back({f->config.name, f->port,
                   "http://" + std::string(kHost) + ":" + std::to_string(f->port), f->down});
  return out;
}

// Callers hold mutex_. The first Front with the name is returned, or null.
Emulator::Impl::Front* Emulator::Impl::FindFront(const std::string& name) const {
  for (const auto& f : fronts_)
    if (f->config.name == name) return f.get();
  return nullptr;
}

// A fault with no mode and no delay removes the endpoint's entry instead of storing one that does
// nothing.
bool Emulator::Impl::SetFault(const std::string& server, const std::string& endpoint, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  Front* f = FindFront(server);
  if (!f) return false;
  if (fault.mode == FaultMode::kNone && fault.delayMs == 0) {
    f->config.faults.erase(endpoint);
  } else {
    f->config.faults[endpoint] = fault;
  }
  return true;
}

void Emulator::Impl::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& f : fronts_) f->config.faults.clear();
}

// lifecycle_ keeps this from running alongside Start or Stop. mutex_ is released before Halt,
// which waits for handlers that take mutex_ themselves.
bool Emulator::Impl::SetDown(const std::string& server, bool down) {
  std::lock_guard<std::mutex> lifecycle(lifecycle_);
  Front* f;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    f = FindFront(server);
    if (!f) return false;
    if (f->down == down) return true;
  }
  std::string error;
  if (down) {
    Halt(*f);
    // The same port is held, so clients are refused on the address they already know.
    if (ReservePort(f->port, &f->reserveFd) < 0) return false;
  } else {
    // The reservation is released first so the server can bind that same port.
    close(f->reserveFd);
    f->reserveFd = -1;
    if (!Listen(*f, false, &error)) return false;
  }
  // down changes only after the switch has worked. On failure the flag keeps its old value.
  std::lock_guard<std::mutex> lock(mutex_);
  f->down = down;
  return true;
}

// The endpoint's own fault wins, then a fault stored under "*", then no fault. The result is a
// copy taken under the lock.
Fault Emulator::Impl::FaultFor(const Front& front, const std::string& endpoint) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = front.config.faults.find(endpoint);
  if (it == front.config.faults.end()) it = front.config.faults.find("*");
  return it == front.config.faults.end() ? Fault{} : it->second;
}

// Each request takes one answer. The queue is erased when it empties, so later requests fall back
// to the service.
std::optional<ScriptedAnswer> Emulator::Impl::NextScripted(const std::string& endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sequences_.find(endpoint);
  if (it == sequences_.end()) return std::nullopt;
  ScriptedAnswer next = it->second.front();
  it->second.pop_front();
  if (it->second.empty()) sequences_.erase(it);
  return next;
}

void Emulator::Impl::ServeMedia(Front& front, const std::string& name, const httplib::Request& req,
                                httplib::Response& res) {
  std::shared_ptr<const std::string> file;
  // Without a media folder or with an invalid name, file stays null and the answer is 404.
  if (IsMediaName(name) && !mediaFolder_.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto cached = media_.find(name);
    if (cached != media_.end()) {
      file = cached->second;
    } else {
      // A file missing on disk is not cached, so it can still appear later.
      std::ifstream in(mediaFolder_ + "/" + name, std::ios::binary);
      if (in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        file = media_[name] = std::make_shared<const std::string>(bytes.str());
      }
    }
  }
  const std::string range = req.get_header_value("Range");
  json entry = {{"server", front.config.name},
                {"port", front.port},
                {"method", req.method},
                {"path", "/" + std::string(kMediaPrefix) + name},
                {"query", RawQuery(req.target)},
                {"params", json::object()},
                {"paramList", json::array()},
                {"body", ""},
                {"fault", "none"},
                {"range", range}};
  if (!file) {
    res.status = 404;
    res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
  } else if (RangeStart(range) >= static_cast<long long>(file->size())) {
    // Nothing of the file lies in the range asked for.
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(file->size()));
  } else {
    // The HTTP layer answers a valid Range itself: 206 with Content-Range.
    res.set_header("Accept-Ranges", "bytes");
    res.set_content(*file, "video/mp4");
  }
  // The logged status is derived here, because the 206 for a valid range is set later by the HTTP
  // layer.
  entry["status"] = !file ? 404 : res.status == 416 ? 416 : range.empty() ? 200 : 206;
  AddLog(std::move(entry));
}

void Emulator::Impl::HandleRequest(Front& front, const httplib::Request& req,
                                   httplib::Response& res) {
  // The target holds the raw path and query; path is used only when there is no target.
  const std::string endpoint = EndpointOf(req.target.empty() ? req.path : req.target);
  if (endpoint.rfind(kControlPrefix, 0) == 0) {
    // Control paths are answered on every server, not only on the control port. sizeof counts the
    // closing zero, hence the - 1.
    HandleControl(front, endpoint.substr(sizeof kControlPrefix - 1), req, res);
    return;
  }
  if (front.control) {
    res.status = 404;
    res.set_content("{\"error\": \"the control port serves control paths only\"}\n",
                    "application/json");
    return;
  }
  // Media is served only for GET and HEAD; other methods on these paths reach the service.
  if (endpoint.rfind(kMediaPrefix, 0) == 0 && (req.method == "GET" || req.method == "HEAD")) {
    ServeMedia(front, endpoint.substr(sizeof kMediaPrefix - 1), req, res);
    return;
  }
  ServiceRequest request;
  request.method = req.method;
  request.endpoint = endpoint;
  request.params = ParseQuery(req.target);
  request.body = req.body;
  request.host = req.get_header_value("Host");
  // Without a Host header, the server's own address is used.
  if (request.host.empty()) request.host = std::string(kHost) + ":" + std::to_string(front.port);

  Fault fault = FaultFor(front, endpoint);
  const std::optional<ScriptedAnswer> scripted = NextScripted(endpoint);
  // A scripted answer's own fault replaces the configured one. A scripted status alone leaves the
  // fault as it is.
  if (scripted && (scripted->fault.mode != FaultMode::kNone || scripted->fault.delayMs > 0))
    fault = scripted->fault;
  if (scripted && scripted->hasStatus) request.scriptedStatus = scripted->status;

  json entry = {{"server", front.config.name},
                {"port", front.port},
                {"method", req.method},
                {"path", "/" + endpoint},
                {"query", RawQuery(req.target)},
                {"paramList", ParamList(RawQuery(req.target))},
                {"body", req.body},
                {"fault", FaultModeName(fault.mode)}};
  json params = json::object();
  for (const auto& [k, v] : request.params) params[k] = v;
  entry["params"] = params;
  if (scripted) entry["scripted"] = true;

  // The client gets no byte: the connection is closed under the HTTP layer,
  // whose answer then goes nowhere.
  auto answerNothing = [&] {
    entry["status"] = 0;
    AddLog(std::move(entry));
    CloseConnection(req.remote_addr, req.remote_port, front.port);
  };
  // A delay that ends because the server is stopping gives no answer.
  if (fault.delayMs > 0 && !Pause(front, fault.delayMs)) return answerNothing();
  if (fault.mode == FaultMode::kHang) {
    // Logged at once, so a test sees the request while it hangs.
    json hanging = entry;
    hanging["status"] = 0;
    AddLog(std::move(hanging));
    // The hang ends after kHangLimitMs or when the server stops. Either way the connection is
    // closed without an answer.
    Pause(front, kHangLimitMs);
    CloseConnection(req.remote_addr, req.remote_port, front.port);
    return;
  }

  std::optional<ServiceAnswer> answer = service_.Handle(request);
  // For this endpoint the decoded records, or the decode error, go into the log entry.
  if (answer && endpoint == "collected") {
    if (answer->decodeError.empty()) {
      entry["records"] = answer->records;
    } else {
      entry["decodeError"] = answer->decodeError;
    }
  }

  if (!answer) {
    answer = ServiceAnswer{404, "text/html", "<html><body><h1>404 Not Found</h1></body></html>"};
  }
  // Applied to whatever body is to be sent, so even the 404 page gets a status element.
  if (scripted && scripted->hasStatus) ReplaceStatus(answer->body, scripted->status);
  switch (fault.mode) {
    case FaultMode::kError:
      // Error and malformed answers drop any throttle, so their fixed bodies go out at once.
      answer->status = 500;
      answer->contentType = "text/html";
      answer->body = kErrorPage;
      answer->throttleBytesPerSec = 0;
      break;
    case FaultMode::kMalformed:
      answer->status = 200;
      answer->body = kMalformedDocument;
      answer->throttleBytesPerSec = 0;
      break;
    // Keeps half the body, rounded down, with the original status and type. For example, 101 bytes
    // keep 50.
    case FaultMode::kTruncated: answer->body.resize(answer->body.size() / 2); break;
    case FaultMode::kStatus:
      answer->status = fault.httpStatus;
      // Any other status body keeps the service's answer with the new status.
      if (fault.statusBody == StatusBody::kEmpty) {
        answer->body.clear();
      } else if (fault.statusBody == StatusBody::kErrorPage) {
        answer->contentType = "text/html";
        answer->body = kErrorPage;
      }
      break;
    case FaultMode::kTrickle: answer->throttleBytesPerSec = fault.bytesPerSec; break;
    case FaultMode::kNothing: return answerNothing();
    case FaultMode::kHang:
    case FaultMode::kNone: break;
  }
  entry["status"] = answer->status;
  AddLog(std::move(entry));

  res.status = answer->status;
  if (answer->throttleBytesPerSec > 0 && !answer->body.empty()) {
    auto body = std::make_shared<std::string>(std::move(answer->body));
    // Bytes per 100 ms step, at least 1. For example, 50 bytes a second gives 5 per step, and 5 a
    // second gives 1.
    size_t step = std::max<size_t>(
        1, static_cast<size_t>(answer->throttleBytesPerSec) * kThrottleStepMs / 1000);
    Front* f = &front;
    res.set_content_provider(
        body->size(), answer->contentType,
        [this, f, body, step](size_t offset, size_t length, httplib::DataSink& sink) {
          size_t n = std::min(step, length);
          if (!sink.write(body->data() + offset, n)) return false;
          // A stopping server drops the rest of the body.
          return Pause(*f, kThrottleStepMs);
        });
  } else if (answer->body.empty()) {
    // No body at all (an empty answer is still one with Content-Length 0).
    res.set_content(std::string(), answer->contentType);
  } else {
    // Sent whole, with its Content-Length.
    res.set_content(answer->body, answer->contentType);
  }
}

void Emulator::Impl::HandleControl(const Front& front, const std::string& what,
                                   const httplib::Request& req, httplib::Response& res) {
  auto reply = [&res](int status, const json& j) {
    res.status = status;
    res.set_content(Dump(j) + "\n", "application/json");
  };
  if (what == "log" && req.method == "GET") {
    size_t since = 0;
    auto params = ParseQuery(req.target);
    // since skips log entries by index; a non-number parses as 0 and returns the whole log.
    if (params.count("since")) since = std::strtoull(params["since"].c_str(), nullptr, 10);
    std::string lines;
    for (const std::string& line : Log(since)) lines += line + "\n";
    res.set_content(lines, "application/x-ndjson");
  } else if ((what == "log" && req.method == "DELETE") ||
             (what == "clear-log" && req.method == "POST")) {
    ClearLog();
    reply(200, {{"ok", true}});
  } else if (what == "servers" && req.method == "GET") {
    json list = json::array();
    for (const ServerInfo& s : Servers())
      list.push_back({{"name", s.name}, {"port", s.port}, {"base", s.base}, {"down", s.down}});
    reply(200, list);
  } else if ((what == "fault" && req.method == "DELETE") ||
             (what == "clear-faults" && req.method == "POST")) {
    ClearFaults();
    reply(200, {{"ok", true}});
  } else if (what == "fault" && req.method == "POST") {
    // With exceptions off, bad JSON gives a discarded value, which fails the is_object check.
    json j = json::parse(req.body, nullptr, false);
    if (!j.is_object() || !j.contains("server") || !j["server"].is_string()) {
      reply(400, {{"error", "expected {\"server\": ..., ...}"}});
      return;
    }
    const std::string server = j["server"];
    bool ok;
    if (j.contains("down") && !front.control && server == front.config.name) {
      // Stopping a server waits for its handlers, this one among them.
      reply(409, {{"error", "take a server down or up through another server"}});
      return;
    } else if (j.contains("down")) {
      // A non-boolean down is a bad request, like an unknown server.
      ok = j["down"].is_boolean() && SetDown(server, j["down"].get<bool>());
    } else {
      Fault fault;
      std::string why;
      // Without an endpoint, the fault is stored under "*" and so applies to every endpoint of
      // that server.
      const json& e = j.contains("endpoint") ? j["endpoint"] : json("*");
      ok = e.is_string() && ParseFaultJson(req.body, &fault, &why) &&
           SetFault(server, e.get<std::string>(), fault);
    }
    if (ok) {
      reply(200, {{"ok", true}});
    } else {
      reply(400, {{"error", "unknown server or bad fault"}});
    }
  } else if (what == "sequence" && req.method == "POST") {
    const json j = json::parse(req.body, nullptr, false);
    std::vector<ScriptedAnswer> answers;
    std::string why = "expected {\"endpoint\": ..., \"answers\": [...]}";
    if (!j.is_object() || !j.contains("endpoint") || !j["endpoint"].is_string() ||
        !j.contains("answers") || !ParseSequenceJson(j["answers"].dump(), &answers, &why)) {
      reply(400, {{"error", why}});
      return;
    }
    SetSequence(j["endpoint"].get<std::string>(), std::move(answers));
    reply(200, {{"ok", true}});
  } else if (what == "shutdown" && req.method == "POST") {
    std::function<void()> onShutdown;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      onShutdown = onShutdown_;
    }
    if (!onShutdown) {
      reply(404, {{"error", "this emulator cannot be shut down over HTTP"}});
      return;
    }
    // The reply is set first; it is sent only after the shutdown handler has returned.
    reply(200, {{"ok", true}});
    onShutdown();
  } else {
    reply(404, {{"error", "unknown control path"}});
  }
}

// seq is the entry's index in log_. ClearLog empties the list, so seq starts again at 0 after a
// clear, and since counts from there.
void Emulator::Impl::AddLog(json entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entry["seq"] = log_.size();
  log_.push_back(Dump(entry));
  if (logFile_) {
    std::fputs(log_.back().c_str(), logFile_);
    std::fputc('\n', logFile_);
    // Flushed per line so readers of the file see each entry at once.
    std::fflush(logFile_);
  }
}

std::vector<std::string> Emulator::Impl::Log(size_t since) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (since >= log_.size()) return {};
  return std::vector<std::string>(log_.begin() + static_cast<std::ptrdiff_t>(since), log_.end());
}

void Emulator::Impl::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

// Builds the three enciphered settings a client needs to reach these servers. These are up to
// three server bases joined, the first base as the statistics server, and three player bases each
// ending in '/'. Player bases past the last server stay empty.
std::vector<std::pair<std::string, std::string>> Emulator::Impl::ClientSettings() const {
  std::vector<ServerInfo> servers = Servers();
  // Three player bases always, empty past the servers.
  std::vector<Text> serverUrls, playerBases(3);
  for (size_t i = 0; i < servers.size() && i < 3; ++i) {
    serverUrls.push_back(Utf8ToText(servers[i].base));
    playerBases[i] = Utf8ToText(servers[i].base + "/");
  }
  // Uses the shared cipher instance, the one the client's settings reading works with.
  auto encipher = [](const Text& v) { return TextToUtf8(SettingsCipher::Instance().Encipher(v)); };
  return {{TextToUtf8(kServerUrlKey), encipher(JoinSettingsValue(serverUrls))},
          {TextToUtf8(kStatisticsServerKey), encipher(serverUrls.empty() ? Text() : serverUrls[0])},
          {TextToUtf8(kPlayerAuthKey), encipher(JoinSettingsValue(playerBases))}};
}

// Each public method forwards its call to Impl unchanged.
Emulator::Emulator(Scenario scenario) : impl_(std::make_unique<Impl>(std::move(scenario))) {}
Emulator::~Emulator() = default;
bool Emulator::Start(const std::vector<int>& ports, const std::string& logFile,
                     std::string* error) {
  return impl_->Start(ports, logFile, error);
}
void Emulator::Stop() { impl_->Stop(); }
std::vector<Emulator::ServerInfo> Emulator::Servers() const { return impl_->Servers(); }
bool Emulator::SetFault(const std::string& server, const std::string& endpoint, Fault fault) {
  return impl_->SetFault(server, endpoint, fault);
}
void Emulator::ClearFaults() { impl_->ClearFaults(); }
bool Emulator::SetDown(const std::string& server, bool down) {
  return impl_->SetDown(server, down);
}
void Emulator::SetSequence(const std::string& endpoint, std::vector<ScriptedAnswer> answers) {
  impl_->SetSequence(endpoint, std::move(answers));
}
void Emulator::UseControlPort(int port) { impl_->UseControlPort(port); }
void Emulator::UseMediaFolder(const std::string& folder) { impl_->UseMediaFolder(folder); }
std::string Emulator::ControlBase() const { return impl_->ControlBase(); }
void Emulator::OnShutdownRequest(std::function<void()> handler) {
  impl_->OnShutdownRequest(std::move(handler));
}
std::vector<std::string> Emulator::Log(size_t since) const { return impl_->Log(since); }
void Emulator::ClearLog() { impl_->ClearLog(); }
std::vector<std::pair<std::string, std::string>> Emulator::ClientSettings() const {
  return impl_->ClientSettings();
}

}  // namespace kavrel::emulator
