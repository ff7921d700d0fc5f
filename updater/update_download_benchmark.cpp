// Downloads a 256 MiB file from nginx on loopback with CUpdateDownload and
// with curl, alternating round by round in one run, each in a process of its
// own. Reports the median time of each, the ratio (curl's time over ours:
// above 1 means faster than curl) and the peak memory of the processes, as
// the kernel measured them (wait4).
//
// Run with this program's own path as `--download URL PATH` it performs one
// download and exits: that is the process the benchmark measures.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "updater/testing/loopback_port.h"
#include "updater/update_download.h"

extern char** environ;

namespace kavrel {
namespace {

constexpr size_t kFileBytes = 256u << 20;
constexpr int kRounds = 5;

// One nginx serving a 256 MiB file.
struct Peer {
  ScopedTempFolder scratch{"kavrel_updater_bench"};
  std::string root = scratch.Utf8Path().substr(0, scratch.Utf8Path().size() - 1);
  std::uint16_t port = FreeLoopbackPort();
  ChildProcess nginx;
  bool ready = false;

  Peer() {
    CreateFolder(Utf8ToText(root + "/www"));
    {
      FileWriter w;
      w.Open(Utf8ToText(root + "/www/big.bin"));
      std::string block(1 << 20, '\0');
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + 3);
      for (size_t i = 0; i < kFileBytes / block.size(); ++i) w.Write(block.data(), block.size());
    }
    const std::string conf = root + "/nginx.conf";
    WriteFileBytes(Utf8ToText(conf),
                   "daemon off; master_process off; worker_processes 1; pid " + root +
                       "/nginx.pid;\n"
                       "error_log " +
                       root +
                       "/error.log;\nevents {}\n"
                       "http { access_log off; sendfile on; client_body_temp_path " +
                       root + "; proxy_temp_path " + root + "; fastcgi_temp_path " + root +
                       "; uwsgi_temp_path " + root + "; scgi_temp_path " + root +
                       ";\n  server { listen 127.0.0.1:" + std::to_string(port) + "; root " + root +
                       "/www; } }\n");
    ChildStart start;
    start.program = u"/usr/sbin/nginx";
    start.arguments = {u"-c", Utf8ToText(conf), u"-p", Utf8ToText(root)};
    ready = nginx.Start(start) && AcceptsConnections(nginx, port);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/big.bin"; }
};

struct ProcessRun {
  bool ok = false;
  double ms = 0;
  long peakKiB = 0;
};

// Runs `argv` to its end, timing it and reading its peak resident memory.
ProcessRun Measure(std::vector<std::string> argv) {
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  ProcessRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakKiB = usage.ru_maxrss;
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string SelfPath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

void BM_LoopbackAgainstCurl(benchmark::State& state) {
  static Peer peer;
  if (!peer.ready) {
    state.SkipWithError("nginx did not start");
    return;
  }
  std::vector<double> ours, curl;
  long ourPeak = 0, curlPeak = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const ProcessRun a = Measure({SelfPath(), "--download", peer.Url(), peer.root + "/ours.bin"});
      const ProcessRun b =
          Measure({"/usr/bin/curl", "-s", "-o", peer.root + "/curl.bin", peer.Url()});
      if (!a.ok || !b.ok) {
        state.SkipWithError(!a.ok ? "our download failed" : "curl failed");
        return;
      }
      ours.push_back(a.ms);
      curl.push_back(b.ms);
      ourPeak = std::max(ourPeak, a.peakKiB);
      curlPeak = std::max(curlPeak, b.peakKiB);
    }
  }
  const double oursMs = Median(ours), curlMs = Median(curl);
  state.counters["ours_median_ms"] = oursMs;
  state.counters["curl_median_ms"] = curlMs;
  state.counters["ratio_to_curl"] = curlMs / oursMs;
  state.counters["ours_MiB_per_s"] = 256.0 / (oursMs / 1000.0);
  state.counters["ours_peak_KiB"] = static_cast<double>(ourPeak);
  state.counters["curl_peak_KiB"] = static_cast<double>(curlPeak);
}

BENCHMARK(BM_LoopbackAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The measured process: one download, exit status 0 on success.
int DownloadOnce(const char* url, const char* path) {
  StartSocketLibrary();
  CUpdateDownload d(Utf8ToText(url));
  d.SetLocalPath(Utf8ToText(path));
  d.ConnectAndSend();
  return d.ReceiveToFile() ? 0 : 1;
}

}  // namespace
}  // namespace kavrel

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--download") == 0)
    return kavrel::DownloadOnce(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
