#include "player/engine_retirement.h"

#include <objbase.h>
#include <mfapi.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "common/platform/win32/com.h"
#include "player/http_byte_stream.h"

namespace kavrel::player {
namespace {

// How long a paused engine is given to have its pending sample requests
// answered before its stream is cut: a few decoded frames' time on a busy
// machine.
constexpr DWORD kSettleMs = 250;
// How long the end of the stream is given to reach the decoders' outputs
// after the stream is cut, before the engine is shut down.
constexpr DWORD kDrainMs = 100;

std::atomic<long> g_running{0};
std::atomic<long> g_held{0};

struct Retirement {
  ComPtr<media::IMediaEngine> engine;
  ComPtr<IMFByteStream> stream;
  HMODULE module = nullptr;

  void Run() {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    engine->Pause();
    ::Sleep(kSettleMs);
    if (stream) {
      AbortHttpByteStream(stream.Get());
      ::Sleep(kDrainMs);
    }
    engine->Shutdown();
    // The caller let go of its reference when it handed the engine over;
    // what is left after ours belongs to the media stack.
    if (engine.Detach()->Release() > 0) ++g_held;
    stream.Reset();
    if (SUCCEEDED(com)) ::CoUninitialize();
  }

  static DWORD WINAPI ThreadMain(void* param) {
    std::unique_ptr<Retirement> job(static_cast<Retirement*>(param));
    job->Run();
    const HMODULE module = job->module;
    job.reset();
    // Balances the start-up taken when the job was made, so that the
    // control's own MFShutdown cannot end Media Foundation under this thread.
    ::MFShutdown();
    --g_running;
    // The module reference keeps this code loaded until the thread is gone.
    if (module) ::FreeLibraryAndExitThread(module, 0);
    return 0;
  }
};

}  // namespace

void RetireEngine(media::IMediaEngine* engine, IMFByteStream* stream) {
  if (!engine) {
    if (stream) AbortHttpByteStream(stream);
    return;
  }
  auto job = std::make_unique<Retirement>();
  job->engine = ComPtr<media::IMediaEngine>(engine);
  job->stream = ComPtr<IMFByteStream>(stream);
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&Retirement::ThreadMain), &job->module);
  ::MFStartup(MF_VERSION, MFSTARTUP_FULL);
  ++g_running;
  HANDLE thread = ::CreateThread(nullptr, 0, &Retirement::ThreadMain, job.get(), 0, nullptr);
  if (thread) {
    job.release();
    ::CloseHandle(thread);
    return;
  }
  // No thread to be had: retire here, as nothing else will.
  job->Run();
  if (job->module) ::FreeLibrary(job->module);
  ::MFShutdown();
  --g_running;
}

long RetirementsRunning() { return g_running.load(); }

long EnginesHeldByMediaStack() { return g_held.load(); }

bool MayMakeEngine() {
  long limit = kMaxHeldEngines;
  if (const char* setting = std::getenv("KAVREL_PLAYER_ENGINE_LIMIT")) {
    if (*setting) limit = std::strtol(setting, nullptr, 10);
  }
  return g_held.load() + g_running.load() < limit;
}

}  // namespace kavrel::player
