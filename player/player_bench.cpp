// Figures for the player control, hosted as the client hosts it and fed
// from a loopback server: time from the play call to the first frame drawn
// (median of ten), CPU of this process while a 640x360 25 fps clip plays
// with each presenter, and memory over a hundred channel switches. Not a
// test: it prints what it measured. Run through player/bench.sh.
#include <windows.h>
#include <ole2.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/platform/win32/activation_context.h"
#include "player/dispatch_ids.h"
#include "player/player_clsid.h"
#include "player/player_state.h"
#include "player/testing/host_kit.h"
#include "player/testing/video_server.h"
#include "ui/ole_host.h"

namespace kavrel::player {
namespace {

using testing::Pump;
using testing::PumpUntil;

constexpr RECT kRect{0, 0, 640, 360};

class Bench {
 public:
  explicit Bench(const std::string& video) : server_(video) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KavrelPlayerBench";
    ::RegisterClassW(&wc);
    parent_ = ::CreateWindowExW(0, wc.lpszClassName, L"player bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                640, 360, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~Bench() {
    host_.Destroy();
    ::DestroyWindow(parent_);
  }

  bool NewControl() {
    host_.Destroy();
    if (!host_.Create(parent_, kRect, kPlayerClsid, L"TiverbPlayer", WS_CHILD | WS_VISIBLE))
      return false;
    host_.Invoke(kDispLanguage, {DispArg::Str(u"en_US")});
    host_.Invoke(kDispStart);
    return true;
  }

  std::int32_t Int(DISPID id) {
    std::int32_t value = -1;
    host_.InvokeInt(id, {}, value);
    return value;
  }

  void Play(const char16_t* name) {
    host_.Invoke(kDispAddress, {DispArg::Str(Utf8ToText(server_.Url()))});
    host_.Invoke(kDispChannelName, {DispArg::Str(name)});
    host_.Invoke(kDispPlay);
  }
  void Stop() { host_.Invoke(kDispStop); }
  // False when no frame came within 15 s or the control showed an error.
  bool WaitFirstFrame() {
    PumpUntil(15000, [&] {
      return Int(kDispFirstFrameMs) >= 0 || Int(kDispPhase) == static_cast<int>(Phase::kError);
    });
    return Int(kDispFirstFrameMs) >= 0;
  }

  COleControlHost& host() { return host_; }

 private:
  testing::VideoServer server_;
  HWND parent_ = nullptr;
  COleControlHost host_;
};

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Committed memory (Wine leaves PrivateUsage at 0 but fills this).
double CommittedMegabytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage / (1024.0 * 1024.0);
}

void FirstFrame(Bench& bench) {
  if (!bench.NewControl()) return;
  std::vector<int> times;
  for (int i = 0; i < 10; ++i) {
    bench.Play(u"First frame");
    if (bench.WaitFirstFrame()) times.push_back(bench.Int(kDispFirstFrameMs));
    bench.Stop();
    Pump(300);
  }
  std::sort(times.begin(), times.end());
  if (times.empty()) {
    std::printf("first frame: no frame in ten plays\n");
    return;
  }
  std::printf("first frame after play: median %d ms, min %d ms, max %d ms (%zu of 10 plays)\n",
              times[times.size() / 2], times.front(), times.back(), times.size());
}

void Cpu(Bench& bench, const char* presenter) {
  ::_putenv_s("KAVREL_PLAYER_PRESENTER", presenter);
  if (!bench.NewControl()) return;
  bench.Play(u"CPU");
  if (!bench.WaitFirstFrame()) {
    std::printf("cpu %s: no frame\n", presenter);
    return;
  }
  Pump(1000);
  const std::int32_t frames0 = bench.Int(kDispFramesDrawn);
  const double cpu0 = CpuSeconds();
  const DWORD wall0 = ::GetTickCount();
  Pump(10000);
  const double cpu = CpuSeconds() - cpu0;
  const double wall = (::GetTickCount() - wall0) / 1000.0;
  const std::int32_t frames = bench.Int(kDispFramesDrawn) - frames0;
  VARIANT name;
  bench.host().Invoke(kDispPresenter, {}, &name);
  std::printf(
      "cpu while playing 640x360 25 fps, presenter %ls: %.0f%% of one core, %.1f frames/s drawn\n",
      name.vt == VT_BSTR ? name.bstrVal : L"?", 100.0 * cpu / wall, frames / wall);
  ::VariantClear(&name);
  bench.Stop();
  Pump(300);
}

void PrintFigures(Bench& bench, const char* label) {
  const testing::ProcessFigures f = testing::MeasureProcess();
  std::printf(
      "%-10s retiring %2d  held %3d  threads %3d  host threads %3d  handles %4d  "
      "committed %6.1f MB  address space %6.1f MB\n",
      label, static_cast<int>(bench.Int(kDispRetiring)),
      static_cast<int>(bench.Int(kDispEnginesHeld)), f.threads, f.hostThreads, f.handles,
      f.committedMb, f.addressSpaceMb);
}

// A hundred switches, each 100 ms after the new stream's first frame, with
// what the process holds after each (engines being let go of, engines the
// media stack still holds, threads on both sides, handles, memory), then
// the same once every engine let go of has finished and the thread pools
// have had time to end idle workers.
void Memory(Bench& bench) {
  ::_putenv_s("KAVREL_PLAYER_PRESENTER", "");
  if (!bench.NewControl()) return;
  double after10 = 0;
  std::int32_t mostRetiring = 0;
  int played = 0, refused = 0;
  PrintFigures(bench, "start");
  for (int i = 1; i <= 100; ++i) {
    const DWORD start = ::GetTickCount();
    bench.Play(i % 2 ? u"Channel A" : u"Channel B");
    const DWORD called = ::GetTickCount();
    if (bench.WaitFirstFrame()) {
      ++played;
    } else if (bench.Int(kDispPhase) == static_cast<int>(Phase::kError)) {
      ++refused;
    } else {
      std::printf("switch %d: no frame (play call %lu ms)\n", i, called - start);
    }
    Pump(100);
    mostRetiring = std::max(mostRetiring, bench.Int(kDispRetiring));
    char label[16];
    std::snprintf(label, sizeof label, "switch %d", i);
    PrintFigures(bench, label);
    if (i == 10) after10 = CommittedMegabytes();
  }
  bench.Stop();
  Pump(1000);
  const double after100 = CommittedMegabytes();
  testing::PumpUntil(30000, [&] { return bench.Int(kDispRetiring) == 0; });
  Pump(6000);
  PrintFigures(bench, "settled");
  std::printf(
      "committed memory: %.1f MB after 10 switches, %.1f MB after 100 (%.1f kB per switch); "
      "%d switches showed a picture, %d the error page; at most %d engines being let go of at "
      "once\n",
      after10, after100, (after100 - after10) * 1024.0 / 90.0, played, refused,
      static_cast<int>(mostRetiring));
}

}  // namespace
}  // namespace kavrel::player

int wmain(int argc, wchar_t** argv) {
  using namespace kavrel::player;
  if (argc < 3) {
    std::fprintf(stderr, "usage: kavrel_player_bench MANIFEST VIDEO [first|cpu|memory]...\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ::OleInitialize(nullptr);
  std::string video;
  for (const wchar_t* c = argv[2]; *c; ++c) video += static_cast<char>(*c);
  {
    // The control is found through its manifest, with no registration.
    kavrel::ScopedActivationContext context(argv[1]);
    if (!context.Active()) {
      std::fprintf(stderr, "cannot activate %ls (error %lu)\n", argv[1], context.Error());
      ::OleUninitialize();
      return 1;
    }
    Bench bench(video);
    const auto wants = [&](const wchar_t* what) {
      if (argc == 3) return true;
      for (int i = 3; i < argc; ++i) {
        if (std::wstring(argv[i]) == what) return true;
      }
      return false;
    };
    if (wants(L"first")) FirstFrame(bench);
    if (wants(L"cpu")) {
      Cpu(bench, "gdi");
      Cpu(bench, "swapchain");
    }
    if (wants(L"memory")) Memory(bench);
  }
  ::OleUninitialize();
  return 0;
}
