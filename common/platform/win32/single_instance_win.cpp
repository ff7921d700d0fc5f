#include <windows.h>

#include <vector>

#include "common/platform/single_instance.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel {
namespace {

class WinInstanceSeam final : public InstanceSeam {
 public:
  InstanceClaim Claim(const Text& markerName) override {
    return Keep(::CreateSemaphoreW(nullptr, 1, 1, AsWide(markerName)));
  }

  InstanceClaim ClaimMutex(const Text& markerName) override {
    return Keep(::CreateMutexW(nullptr, TRUE, AsWide(markerName)));
  }

  NativeWindow FindWindowWithProperty(const Text& name) override {
    return FindTopLevel([&](HWND w) { return ::GetPropW(w, AsWide(name)) != nullptr; });
  }

  NativeWindow FindWindowWithCaption(const Text& caption) override {
    return FindTopLevel([&](HWND w) {
      int length = ::GetWindowTextLengthW(w);
      if (length != static_cast<int>(caption.size())) return false;
      Text title(static_cast<size_t>(length) + 1, u'\0');
      int read = ::GetWindowTextW(w, AsWide(title), length + 1);
      title.resize(read > 0 ? static_cast<size_t>(read) : 0);
      return title == caption;
    });
  }

  void BringForward(NativeWindow window) override {
    HWND w = reinterpret_cast<HWND>(window);
    if (!::IsWindow(w)) return;
    if (::IsIconic(w)) {
      ::ShowWindow(w, SW_RESTORE);
    } else {
      ::BringWindowToTop(w);
      ::FlashWindow(w, TRUE);
    }
  }

 private:
  // Walks the desktop's top-level windows in Z order (first child of the
  // desktop, then each next window) and answers the first that matches.
  template <typename Match>
  NativeWindow FindTopLevel(Match match) {
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w && ::IsWindow(w);
         w = ::GetWindow(w, GW_HWNDNEXT))
      if (match(w)) return reinterpret_cast<NativeWindow>(w);
    return kNoWindow;
  }

  // A marker just created or opened (GetLastError still tells which).
  InstanceClaim Keep(HANDLE made) {
    KernelHandle marker(made);
    if (!marker) return InstanceClaim::Failed;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) return InstanceClaim::AlreadyRunning;
    // Kept open for the life of the process: its existence is the marker.
    kept_.push_back(std::move(marker));
    return InstanceClaim::First;
  }

  std::vector<KernelHandle> kept_;
};

}  // namespace

InstanceSeam& SystemInstanceSeam() {
  static auto* seam = new WinInstanceSeam();
  return *seam;
}

}  // namespace kavrel
