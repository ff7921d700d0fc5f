// Runs the service emulator (kavrel-service) as a separate process for a
// test, natively and under Wine, and drives it over its control paths.
//
// The emulator is a native Linux program. Under Wine a Windows test starts it
// like any program: Wine runs a Linux executable directly. Files the two
// share (the scenario, the ready file) live in a scratch folder of the test's
// own, which the emulator is given by its Linux path.
//
// The program is found through the environment variable
// KAVREL_SERVICE_EMULATOR (a Linux path), else the path fixed when the test
// was built. It is started with --exit-with-parent and a time limit, so a
// test that crashes leaves nothing running for long.
//
// One object belongs to one test thread. Destroying it stops the emulator.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/platform/text.h"

namespace kavrel {
class ChildProcess;
class ScopedTempFolder;
}  // namespace kavrel

namespace kavrel::emulator {

class EmulatorProcess {
 public:
  struct Server {
    std::string name;
    int port = 0;
    std::string base;  // "http://127.0.0.1:PORT"
  };

  EmulatorProcess();
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  // Starts the emulator with `scenarioJson` (the scenario file's text; a
  // server port of 0 takes any free port) and waits until every server
  // listens. False with `error` set when the program cannot be found or
  // started, rejects the scenario, or is not ready within 15 seconds.
  bool Start(const std::string& scenarioJson, std::string* error);

  // Asks the emulator to shut down and waits for it; also done by the
  // destructor. Harmless when not started.
  void Stop();

  const std::vector<Server>& Servers() const { return servers_; }
  // The base address of server `index` as the client's code takes it.
  Text Base(std::size_t index) const;

  // The config.ini values that point a client at this emulator (key, value),
  // enciphered as the emulator printed them.
  const std::vector<std::pair<std::string, std::string>>& ClientSettings() const {
    return settings_;
  }

  // The control paths (see emulator.h). False when the emulator refused or
  // could not be reached.
  bool SetFault(const std::string& server, const std::string& endpoint, const std::string& mode,
                int delayMs = 0);
  // Any fault of emulator.h as a JSON object, e.g. {"mode": "status",
  // "httpStatus": 503, "body": "empty"} or {"mode": "hang"}.
  bool SetFaultJson(const std::string& server, const std::string& endpoint,
                    const std::string& faultJson);
  // The answers of the next requests of `endpoint` (a JSON array such as
  // "[-5, 1]"; "[]" removes them).
  bool SetSequence(const std::string& endpoint, const std::string& answersJson);
  // "http://127.0.0.1:PORT" of the control port; control requests go there
  // first, so they work while every server is down.
  const std::string& ControlBase() const { return controlBase_; }
  bool ClearFaults();
  // Sent through the control port (or another server).
  bool SetDown(const std::string& server, bool down);
  bool ClearLog();

  // The request log from entry `since` on, one JSON object as text each.
  std::vector<std::string> Log(std::size_t since = 0);

 private:
  // Sends a control request to the first server that answers, other than
  // `avoid`.
  bool Control(const std::string& path, const std::string& body, const std::string& avoid = "");

  std::unique_ptr<ChildProcess> process_;
  std::unique_ptr<ScopedTempFolder> scratch_;  // the scenario and the ready file
  std::vector<Server> servers_;
  std::vector<std::pair<std::string, std::string>> settings_;
  std::string controlBase_;
  int controlPort_ = 0;
};

// The emulator program's Linux path (see above); empty when neither is set.
std::string EmulatorProgramPath();

}  // namespace kavrel::emulator
