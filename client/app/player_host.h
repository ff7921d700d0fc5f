// PlayerHost: the main window's host of the stream player control.
//
// The control is a COM control created by class identifier inside the child
// window "TiverbPlayer" of the main window and driven only by automation
// calls by dispatch id: configuration (idle page, language, and with an
// account the player's authorisation address, user id and password), a
// start call, then a ready wait that polls the state query every 10 ms for
// at most 5000 ms (ready only when the answer 1 comes before the wait has
// reached 5000 ms). Playing stops the previous stream, re-creates the control
// with the account when it is not ready, and hands it the stream address and
// the channel name. Stopping also forgets the session's current channel.
//
// When the control's class is not installed, every call goes nowhere, the
// ready wait runs its full length and the client goes on without video;
// each later play tries the creation again.
//
// The class identifier is a build setting (KAVREL_PLAYER_CLASS_ID, see
// client/app/player_host.cmake), by default our own player control. The
// control needs no registration: the installation ships
// kavrel_player.manifest beside kavrel_player.dll in the program folder,
// and the creation runs inside the activation context made from it, so COM
// finds the class through the manifest. A class the manifest does not list
// (another player's) is still found as registered while the context is
// active. Without that file, when no context can be made from it, or when
// the creation through it fails (the manifest lists the class but its DLL
// cannot be loaded), the class is created as registered. The program's own
// manifest does not name the player: the program must start without it.
//
// The sleeper of the ready wait is injectable so tests count the polls
// instead of waiting.
//
// Threads: everything runs on the main window's thread, which has COM
// initialised; the ready wait blocks it (no messages are processed meanwhile).
// The activation context is active on that thread only while the control is
// created.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "common/platform/text.h"
#include "ui/ole_host.h"

namespace kavrel {

class LoginSession;
class ServiceCatalog;

// The control's automation methods the client calls.
enum PlayerDispatchId : DISPID {
  kPlayerSetIdlePage = 115,    // full path of "logo.html"
  kPlayerSetLanguage = 61,     // "en_US"
  kPlayerSetAuthAddress = 81,  // authorisation base + "pcForceAuth.action"
  kPlayerSetUserId = 41,
  kPlayerSetPassword = 51,
  kPlayerStart = 112,          // after configuration
  kPlayerQueryState = 105,     // integer selector -> integer
  kPlayerSetStream = 11,       // stream address; empty text clears
  kPlayerSetChannelName = 21,  // channel name; empty text clears
  kPlayerPlay = 100,
  kPlayerStop = 101,
};

// Selectors of the state query.
constexpr std::int32_t kPlayerStateReady = 1;  // answers 1 when ready for use
constexpr std::int32_t kPlayerStateBusy = 2;   // non-zero: keep the screen saver away

constexpr wchar_t kPlayerWindowName[] = L"TiverbPlayer";
constexpr unsigned kPlayerReadyPollMs = 10;
constexpr unsigned kPlayerReadyWaitMs = 5000;

// Where the main window puts the control at its creation (client
// coordinates); its layout moves it from then on.
constexpr RECT kPlayerStartRect = {2, 25, 583, 500};

// The class identifier the client hosts, from the build setting.
const CLSID& PlayerClassId();
// The player's registration-free manifest: kavrel_player.manifest in the
// program folder.
Text PlayerManifestPath();
// Its text form, "{xxxxxxxx-...}".
const wchar_t* PlayerClassIdText();

// The container window of the control. Destroyed with its parent (the main
// window closing) it stops the player first, as PlayerHost::Free does, so a
// playing stream never outlives its window unstopped.
class PlayerControl : public COleControlHost {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelPlayerControl"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class PlayerHost {
 public:
  using Sleeper = std::function<void(unsigned milliseconds)>;

  // A host with no control yet, ready 0, no parent. The session gives the
  // account, the catalogue the player's authorisation base address; the
  // control is created through the manifest `manifestPath` when it can be.
  PlayerHost(LoginSession& session, ServiceCatalog& catalog, const CLSID& clsid = PlayerClassId(),
             Text manifestPath = PlayerManifestPath());
  // Frees the control (stop first) when it still has a window.
  ~PlayerHost();
  PlayerHost(const PlayerHost&) = delete;
  PlayerHost& operator=(const PlayerHost&) = delete;

  // The ready wait sleeps through this; ::Sleep by default.
  void SetSleeper(Sleeper sleeper) { sleep_ = std::move(sleeper); }

  // Creates (or re-creates) the control as a hidden child of `parent` in
  // `rect`, configures it (with the signed-in account when `withAccount`),
  // starts it, waits until it is ready and shows it. 1 when it answered
  // ready within the wait, 0 otherwise.
  int CreateControl(HWND parent, const RECT& rect, bool withAccount);

  // What the main window does at its creation: the control in
  // kPlayerStartRect, with the account when a viewer is signed in (the ready
  // flag then takes the result, else it is 0), the main window remembered
  // as parent, and the control hidden until the main window shows it.
  void StartIn(HWND mainWindow);

  // Stops, re-creates the control with the account when not ready, then
  // plays `streamAddress` under `channelName`.
  void Play(const Text& streamAddress, const Text& channelName);
  // Forgets the session's current channel and stops the control.
  void Stop();
  // The state query; 0 when the control does not answer.
  std::int32_t QueryState(std::int32_t selector);
  // Stops the control and destroys it with its window. Later calls do nothing
  // until a new creation.
  void Free();

  int Ready() const { return ready_; }
  // Logging out sets 0, so that the next play configures the new account.
  void SetReady(int ready) { ready_ = ready; }
  HWND Parent() const { return parent_; }
  void SetParent(HWND parent) { parent_ = parent; }
  PlayerControl& Control() { return control_; }

 private:
  // The control in a new window: through the manifest, else as registered.
  void MakeControl(HWND parent, const RECT& rect);
  void Configure(bool withAccount);
  bool WaitUntilReady();
  RECT ControlRectInParent() const;

  LoginSession& session_;
  ServiceCatalog& catalog_;
  CLSID clsid_;
  Text manifestPath_;
  Sleeper sleep_;
  PlayerControl control_;
  HWND parent_ = nullptr;
  int ready_ = 0;
};

}  // namespace kavrel
