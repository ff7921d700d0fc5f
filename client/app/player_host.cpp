#include "client/app/player_host.h"

#include <utility>

#include "client/service/login_session.h"
#include "client/service/service_catalog.h"
#include "common/platform/program_folder.h"
#include "common/platform/win32/activation_context.h"
#include "player/player_clsid.h"

namespace kavrel {

namespace {

#ifdef KAVREL_PLAYER_CLSID
// Another player, chosen by the build setting KAVREL_PLAYER_CLASS_ID.
#define KAVREL_WIDEN2(x) L##x
#define KAVREL_WIDEN(x) KAVREL_WIDEN2(x)
constexpr wchar_t kPlayerClsidText[] = KAVREL_WIDEN(KAVREL_PLAYER_CLSID);
#else
// Our own player control. wchar_t is 16-bit on Windows: the same text.
const wchar_t* const kPlayerClsidText = reinterpret_cast<const wchar_t*>(player::kPlayerClsidText);
#endif

constexpr char16_t kIdlePage[] = u"logo.html";
constexpr char16_t kPlayerManifest[] = u"kavrel_player.manifest";
constexpr char16_t kPlayerLanguage[] = u"en_US";
constexpr char16_t kAuthAction[] = u"pcForceAuth.action";

}  // namespace

const wchar_t* PlayerClassIdText() { return kPlayerClsidText; }

const CLSID& PlayerClassId() {
  // The build setting is checked to parse when the program is configured;
  // a broken one leaves the null class id, which creates nothing.
  static const CLSID id = [] {
    CLSID parsed = CLSID_NULL;
    if (!ParseClsid(FromWide(kPlayerClsidText), parsed)) parsed = CLSID_NULL;
    return parsed;
  }();
  return id;
}

Text PlayerManifestPath() { return ProgramFolder() + kPlayerManifest; }

LRESULT PlayerControl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY && IsCreated()) Invoke(kPlayerStop);
  return COleControlHost::HandleMessage(msg, wParam, lParam);
}

PlayerHost::PlayerHost(LoginSession& session, ServiceCatalog& catalog, const CLSID& clsid,
                       Text manifestPath)
    : session_(session),
      catalog_(catalog),
      clsid_(clsid),
      manifestPath_(std::move(manifestPath)),
      sleep_([](unsigned ms) { ::Sleep(ms); }) {}

PlayerHost::~PlayerHost() { Free(); }

int PlayerHost::CreateControl(HWND parent, const RECT& rect, bool withAccount) {
  if (control_.GetHWND()) {
    control_.Show(false);
    control_.Destroy();
  }
  // A class that is not installed leaves no control: the calls below then
  // go nowhere and the wait runs out, as the client expects of a missing
  // player.
  MakeControl(parent, rect);
  Configure(withAccount);
  control_.Invoke(kPlayerStart);
  const bool ready = WaitUntilReady();
  control_.Show(true);
  return ready ? 1 : 0;
}

void PlayerHost::MakeControl(HWND parent, const RECT& rect) {
  bool throughManifest = false;
  {
    // Active on this thread for the creation only: the control's in-place
    // activation happens inside Create too.
    ScopedActivationContext manifest(AsWide(manifestPath_));
    throughManifest = manifest.Active();
    if (control_.Create(parent, rect, clsid_, kPlayerWindowName, WS_CHILD, 0)) return;
  }
  // The manifest did not give a control: a class it does not list was
  // looked up as registered already, but one it lists whose DLL cannot be
  // loaded was not.
  if (throughManifest) control_.Create(parent, rect, clsid_, kPlayerWindowName, WS_CHILD, 0);
}

void PlayerHost::Configure(bool withAccount) {
  control_.Invoke(kPlayerSetIdlePage, {DispArg::Str(ProgramFolder() + kIdlePage)});
  control_.Invoke(kPlayerSetLanguage, {DispArg::Str(kPlayerLanguage)});
  if (!withAccount) return;
  Text address = catalog_.PlayerAuthBase();
  if (address.empty()) return;
  Text userId, password, error;
  if (!session_.GetCredentials(userId, password, error)) return;
  address += kAuthAction;
  control_.Invoke(kPlayerSetAuthAddress, {DispArg::Str(address)});
  control_.Invoke(kPlayerSetUserId, {DispArg::Str(userId)});
  control_.Invoke(kPlayerSetPassword, {DispArg::Str(password)});
}

bool PlayerHost::WaitUntilReady() {
  // No sleep at all when the first answer is already "ready".
  std::int32_t state = QueryState(kPlayerStateReady);
  unsigned waited = 0;
  while (state != 1 && waited < kPlayerReadyWaitMs) {
    sleep_(kPlayerReadyPollMs);
    state = QueryState(kPlayerStateReady);
    waited += kPlayerReadyPollMs;
  }
  // Ready only in time: an answer 1 on the poll that reaches the limit
  // counts as the wait running out.
  return state == 1 && waited < kPlayerReadyWaitMs;
}

void PlayerHost::StartIn(HWND mainWindow) {
  const bool signedIn = session_.IsSignedIn();
  const int result = CreateControl(mainWindow, kPlayerStartRect, signedIn);
  ready_ = signedIn ? result : 0;
  parent_ = mainWindow;
  control_.Move(kPlayerStartRect);
  control_.Show(false);
}

RECT PlayerHost::ControlRectInParent() const {
  HWND window = control_.GetHWND();
  if (!window) return control_.GetRect();
  RECT rect;
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void PlayerHost::Play(const Text& streamAddress, const Text& channelName) {
  Stop();
  if (ready_ == 0) {
    HWND parent = parent_ ? parent_ : ::GetParent(control_.GetHWND());
    // The result is kept but not waited on: playback is asked for anyway.
    ready_ = CreateControl(parent, ControlRectInParent(), true);
  }
  control_.Invoke(kPlayerSetStream, {DispArg::Str(streamAddress)});
  control_.Invoke(kPlayerSetChannelName, {DispArg::Str(channelName)});
  control_.Invoke(kPlayerPlay);
}

void PlayerHost::Stop() {
  session_.SetTvCode(Text());
  session_.SetClassifyCode(Text());
  control_.Invoke(kPlayerStop);
  control_.Invoke(kPlayerSetStream, {DispArg::Str(u"")});
  control_.Invoke(kPlayerSetChannelName, {DispArg::Str(u"")});
}

std::int32_t PlayerHost::QueryState(std::int32_t selector) {
  std::int32_t state = 0;
  if (!control_.InvokeInt(kPlayerQueryState, {DispArg::Int(selector)}, state)) return 0;
  return state;
}

void PlayerHost::Free() {
  if (!control_.GetHWND()) return;
  // The player is stopped while it still has its window.
  control_.Invoke(kPlayerStop);
  control_.Destroy();
}

}  // namespace kavrel
