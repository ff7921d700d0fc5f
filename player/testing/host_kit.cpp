#include "player/testing/host_kit.h"

namespace kavrel::player::testing {

HANDLE MakePlayerActivationContext(const std::wstring& manifestPath) {
  const std::wstring folder = manifestPath.substr(0, manifestPath.find_last_of(L"/\\") + 1);
  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID;
  context.lpSource = manifestPath.c_str();
  context.lpAssemblyDirectory = folder.c_str();
  return ::CreateActCtxW(&context);
}

void Pump(DWORD ms) {
  const DWORD start = ::GetTickCount();
  do {
    // A frame timer whose work outlasts its period never leaves the queue
    // empty, so the time is checked between messages too.
    MSG msg;
    while (::GetTickCount() - start < ms && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  } while (::GetTickCount() - start < ms);
}

bool PumpUntil(DWORD ms, const std::function<bool()>& done) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start >= ms) return false;
    Pump(20);
  }
  return true;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace kavrel::player::testing
