// The manager with a real window as its main window. The window's thread
// frees the manager at the window's final message, while the fetch thread
// may be waiting in its send of WM_AD_READY to that very thread.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "client/ads/ad_manager.h"
#include "client/foundation/settings_file.h"
#include "common/platform/files.h"
#include "common/platform/testing/fake_http.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/platform/window_message_target.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr wchar_t kClass[] = L"KavrelAdManagerTestWindow";

CAdManager* g_manager = nullptr;
int g_adReady = 0;

// Frees the manager at its final message, as the main window does.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_AD_READY) {
    ++g_adReady;
    return 0;
  }
  if (message == WM_NCDESTROY) {
    delete g_manager;
    g_manager = nullptr;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool SendPending() { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }

TEST(AdManagerWindowTest, FreedAtTheFinalMessageWhileItsSendWaits) {
  ScopedTempFolder scratch("kavrel_admgr_window");
  const fs::path root = fs::u8path(scratch.Utf8Path());
  fs::create_directories(root / "Advertise");
  const Text program = Utf8ToText(root.u8string()) + PathSeparator();
  SettingsFile settings(program + u"config.ini");

  FakeHttp http;
  // A side advertisement of a type that fetches nothing: the fetch thread
  // goes straight on to its send.
  http.Answer(u"http://ads.test/svc/pcAd.action",
              "<result><ad><key>WEB_TV_AD_RIGHT</key><id>r</id><type>3</type>"
              "<modifyTime>1</modifyTime></ad></result>");

  WNDCLASSW wc{};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  HWND window =
      CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  AdManagerOptions options;
  options.settings = &settings;
  options.programFolder = program;
  g_adReady = 0;
  g_manager = new CAdManager(u"http://ads.test/svc", std::make_shared<WindowMessageTarget>(window),
                             options);
  // This thread handles no message until the fetch thread waits in its send.
  for (int i = 0; i < 2000 && !SendPending(); ++i) Sleep(5);
  ASSERT_TRUE(SendPending());

  DestroyWindow(window);  // frees the manager; must not wait for ever
  EXPECT_EQ(g_manager, nullptr);
  EXPECT_EQ(g_adReady, 1) << "the pending send was let through";
  UnregisterClassW(kClass, wc.hInstance);
}

}  // namespace
}  // namespace kavrel
