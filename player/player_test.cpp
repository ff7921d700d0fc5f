// The player control hosted the way the client hosts it (COleControlHost),
// under Wine: registration, every dispatch id, the ready wait, real playback
// of a served clip, stop, failing streams, a dropped server, and channel
// switches that must leave nothing behind. The decisions of player_state.h
// are checked first on their own.
#include <windows.h>
#include <ole2.h>
#include <d3d11.h>
#include <gtest/gtest.h>
#include <mfapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/platform/win32/activation_context.h"
#include "player/dispatch_ids.h"
#include "player/engine_retirement.h"
#include "player/media_engine.h"
#include "player/player_clsid.h"
#include "player/player_state.h"
#include "player/testing/host_kit.h"
#include "player/testing/video_server.h"
#include "ui/ole_host.h"

namespace kavrel::player {
namespace {

// --- decisions ----------------------------------------------------------------

TEST(PlayerStateTest, PhasesFollowEvents) {
  PlayerState state;
  EXPECT_FALSE(state.Busy());
  state.Apply(Event::kPlay, 0);
  EXPECT_EQ(state.phase(), Phase::kOpening);
  EXPECT_TRUE(state.Busy());
  state.Apply(Event::kFirstFrame, 10);
  EXPECT_EQ(state.phase(), Phase::kPlaying);
  state.Apply(Event::kStreamDropped, 20);
  EXPECT_EQ(state.phase(), Phase::kReconnecting);
  EXPECT_TRUE(state.Busy());
  state.Apply(Event::kStreamResumed, 30);
  EXPECT_EQ(state.phase(), Phase::kPlaying);
  state.Fail(Failure::kNetwork, 40);
  EXPECT_EQ(state.phase(), Phase::kError);
  EXPECT_FALSE(state.Busy());
  // A later failure does not replace the first reason.
  state.Fail(Failure::kUndecodable, 50);
  EXPECT_EQ(state.failure(), Failure::kNetwork);
  state.Apply(Event::kStop, 60);
  EXPECT_EQ(state.phase(), Phase::kIdle);
  // A failure reported after stop belongs to the stopped stream.
  state.Fail(Failure::kNetwork, 70);
  EXPECT_EQ(state.phase(), Phase::kIdle);
}

TEST(PlayerStateTest, OverlayShowsForAWhileAfterAChange) {
  const Texts& en = TextsFor(u"en_US");
  PlayerState state;
  state.Apply(Event::kPlay, 1000);
  EXPECT_EQ(state.StateLine(en, 1000 + 60000), en.connecting) << "opening stays shown";
  state.Apply(Event::kFirstFrame, 2000);
  EXPECT_EQ(state.StateLine(en, 2000 + kOverlayMilliseconds - 1), en.playing);
  EXPECT_TRUE(state.ShowsChannelName(2000 + kOverlayMilliseconds - 1));
  EXPECT_EQ(state.StateLine(en, 2000 + kOverlayMilliseconds), u"");
  EXPECT_FALSE(state.ShowsChannelName(2000 + kOverlayMilliseconds));
  state.ShowVolume(55, false, 9000);
  EXPECT_EQ(state.VolumeLine(en, 9000), u"Volume 55%");
  state.ShowVolume(55, true, 9500);
  EXPECT_EQ(state.VolumeLine(en, 9500), en.muted);
  EXPECT_EQ(state.VolumeLine(en, 9500 + kVolumeMilliseconds), u"");
  // The tick count wraps after 49 days; spans are still measured right.
  PlayerState wrapped;
  wrapped.Apply(Event::kPlay, 0xFFFFFF00u);
  wrapped.Apply(Event::kFirstFrame, 0xFFFFFF00u);
  EXPECT_EQ(wrapped.StateLine(en, 0x100u), en.playing);
  EXPECT_NE(TextsFor(u"ko_KR").playing, en.playing);
}

TEST(PlayerStateTest, ReconnectScheduleEndsWithinTenSeconds) {
  int total = 0, attempts = 0;
  for (int delay; (delay = ReconnectDelayMilliseconds(attempts)) >= 0; ++attempts) {
    EXPECT_GT(delay, 0);
    total += delay;
  }
  EXPECT_GE(attempts, 3);
  EXPECT_LT(total, 10000);
  EXPECT_EQ(ReconnectDelayMilliseconds(-1), -1);
}

TEST(PlayerStateTest, PresenterAndAddressChoices) {
  EXPECT_EQ(ChoosePresenter("", true), PresenterKind::kGdiReadback);
  EXPECT_EQ(ChoosePresenter("", false), PresenterKind::kSwapChain);
  EXPECT_EQ(ChoosePresenter("SwapChain", true), PresenterKind::kSwapChain);
  EXPECT_EQ(ChoosePresenter("gdi", false), PresenterKind::kGdiReadback);
  EXPECT_EQ(ChoosePresenter("other", false), PresenterKind::kSwapChain);
  const struct {
    const char16_t* address;
    AddressKind kind;
  } cases[] = {
      {u"", AddressKind::kEmpty},
      {u"   ", AddressKind::kEmpty},
      {u"http://127.0.0.1:8080/a.mp4", AddressKind::kHttp},
      {u"HTTPS://host/a", AddressKind::kHttp},
      {u"C:\\videos\\a.mp4", AddressKind::kLocalFile},
      {u"file:///z:/a.mp4", AddressKind::kLocalFile},
      {u"rtsp://host/live", AddressKind::kUnsupported},
      {u"p2p://12345", AddressKind::kUnsupported},
      {u"http:/", AddressKind::kUnsupported},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyAddress(c.address), c.kind)
        << std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address));
  }
}

// --- the hosted control -----------------------------------------------------------

using testing::CountHandles;
using testing::CountThreads;
using testing::Pump;
using testing::PumpUntil;
using testing::Widen;

// Plays `file` through a bare media engine (no control, no network) until a
// frame shows, then lets it go as the control does: what Media Foundation
// itself keeps of every engine. Wine 8 keeps about one thread, two events and
// two registry keys of each; the control must add nothing to that.
void PlayWithBareEngine(IMFDXGIDeviceManager* manager, const std::wstring& file) {
  // Outlives the engine, which reports to it until its retirement ends.
  static struct : media::IMediaEngineNotify {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      *out = iid == IID_IUnknown || iid == media::kIidMediaEngineNotify ? this : nullptr;
      return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE EventNotify(DWORD, DWORD_PTR, DWORD) override { return S_OK; }
  } notify;
  ComPtr<media::IMediaEngineClassFactory> factory;
  ASSERT_EQ(::CoCreateInstance(media::kClsidMediaEngineClassFactory, nullptr, CLSCTX_INPROC_SERVER,
                               media::kIidMediaEngineClassFactory,
                               reinterpret_cast<void**>(factory.Receive())),
            S_OK);
  ComPtr<IMFAttributes> attributes;
  ASSERT_EQ(::MFCreateAttributes(attributes.Receive(), 3), S_OK);
  attributes->SetUnknown(media::kAttributeCallback, &notify);
  attributes->SetUnknown(media::kAttributeDxgiManager, manager);
  attributes->SetUINT32(media::kAttributeVideoOutputFormat, DXGI_FORMAT_B8G8R8A8_UNORM);
  ComPtr<media::IMediaEngine> engine;
  ASSERT_EQ(factory->CreateInstance(0, attributes.Get(), engine.Receive()), S_OK);
  BSTR url = ::SysAllocString(file.c_str());
  engine->SetSource(url);
  ::SysFreeString(url);
  engine->Play();
  LONGLONG pts = 0;
  EXPECT_TRUE(PumpUntil(10000, [&] { return engine->OnVideoStreamTick(&pts) == S_OK; }));
  Pump(200);
  RetireEngine(engine.Get(), nullptr);
}

// Waits until the process's thread count has held still for a while: Wine's
// thread pools end an idle worker only after five seconds.
void SettleThreads() {
  int last = CountThreads();
  PumpUntil(40000, [&] {
    Pump(6000);
    const int now = CountThreads();
    return std::exchange(last, now) == now;
  });
}

// Registers the DLL for the current user once, as an installer would, and
// says whether COM finds that registration: Wine 8 does not merge
// HKCU\Software\Classes into the classes COM reads, so each test creates the
// control through the registration-free manifest beside the DLL, as the
// client does.
class PlayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::wstring dll = Widen(KAVREL_PLAYER_DLL);
    module = ::LoadLibraryW(dll.c_str());
    ASSERT_NE(module, nullptr) << "cannot load " << KAVREL_PLAYER_DLL;
    // Through void* : a FARPROC's own signature is not the export's.
    auto registerServer = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllRegisterServer")));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IUnknown* unknown = nullptr;
    perUserCreates =
        SUCCEEDED(::CoCreateInstance(kPlayerClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&unknown)));
    if (unknown) unknown->Release();
    ::CoUninitialize();
    std::printf("per-user registration found by COM: %s\n", perUserCreates ? "yes" : "no");
  }
  static HMODULE module;
  static bool perUserCreates;
};
HMODULE PlayerEnvironment::module = nullptr;
bool PlayerEnvironment::perUserCreates = false;
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PlayerEnvironment);

class PlayerControlTest : public ::testing::Test {
 protected:
  static constexpr RECT kRect{10, 10, 490, 280};

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    activation_.emplace(Widen(KAVREL_PLAYER_MANIFEST).c_str());
    ASSERT_TRUE(activation_->Active()) << "error " << activation_->Error();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KavrelPlayerTestParent";
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    ::RegisterClassW(&wc);
    parent_ = ::CreateWindowExW(0, wc.lpszClassName, L"player test", WS_POPUP | WS_VISIBLE, 0, 0,
                                500, 290, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(parent_, nullptr);
    ASSERT_TRUE(host_.Create(parent_, kRect, kPlayerClsid, L"TiverbPlayer", WS_CHILD | WS_VISIBLE))
        << std::hex << host_.LastResult();
    Pump(50);
  }

  void TearDown() override {
    host_.Destroy();
    if (parent_) ::DestroyWindow(parent_);
    Pump(20);
    activation_.reset();
    ::OleUninitialize();
  }

  HRESULT Call(DISPID id, std::vector<DispArg> args = {}) { return host_.Invoke(id, args); }
  std::int32_t Int(DISPID id, std::vector<DispArg> args = {}) {
    std::int32_t value = -999;
    EXPECT_TRUE(host_.InvokeInt(id, args, value)) << "id " << id;
    return value;
  }
  std::int32_t Busy() { return Int(kDispState, {DispArg::Int(2)}); }
  Phase CurrentPhase() { return static_cast<Phase>(Int(kDispPhase)); }

  // Configures the control as the client's host does, then plays `url`.
  void Play(const std::string& url, const char16_t* name = u"Test channel") {
    ASSERT_EQ(Call(kDispIdlePage,
                   {DispArg::Str(Utf8ToText(KAVREL_SOURCE_DIR "/install/skin/Default/logo.html"))}),
              S_OK);
    ASSERT_EQ(Call(kDispLanguage, {DispArg::Str(u"en_US")}), S_OK);
    ASSERT_EQ(Call(kDispStart), S_OK);
    ASSERT_EQ(Call(kDispAddress, {DispArg::Str(Utf8ToText(url))}), S_OK);
    ASSERT_EQ(Call(kDispChannelName, {DispArg::Str(name)}), S_OK);
    ASSERT_EQ(Call(kDispPlay), S_OK);
  }

  // The control's pixels, read from its window's own surface, so that
  // another test's window on the same display cannot cover them.
  std::vector<std::uint32_t> Grab() {
    HWND window = ::GetWindow(host_.GetHWND(), GW_CHILD);
    if (!window) window = host_.GetHWND();
    RECT r;
    ::GetClientRect(window, &r);
    const int w = r.right, h = r.bottom;
    HDC source = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
    ::GdiFlush();
    std::vector<std::uint32_t> pixels(
        static_cast<const std::uint32_t*>(bits),
        static_cast<const std::uint32_t*>(bits) + static_cast<size_t>(w) * h);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, source);
    return pixels;
  }

  static size_t Differing(const std::vector<std::uint32_t>& a,
                          const std::vector<std::uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
  }

  std::optional<ScopedActivationContext> activation_;
  HWND parent_ = nullptr;
  COleControlHost host_;
};

TEST_F(PlayerControlTest, RegisteredPerUserAndCreatableByTheHost) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(L"Software\\Classes\\CLSID\\") +
                            reinterpret_cast<const wchar_t*>(kPlayerClsidText) +
                            L"\\InprocServer32";
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(
      ::RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
      ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_NE(std::wstring(value).find(L"kavrel_player.dll"), std::wstring::npos);
  EXPECT_TRUE(host_.IsCreated());
  HWND inner = ::GetWindow(host_.GetHWND(), GW_CHILD);
  ASSERT_NE(inner, nullptr) << "the control made no window in the host";
  RECT r;
  ::GetClientRect(inner, &r);
  EXPECT_EQ(r.right, kRect.right - kRect.left);
  EXPECT_EQ(r.bottom, kRect.bottom - kRect.top);
}

TEST_F(PlayerControlTest, EveryDispatchIdWithRightAndWrongArguments) {
  const DispArg text = DispArg::Str(u"x");
  const DispArg number = DispArg::Int(1);
  const struct {
    DISPID id;
    std::vector<DispArg> args;
    HRESULT expected;
  } cases[] = {
      {kDispIdlePage, {text}, S_OK},
      {kDispIdlePage, {number}, DISP_E_TYPEMISMATCH},
      {kDispLanguage, {DispArg::Str(u"en_US")}, S_OK},
      {kDispLanguage, {number}, DISP_E_TYPEMISMATCH},
      {kDispAuthAddress, {text}, S_OK},
      {kDispAuthAddress, {number}, DISP_E_TYPEMISMATCH},
      {kDispUserId, {text}, S_OK},
      {kDispUserId, {number}, DISP_E_TYPEMISMATCH},
      {kDispPassword, {text}, S_OK},
      {kDispPassword, {number}, DISP_E_TYPEMISMATCH},
      {kDispStart, {}, S_OK},
      {kDispStart, {text}, DISP_E_BADPARAMCOUNT},
      {kDispState, {number}, S_OK},
      {kDispState, {text}, DISP_E_TYPEMISMATCH},
      {kDispState, {}, DISP_E_BADPARAMCOUNT},
      {kDispAddress, {DispArg::Str(u"")}, S_OK},
      {kDispAddress, {number}, DISP_E_TYPEMISMATCH},
      {kDispAddress, {text, text}, DISP_E_BADPARAMCOUNT},
      {kDispChannelName, {text}, S_OK},
      {kDispChannelName, {number}, DISP_E_TYPEMISMATCH},
      {kDispPlay, {}, S_OK},
      {kDispPlay, {number}, DISP_E_BADPARAMCOUNT},
      {kDispStop, {}, S_OK},
      {kDispStop, {text}, DISP_E_BADPARAMCOUNT},
      {0, {}, DISP_E_MEMBERNOTFOUND},
      {99, {text}, DISP_E_MEMBERNOTFOUND},
      {-1, {}, DISP_E_MEMBERNOTFOUND},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(c.id, c.args), c.expected)
        << "id " << c.id << " with " << c.args.size() << " argument(s)";
  }
  // Playing an empty address is an error shown, not a failed call.
  ASSERT_EQ(Call(kDispAddress, {DispArg::Str(u"")}), S_OK);
  ASSERT_EQ(Call(kDispPlay), S_OK);
  EXPECT_EQ(CurrentPhase(), Phase::kError);
  EXPECT_EQ(Busy(), 0);
  EXPECT_EQ(Int(kDispState, {DispArg::Int(7)}), 0) << "unknown selectors answer 0";
}

TEST_F(PlayerControlTest, ReadyWithinTheHostsWait) {
  // The host's wait: 105 with selector 1, every 10 ms, for at most 5000 ms.
  EXPECT_EQ(Call(kDispIdlePage, {DispArg::Str(u"C:\\nowhere\\logo.html")}), S_OK);
  EXPECT_EQ(Call(kDispLanguage, {DispArg::Str(u"en_US")}), S_OK);
  EXPECT_EQ(Call(kDispStart), S_OK);
  int waited = 0;
  while (Int(kDispState, {DispArg::Int(1)}) != 1 && waited < 5000) {
    ::Sleep(10);
    waited += 10;
  }
  EXPECT_LT(waited, 5000);
  EXPECT_EQ(Busy(), 0);
}

// The client names "logo.html" in the program folder; the installation keeps
// logo.html and logo.bmp in the skin folder below it. The picture is found
// beside the page or in skin\Default below the page's folder, and a folder
// with neither leaves the plain idle page.
TEST_F(PlayerControlTest, TheIdlePageShowsTheLogoFromBesideThePageOrTheSkinFolder) {
  const struct {
    const char* page;
    bool logo;
  } cases[] = {
      {KAVREL_SOURCE_DIR "/install/logo.html", true},               // as the client passes it
      {KAVREL_SOURCE_DIR "/install/skin/Default/logo.html", true},  // beside the picture
      {KAVREL_SOURCE_DIR "/player/logo.html", false},
  };
  constexpr std::uint32_t kIdleBackground = 0x0C1018;  // RGB(12, 16, 24)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    ASSERT_EQ(Call(kDispIdlePage, {DispArg::Str(Utf8ToText(c.page))}), S_OK);
    Pump(200);
    const auto pixels = Grab();
    const auto drawn = std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) {
      return (p & 0xFFFFFF) != kIdleBackground;
    });
    if (c.logo) {
      EXPECT_GT(drawn, static_cast<long>(pixels.size() / 20));
    } else {
      EXPECT_EQ(drawn, 0);
    }
  }
}

TEST_F(PlayerControlTest, FullScreenAndVolumeKeys) {
  HWND window = ::GetWindow(host_.GetHWND(), GW_CHILD);
  ASSERT_NE(window, nullptr);
  ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  EXPECT_EQ(::GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP, static_cast<LONG_PTR>(WS_POPUP));
  RECT full;
  ::GetWindowRect(window, &full);
  EXPECT_EQ(full.right - full.left, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(full.bottom - full.top, ::GetSystemMetrics(SM_CYSCREEN));
  ::SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(::GetParent(window), host_.GetHWND());
  RECT back;
  ::GetClientRect(window, &back);
  EXPECT_EQ(back.right, kRect.right - kRect.left);
  EXPECT_EQ(back.bottom, kRect.bottom - kRect.top);
  // Enter goes full screen too, and a double click comes back.
  ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(::GetParent(window), nullptr);
  ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  EXPECT_EQ(::GetParent(window), host_.GetHWND());

  // M and the wheel show the volume line over the picture for a while.
  Pump(100);
  const auto before = Grab();
  ::SendMessageW(window, WM_KEYDOWN, 'M', 0);
  Pump(100);
  const auto muted = Grab();
  EXPECT_GT(Differing(before, muted), 0u) << "no volume line drawn";
  // Turning up unmutes.
  ::SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  Pump(100);
  EXPECT_GT(Differing(muted, Grab()), 0u) << "the wheel changed nothing shown";
}

TEST_F(PlayerControlTest, PlaysAServedClipAndStopReturnsToTheIdlePage) {
  testing::VideoServer server(KAVREL_PLAYER_VIDEO);
  ASSERT_NE(server.Port(), 0);
  Play(server.Url());
  EXPECT_NE(Busy(), 0);
  ASSERT_TRUE(PumpUntil(10000, [&] { return CurrentPhase() == Phase::kPlaying; }))
      << "no frame drawn";
  Pump(2000);
  const auto first = Grab();
  const std::int32_t position1 = Int(kDispPositionMs);
  Pump(1000);
  const auto second = Grab();
  const std::int32_t position2 = Int(kDispPositionMs);
  EXPECT_GT(Differing(first, second), first.size() / 100) << "the picture did not move";
  EXPECT_GT(position2, position1 + 500);
  EXPECT_GT(Int(kDispFramesDrawn), 25);
  EXPECT_NE(Busy(), 0);
  EXPECT_GE(server.Requests(), 1);

  ASSERT_EQ(Call(kDispStop), S_OK);
  Pump(300);
  EXPECT_EQ(CurrentPhase(), Phase::kIdle);
  EXPECT_EQ(Busy(), 0);
  const auto idle1 = Grab();
  Pump(500);
  const auto idle2 = Grab();
  EXPECT_EQ(Differing(idle1, idle2), 0u) << "the idle page is a still picture";
  EXPECT_GT(Differing(second, idle1), second.size() / 10) << "the video is still shown after stop";
}

TEST_F(PlayerControlTest, FailingStreamsEndInAShownError) {
  using Mode = testing::VideoServer::Mode;
  const struct {
    const char* name;
    Mode mode;
  } cases[] = {{"404", Mode::kNotFound},
               {"garbage", Mode::kGarbage},
               {"closes mid-file", Mode::kCloseMidFile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::VideoServer server(KAVREL_PLAYER_VIDEO, c.mode);
    ASSERT_NE(server.Port(), 0);
    Play(server.Url());
    // Mid-file the clip plays until its data runs out and the reconnects give up.
    EXPECT_TRUE(PumpUntil(30000, [&] { return CurrentPhase() == Phase::kError; }))
        << "phase " << static_cast<int>(CurrentPhase());
    EXPECT_EQ(Busy(), 0);
    ASSERT_EQ(Call(kDispStop), S_OK);
  }
  // Nobody listening, and an address the player cannot open.
  for (const char* url : {"http://127.0.0.1:1/none.mp4", "rtsp://127.0.0.1/live"}) {
    SCOPED_TRACE(url);
    Play(url);
    EXPECT_TRUE(PumpUntil(15000, [&] { return CurrentPhase() == Phase::kError; }));
    EXPECT_EQ(Busy(), 0);
  }
}

// About twice the clip's rate, so the stream keeps reading as it plays.
constexpr std::size_t kLiveRate = 160 * 1024;

TEST_F(PlayerControlTest, ADroppedServerIsReconnectedWithinTheBackOff) {
  testing::VideoServer server(KAVREL_PLAYER_VIDEO, testing::VideoServer::Mode::kServe, kLiveRate);
  Play(server.Url());
  ASSERT_TRUE(PumpUntil(10000, [&] { return CurrentPhase() == Phase::kPlaying; }));
  Pump(1000);
  server.Drop();
  const bool reconnecting =
      PumpUntil(10000, [&] { return CurrentPhase() == Phase::kReconnecting; });
  ASSERT_TRUE(reconnecting) << "phase " << static_cast<int>(CurrentPhase());
  Pump(600);
  server.Restore();
  EXPECT_TRUE(PumpUntil(9000, [&] { return CurrentPhase() == Phase::kPlaying; }))
      << "phase " << static_cast<int>(CurrentPhase());
  const std::int32_t before = Int(kDispPositionMs);
  Pump(1000);
  EXPECT_GT(Int(kDispPositionMs), before);
}

// Under Wine every engine let go of stays in the process (engine_retirement.h),
// so the control makes no more engines past a bound, here one: a switch
// while the first engine is being let go of shows the error page and answers
// not busy, as does one after it while the media stack still holds that
// engine; with the bound back, playing works again.
TEST_F(PlayerControlTest, PastTheEngineBoundASwitchShowsTheErrorPage) {
  struct Limit {
    Limit() { ::_putenv_s("KAVREL_PLAYER_ENGINE_LIMIT", "1"); }
    ~Limit() { ::_putenv_s("KAVREL_PLAYER_ENGINE_LIMIT", ""); }
  } limit;
  testing::VideoServer server(KAVREL_PLAYER_VIDEO);
  ASSERT_NE(server.Port(), 0);
  Play(server.Url(), u"Channel A");
  ASSERT_TRUE(PumpUntil(10000, [&] { return CurrentPhase() == Phase::kPlaying; }));

  Play(server.Url(), u"Channel B");
  EXPECT_EQ(CurrentPhase(), Phase::kError);
  EXPECT_EQ(Busy(), 0);
  Pump(100);
  constexpr std::uint32_t kErrorBackground = 0x280C0C;  // RGB(40, 12, 12)
  const auto pixels = Grab();
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(),
                          [](std::uint32_t p) { return (p & 0xFFFFFF) == kErrorBackground; }),
            static_cast<long>(pixels.size() / 2))
      << "no error page";

  ASSERT_TRUE(PumpUntil(10000, [&] { return Int(kDispRetiring) == 0; }));
  const bool held = Int(kDispEnginesHeld) > 0;
  std::printf("engines the media stack still holds: %d\n", Int(kDispEnginesHeld));
  Play(server.Url(), u"Channel C");
  if (held) {
    EXPECT_EQ(CurrentPhase(), Phase::kError);
    EXPECT_EQ(Busy(), 0);
  } else {
    EXPECT_TRUE(PumpUntil(10000, [&] { return CurrentPhase() == Phase::kPlaying; }));
  }

  ::_putenv_s("KAVREL_PLAYER_ENGINE_LIMIT", "");
  Play(server.Url(), u"Channel D");
  EXPECT_TRUE(PumpUntil(10000, [&] { return CurrentPhase() == Phase::kPlaying; }));
  EXPECT_EQ(Call(kDispStop), S_OK);
}

// Ten switches, each 200 ms after the new stream's first frame, then stop:
// every engine let go of finishes, play calls answer at once, and the
// control keeps less than a thread and two handles of its own per switch
// beyond what Media Foundation keeps of ten bare engines (measured after the
// control's). Counted once the process has settled, against the same counts
// after two switches, which start Media Foundation's shared queues.
TEST_F(PlayerControlTest, ChannelSwitchesLeaveNoThreadOrHandleBehind) {
  DWORD slowestCall = 0;
  // The server lives only through its switches, so its own connection
  // threads are not counted.
  auto switches = [&](int count) {
    testing::VideoServer server(KAVREL_PLAYER_VIDEO);
    ASSERT_NE(server.Port(), 0);
    for (int i = 0; i < count; ++i) {
      const DWORD before = ::GetTickCount();
      Play(server.Url(), i % 2 ? u"Channel A" : u"Channel B");
      slowestCall = std::max<DWORD>(slowestCall, ::GetTickCount() - before);
      EXPECT_TRUE(PumpUntil(10000, [&] { return CurrentPhase() == Phase::kPlaying; }))
          << "switch " << i;
      Pump(200);
    }
    EXPECT_EQ(Call(kDispStop), S_OK);
    // Every engine let go of finishes: a frozen shutdown never would.
    EXPECT_TRUE(PumpUntil(10000, [&] { return Int(kDispRetiring) == 0; }))
        << Int(kDispRetiring) << " engines still being let go of";
    EXPECT_TRUE(PumpUntil(10000, [&] { return server.OpenConnections() == 0; }));
  };
  switches(2);
  SettleThreads();
  const int threads = CountThreads(), handles = CountHandles();
  slowestCall = 0;  // the first play made the video device
  switches(10);
  SettleThreads();
  const int threadsKept = CountThreads() - threads, handlesKept = CountHandles() - handles;
  EXPECT_EQ(CurrentPhase(), Phase::kIdle);
  EXPECT_LT(slowestCall, 1000u) << "ms for the slowest play call";

  ASSERT_EQ(::MFStartup(MF_VERSION, MFSTARTUP_FULL), S_OK);
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(::D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                D3D11_CREATE_DEVICE_VIDEO_SUPPORT, nullptr, 0, D3D11_SDK_VERSION,
                                device.Receive(), nullptr, nullptr),
            S_OK);
  if (auto multithread = device.Query<ID3D10Multithread>(__uuidof(ID3D10Multithread))) {
    multithread->SetMultithreadProtected(TRUE);
  }
  UINT token = 0;
  ComPtr<IMFDXGIDeviceManager> manager;
  ASSERT_EQ(::MFCreateDXGIDeviceManager(&token, manager.Receive()), S_OK);
  ASSERT_EQ(manager->ResetDevice(device.Get(), token), S_OK);
  const std::wstring file = L"Z:" + Widen(KAVREL_PLAYER_VIDEO);
  PlayWithBareEngine(manager.Get(), file);  // its own first-use threads
  SettleThreads();
  const int bareThreads = CountThreads(), bareHandles = CountHandles();
  for (int i = 0; i < 10; ++i) PlayWithBareEngine(manager.Get(), file);
  SettleThreads();
  const int bareThreadsKept = CountThreads() - bareThreads;
  const int bareHandlesKept = CountHandles() - bareHandles;
  manager.Reset();
  device.Reset();
  ::MFShutdown();

  std::fprintf(stderr,
               "ten switches kept %d threads, %d handles; ten bare engines kept %d threads, %d "
               "handles; slowest play call %lu ms\n",
               threadsKept, handlesKept, bareThreadsKept, bareHandlesKept, slowestCall);
  // Measured here over thirty switches: Wine keeps about 0.8 threads and 3.7
  // handles of every engine let go of (the bare engines' figure), and the
  // network path about 0.35 threads and one handle more per switch. Thread
  // pools make the thread figure noisy: in seven runs of this test on a
  // loaded machine the control kept 2 to 12 threads more than the bare
  // engines. The control's own threads are checked above (every engine let
  // go of finishes); here a thread and a half per switch, or two handles,
  // would fail.
  EXPECT_LT(threadsKept, bareThreadsKept + 15);
  EXPECT_LT(handlesKept, bareHandlesKept + 20);
}

}  // namespace
}  // namespace kavrel::player
