// The service emulator: several HTTP servers on loopback in front of one
// pretend Service, with fault injection and a request log.
//
// Every server serves every endpoint (service, statistics and update
// server). Faults are set per server and per endpoint; a server can also be
// taken down, so that connections to its port are refused (the port stays
// reserved and the server can be brought back on it).
//
// Besides the service, every server serves the files of a media folder at
// "/media/NAME" (video clips for the player), with byte ranges: a valid
// Range gets 206 with Content-Range, one starting past the end 416.
//
// A control port apart from the service servers (ControlBase) answers the
// control paths only, so servers can be taken down and brought back while
// every one of them is down.
//
// Reserved paths below "/__emulator/" (answered by every server and by the
// control port, never logged, never faulted; a body is needed only where
// one is shown):
//   GET    /__emulator/log?since=N  the request log as JSON lines, from entry N
//   DELETE /__emulator/log          empties the log
//   GET    /__emulator/servers      the servers as a JSON array
//   POST   /__emulator/fault        {"server": S, "endpoint": E, "mode": M, "delayMs": D,
//                                    "httpStatus": H, "body": B, "bytesPerSec": R}
//                                   (modes and keys: scenario.h) or
//                                   {"server": S, "down": true|false} (sent to
//                                   the control port or another server than S:
//                                   409 else)
//   POST   /__emulator/sequence     {"endpoint": E, "answers": [1, 0, {"mode": "error"}]}
//                                   replaces E's answer sequence ([] removes it)
//   DELETE /__emulator/fault        removes every endpoint fault
//   POST   /__emulator/clear-log    the same as DELETE /__emulator/log, and
//   POST   /__emulator/clear-faults DELETE /__emulator/fault, for clients
//                                   that cannot send DELETE
//   POST   /__emulator/shutdown     calls the OnShutdownRequest handler (404
//                                   when there is none)
//
// A log entry is one JSON object: "seq", "server", "port", "method", "path",
// "query" (the raw query as received), "paramList" (its [name, value] pairs
// in order, repeats kept, escapes decoded), "params" (the same as an object,
// the last of a repeated name winning), "body", "status"
// (the HTTP status; 0 when nothing was answered), "fault", "scripted" (true
// when a sequence entry answered), "range" (media only), and for posts to
// "collected" "records" (the decoded records) or "decodeError".
//
// All operations are thread-safe. Destroying the emulator stops its servers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/service-emulator/scenario.h"

namespace kavrel::emulator {

class Emulator {
 public:
  struct ServerInfo {
    std::string name;
    int port = 0;
    std::string base;  // "http://127.0.0.1:PORT"
    bool down = false;
  };

  explicit Emulator(Scenario scenario);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Builds the packages and starts every server of the scenario; a nonzero
  // entry of `ports` replaces the port of the server at its position, and
  // ports beyond the scenario's servers add servers. `logFile`, when not
  // empty, receives every log entry as a line. False with `error` set when a
  // package cannot be built, the log cannot be opened or a port is taken.
  bool Start(const std::vector<int>& ports, const std::string& logFile, std::string* error);
  void Stop();

  std::vector<ServerInfo> Servers() const;

  // Before Start: the control port (0, the default, takes any free one) and
  // the folder whose files are served at /media/.
  void UseControlPort(int port);
  void UseMediaFolder(const std::string& folder);
  // "http://127.0.0.1:PORT" of the control port once started.
  std::string ControlBase() const;

  // False when there is no server of that name.
  bool SetFault(const std::string& server, const std::string& endpoint, Fault fault);
  // Replaces the answer sequence of `endpoint` (empty: removes it).
  void SetSequence(const std::string& endpoint, std::vector<ScriptedAnswer> answers);
  void ClearFaults();
  bool SetDown(const std::string& server, bool down);

  // The log entries from position `since` on, each a JSON object as text.
  std::vector<std::string> Log(size_t since = 0) const;
  void ClearLog();

  // The config.ini values that point a client at this emulator, enciphered
  // with the settings cipher: ServerUrl (every server), BIServer (the first
  // one) and UerSetMeal (each server's base with a slash).
  std::vector<std::pair<std::string, std::string>> ClientSettings() const;

  // Called (on a server thread, after the answer is made) when a client asks
  // the emulator to shut down. It must not stop the emulator itself: the
  // program's main loop does that.
  void OnShutdownRequest(std::function<void()> handler);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kavrel::emulator
