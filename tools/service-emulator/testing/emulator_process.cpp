/*
 * Runs the service emulator as a child process for tests and talks to it over HTTP. Start writes
 * the scenario into a new temporary folder, launches the program with that file and a ready-file
 * path, and polls until the ready file describes the servers, the control address and the
 * settings. Control, the fault and sequence setters and Log reach __emulator/ paths, trying the
 * control port first and the servers after it. Stop asks for a shutdown, waits for the end and
 * drops all of this state, and both Start and the destructor call it, so one object can be started
 * again.
 */
#include "tools/service-emulator/testing/emulator_process.h"

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/platform/files.h"
#include "common/platform/http_session.h"
#include "common/platform/testing/child_process.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel::emulator {
namespace {

using nlohmann::json;

// The ready file gets 15 s, polled every 50 ms, which is at most 300 polls.
constexpr auto kReadyWait = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// Long enough for the slowest test; a crashed test's emulator ends by then.
constexpr char kMaxSeconds[] = "900";

// Under Wine the emulator runs as a Linux process that this process cannot
// wait for or end: it ends through its shutdown path, and by itself when
// this process does (--exit-with-parent). Give the shutdown time to close
// the servers before the next test starts others.
void WaitForTheEnd(ChildProcess& process) {
  if (!process.Trackable()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return;
  }
  // After the shutdown request the process gets 5 s to exit by itself before it is killed.
  if (!process.Wait(std::chrono::seconds(5))) process.Kill();
}

}  // namespace

std::string EmulatorProgramPath() {
  const char* fromEnvironment = std::getenv("KAVREL_SERVICE_EMULATOR");
  // A set, nonempty environment variable wins over the build-time path. With neither, the empty
  // path makes Start fail with a hint.
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
#ifdef KAVREL_EMULATOR_PROGRAM
  return KAVREL_EMULATOR_PROGRAM;
#else
  return {};
#endif
}

EmulatorProcess::EmulatorProcess() = default;

EmulatorProcess::~EmulatorProcess() { Stop(); }

bool EmulatorProcess::Start(const std::string& scenarioJson, std::string* error) {
  // Stopping first keeps a second Start from leaving an earlier emulator or its folder behind.
  Stop();
  const std::string program = EmulatorProgramPath();
  if (program.empty() || !FileExists(HostPath(program))) {
    *error = "the service emulator program was not found (" + program +
             "); build it natively or set KAVREL_SERVICE_EMULATOR";
    return false;
  }
  // The emulator reads and writes these files by their Linux paths.
  scratch_ = std::make_unique<ScopedTempFolder>("kavrel_emulator");
  const Text readyFile = scratch_->File("ready.json");
  const std::string scenarioPath = BuildMachinePath(scratch_->File("scenario.json"));
  const std::string readyPath = BuildMachinePath(readyFile);
  // An empty converted path means the emulator could not name the file, and that is reported as a
  // write failure.
  if (scenarioPath.empty() || readyPath.empty() ||
      !WriteFileBytes(scratch_->File("scenario.json"), scenarioJson)) {
    *error = "cannot write the scenario below " + scratch_->Utf8Path();
    return false;
  }
  ChildStart start;
  start.program = HostPath(program);
  // --max-seconds bounds the emulator's life if no shutdown arrives, and --exit-with-parent ends
  // it together with this process.
  for (const std::string& argument :
       {std::string("--scenario"), scenarioPath, std::string("--ready-file"), readyPath,
        std::string("--max-seconds"), std::string(kMaxSeconds), std::string("--exit-with-parent")})
    start.arguments.push_back(Utf8ToText(argument));
  // The server lines it prints are of no use in a test's output.
  start.output = ChildOutput::kDiscard;
  process_ = std::make_unique<ChildProcess>();
  if (!process_->Start(start)) {
    *error = process_->Error();
    process_.reset();
    return false;
  }

  std::string ready;
  const auto deadline = std::chrono::steady_clock::now() + kReadyWait;
  // The loop ends as soon as the file reads. If the emulator ends or the deadline passes first,
  // Stop cleans up before the error returns.
  while (!ReadFileBytes(readyFile, ready)) {
    const bool ended = !process_->Running();
    if (ended || std::chrono::steady_clock::now() >= deadline) {
      *error = ended ? "the emulator ended before it was ready (see its stderr)"
                     : "the emulator was not ready in time";
      Stop();
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // Read without operator[] on missing keys, which a const document does
  // not allow.
  const json state = json::parse(ready, nullptr, false);
  const json none;
  auto member = [&state, &none](const char* key) -> const json& {
    return state.is_object() && state.contains(key) ? state.at(key) : none;
  };
  if (member("error").is_string()) {
    *error = "the emulator did not start: " + member("error").get<std::string>();
    Stop();
    return false;
  }
  if (!member("servers").is_array() || member("servers").empty()) {
    *error = "the emulator's ready file is not what was expected: " + ready;
    Stop();
    return false;
  }
  // A missing name or base becomes empty, and a missing port becomes 0.
  for (const json& s : member("servers"))
    servers_.push_back({s.value("name", ""), s.value("port", 0), s.value("base", "")});
  if (member("control").is_string()) {
    controlBase_ = member("control").get<std::string>();
    const std::size_t colon = controlBase_.rfind(':');
    controlPort_ = colon == std::string::npos ? 0 : std::atoi(controlBase_.c_str() + colon + 1);
  }
  // Only string values are kept. A missing config reads as null, which has no items to iterate.
  for (const auto& item : member("config").items())
    if (item.value().is_string())
      settings_.emplace_back(item.key(), item.value().get<std::string>());
  return true;
}

void EmulatorProcess::Stop() {
  if (process_) {
    // A shutdown is requested only if Start got as far as reading the servers, because Control
    // refuses without them.
    if (!servers_.empty()) Control("shutdown", "{}");
    WaitForTheEnd(*process_);
    process_.reset();
  }
  scratch_.reset();
  servers_.clear();
  settings_.clear();
  controlBase_.clear();
  controlPort_ = 0;
}

Text EmulatorProcess::Base(std::size_t index) const {
  return index < servers_.size() ? Utf8ToText(servers_[index].base) : Text();
}

// A control port that answers decides the result by itself. Otherwise each server except avoid is
// tried in turn, and the first to answer decides: 200 succeeds, and any other status fails without
// trying the rest.
bool EmulatorProcess::Control(const std::string& path, const std::string& body,
                              const std::string& avoid) {
  if (servers_.empty()) return false;
  HttpSessionOptions options;
  options.connectTimeoutMs = 2000;
  options.connectRetries = 1;
  options.receiveTimeoutMs = 10000;
  auto session = RealHttpPlatform().Open(options);
  // The control port answers while every server is down.
  if (controlPort_ > 0) {
    HttpResult result = session->PostForm(u"127.0.0.1", static_cast<std::uint16_t>(controlPort_),
                                          Utf8ToText("__emulator/" + path), body);
    if (result.ok) return result.statusCode == 200;
  }
  // Any server answers the control paths; one that was taken down does not,
  // so try them in turn.
  for (const Server& server : servers_) {
    if (server.name == avoid) continue;
    HttpResult result = session->PostForm(u"127.0.0.1", static_cast<std::uint16_t>(server.port),
                                          Utf8ToText("__emulator/" + path), body);
    if (!result.ok) continue;
    return result.statusCode == 200;
  }
  return false;
}

bool EmulatorProcess::SetFault(const std::string& server, const std::string& endpoint,
                               const std::string& mode, int delayMs) {
  json body = {{"server", server}, {"endpoint", endpoint}, {"mode", mode}, {"delayMs", delayMs}};
  return Control("fault", body.dump());
}

bool EmulatorProcess::SetFaultJson(const std::string& server, const std::string& endpoint,
                                   const std::string& faultJson) {
  // Any JSON object is accepted. Its server and endpoint fields are overwritten by the arguments.
  json body = json::parse(faultJson, nullptr, false);
  if (!body.is_object()) return false;
  body["server"] = server;
  body["endpoint"] = endpoint;
  return Control("fault", body.dump());
}

bool EmulatorProcess::SetSequence(const std::string& endpoint, const std::string& answersJson) {
  const json answers = json::parse(answersJson, nullptr, false);
  // Text that is not a JSON array is refused before anything is sent.
  if (!answers.is_array()) return false;
  return Control("sequence", json({{"endpoint", endpoint}, {"answers", answers}}).dump());
}

bool EmulatorProcess::ClearFaults() { return Control("clear-faults", "{}"); }

bool EmulatorProcess::SetDown(const std::string& server, bool down) {
  // Naming the server as avoid keeps the fallback from sending the request to the server being
  // switched.
  return Control("fault", json({{"server", server}, {"down", down}}).dump(), server);
}

bool EmulatorProcess::ClearLog() { return Control("clear-log", "{}"); }

// The control base is asked first, then each server base, until the first 200. The body is split
// on newlines and empty lines are dropped. If no base answers, the list is empty, exactly as when
// there are no new lines.
std::vector<std::string> EmulatorProcess::Log(std::size_t since) {
  std::vector<std::string> lines;
  HttpSessionOptions options;
  options.connectTimeoutMs = 2000;
  options.connectRetries = 1;
  auto session = RealHttpPlatform().Open(options);
  std::vector<std::string> bases;
  if (!controlBase_.empty()) bases.push_back(controlBase_);
  for (const Server& server : servers_) bases.push_back(server.base);
  for (const std::string& base : bases) {
    HttpResult result =
        session->Get(Utf8ToText(base + "/__emulator/log?since=" + std::to_string(since)));
    if (!result.ok || result.statusCode != 200) continue;
    std::size_t start = 0;
    while (start < result.body.size()) {
      std::size_t end = result.body.find('\n', start);
      if (end == std::string::npos) end = result.body.size();
      if (end > start) lines.push_back(result.body.substr(start, end - start));
      start = end + 1;
    }
    break;
  }
  return lines;
}

}  // namespace kavrel::emulator
