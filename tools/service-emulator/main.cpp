// kavrel-service: the service emulator as a program.
//
//   kavrel-service --scenario FILE [--port N]... [--control-port N] [--media DIR]
//                  [--log FILE] [--write-config FILE] [--ready-file FILE]
//                  [--max-seconds N] [--exit-with-parent]
//
// --media names the folder served at /media/ (by default the clips this
// build made); --control-port the port of the control paths (by default any
// free one; it is printed as "control BASE").
//
// Prints the address of every server it serves and the enciphered settings
// that point a client at them, then serves until SIGINT or SIGTERM, a POST to
// /__emulator/shutdown, the end of --max-seconds, or (with
// --exit-with-parent) the end of the process that started it.
//
// --ready-file receives, once every server listens, one JSON object:
// {"servers":[{"name","port","base","down"}...],"control":BASE,"config":{KEY:VALUE...}},
// or {"error": TEXT} when the scenario or a server could not be started.
// It is written under another name and renamed, so a reader that sees the
// file sees all of it. Test harnesses start the program with it.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/foundation/settings_file.h"
#include "common/platform/text.h"
#include "tools/service-emulator/emulator.h"
#include "tools/service-emulator/scenario.h"

namespace {

bool WriteJsonFile(const std::string& path, const nlohmann::json& ready) {
  const std::string temporary = path + ".partial";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const std::string text = ready.dump() + "\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) return false;
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool WriteReadyFile(const std::string& path, const kavrel::emulator::Emulator& service) {
  nlohmann::json ready = {{"servers", nlohmann::json::array()},
                          {"config", nlohmann::json::object()}};
  for (const auto& s : service.Servers())
    ready["servers"].push_back(
        {{"name", s.name}, {"port", s.port}, {"base", s.base}, {"down", s.down}});
  for (const auto& [key, value] : service.ClientSettings()) ready["config"][key] = value;
  ready["control"] = service.ControlBase();
  return WriteJsonFile(path, ready);
}

// A start that failed is told through the ready file too, so that a harness
// that cannot watch the process learns it at once.
int StartFailed(const std::string& readyPath, const std::string& error) {
  std::fprintf(stderr, "kavrel-service: %s\n", error.c_str());
  if (!readyPath.empty()) WriteJsonFile(readyPath, {{"error", error}});
  return 1;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: kavrel-service --scenario FILE [--port N]... [--control-port N] [--media DIR]\n"
      "                      [--log FILE] [--write-config FILE] [--ready-file FILE]\n"
      "                      [--max-seconds N] [--exit-with-parent]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kavrel;
  std::string scenarioPath, logPath, configPath;
  std::string readyPath;
  long maxSeconds = 0;
  bool exitWithParent = false;
  std::vector<int> ports;
  int controlPort = 0;
#ifdef KAVREL_EMULATOR_MEDIA
  std::string mediaFolder = KAVREL_EMULATOR_MEDIA;
#else
  std::string mediaFolder;
#endif
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--exit-with-parent") {
      exitWithParent = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (arg == "--scenario") {
      scenarioPath = value;
    } else if (arg == "--log") {
      logPath = value;
    } else if (arg == "--write-config") {
      configPath = value;
    } else if (arg == "--ready-file") {
      readyPath = value;
    } else if (arg == "--max-seconds") {
      char* end = nullptr;
      maxSeconds = std::strtol(value.c_str(), &end, 10);
      if (*end || maxSeconds <= 0) return Usage();
    } else if (arg == "--media") {
      mediaFolder = value;
    } else if (arg == "--control-port") {
      char* end = nullptr;
      long port = std::strtol(value.c_str(), &end, 10);
      if (*end || port < 0 || port > 65535) return Usage();
      controlPort = static_cast<int>(port);
    } else if (arg == "--port") {
      char* end = nullptr;
      long port = std::strtol(value.c_str(), &end, 10);
      if (*end || port < 0 || port > 65535) return Usage();
      ports.push_back(static_cast<int>(port));
    } else {
      return Usage();
    }
  }
  if (scenarioPath.empty()) return Usage();

  emulator::Scenario scenario;
  std::string error;
  if (!emulator::LoadScenarioFile(scenarioPath, &scenario, &error))
    return StartFailed(readyPath, error);

  // The servers' threads inherit this mask; the main thread alone takes the
  // stop signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  emulator::Emulator service(std::move(scenario));
  service.UseControlPort(controlPort);
  service.UseMediaFolder(mediaFolder);
  if (!service.Start(ports, logPath, &error)) return StartFailed(readyPath, error);
  for (const auto& s : service.Servers())
    std::printf("server %s %s%s\n", s.name.c_str(), s.base.c_str(), s.down ? " (down)" : "");
  std::printf("control %s\n", service.ControlBase().c_str());
  auto settings = service.ClientSettings();
  for (const auto& [key, value] : settings)
    std::printf("config %s=%s\n", key.c_str(), value.c_str());
  if (!configPath.empty()) {
    SettingsFile file(Utf8ToText(configPath));
    for (const auto& [key, value] : settings) {
      if (!file.WriteValue(AsciiToText(key), Utf8ToText(value), ValueCoding::Plain)) {
        std::fprintf(stderr, "kavrel-service: cannot write %s\n", configPath.c_str());
        return 1;
      }
    }
  }
  std::atomic<bool> shutdownAsked{false};
  service.OnShutdownRequest([&shutdownAsked] { shutdownAsked = true; });
  if (!readyPath.empty() && !WriteReadyFile(readyPath, service)) {
    std::fprintf(stderr, "kavrel-service: cannot write %s\n", readyPath.c_str());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  // A short wait for a stop signal in a loop, so the other ways of ending are
  // noticed too. A parent that ended leaves this process to another one.
  const pid_t parent = getppid();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
  const timespec tick{0, 100 * 1000 * 1000};
  while (sigtimedwait(&stopSignals, nullptr, &tick) < 0 && !shutdownAsked) {
    if (exitWithParent && getppid() != parent) break;
    if (maxSeconds > 0 && std::chrono::steady_clock::now() >= deadline) {
      std::fprintf(stderr, "kavrel-service: --max-seconds reached, stopping\n");
      break;
    }
  }
  service.Stop();
  return 0;
}
