// ZORVPlayerWnd: the client's main window and message hub.
//
// Built from "MainUI.xml" on the skinned-window base. Its creation starts
// the client's background parts in a fixed order (usage reporter, tray icon,
// server list and catalogue, channel column, programme guide, login session
// addresses, upgrade check, advertisements, player), then ends the splash
// and shows the window. It dispatches the skin's notifications
// (client/app_rules/main_commands.h), lays the skin out absolutely on every
// resize (main_layout.h), switches compact / normal / maximised / restored
// (size_modes.h) and stay-on-top, keeps the screen saver away while the
// player is busy, answers the client's window messages and timers
// (client/messages/client_messages.h), keeps the tray icon with its
// balloons, and closes in order: tray icon, exit record, logout, then
// "Advertise.exe" unless it closes for the updater.
//
// The channel column (channel_column.h) gets the channel list, play,
// session pulse and account-area notifications; the window does for it what
// only a window can (timers, the login window, the loading picture).
//
// Ownership: the window owns the player host, the programme guide, the
// upgrade check, the advertisement manager and the channel column; the
// player control goes with the window, the rest in ReleaseOwnedParts once
// the window is gone; the usage reporter it makes lives for
// the process; catalogue, login session and settings are the process's.
// Threads: the user-interface thread only; background work reaches the
// window through posted or sent messages.
#pragma once

#include <windows.h>

#include <memory>

#include "client/app/channel_column.h"
#include "client/app_rules/main_commands.h"
#include "client/app_rules/main_layout.h"
#include "client/app_rules/size_modes.h"
#include "client/app_rules/tray_icon_record.h"
#include "client/foundation/client_version.h"
#include "client/service/play_flow.h"
#include "ui/picture_ex.h"
#include "ui/skinned_window.h"

namespace kavrel {

class CAdManager;
class LoginSession;
class MessageTarget;
class PlayerHost;
class ProgrammeGuide;
class ServiceCatalog;
class SettingsFile;
class UpgradeCheck;
class UsageReporter;

constexpr char16_t kMainSkinFile[] = u"MainUI.xml";
constexpr wchar_t kMainWindowClass[] = L"UIFrame";
constexpr wchar_t kMainWindowName[] = L"KavrelPlayerWnd";
// The window property a second start looks for.
constexpr wchar_t kInstanceProperty[] = L"Kavrel";
constexpr UINT kAppIconId = 130;
constexpr char16_t kAdvertiseProgram[] = u"Advertise.exe";

// What the main window works with: the process-wide services in the
// program, other instances in tests.
struct MainWindowServices {
  ServiceCatalog* catalog;
  LoginSession* session;
  SettingsFile* settings;
  Effects effects;
  Text programFolder;  // with its final separator
};

class ZORVPlayerWnd : public CSkinnedWindow, public ChannelColumnWindow {
 public:
  explicit ZORVPlayerWnd(MainWindowServices services);
  ~ZORVPlayerWnd() override;

  // Frees the player host, the programme guide, the upgrade check, the
  // advertisement manager and the channel column. Call once the window is
  // destroyed (the message loop has ended): their workers may still send to
  // the window until its handle is gone.
  void ReleaseOwnedParts();

  // The splash thread to end (WM_QUIT) when the creation is done; 0: none.
  void SetSplashThread(DWORD threadId) { splashThreadId_ = threadId; }

  // State the tests and the other windows read.
  const LayoutConstants& Layout() const { return layout_; }
  const SizeModeState& SizeModes() const { return sizes_; }
  TrayIconRecord& Tray() { return tray_; }
  bool ClosingForUpgrade() const { return closingForUpgrade_; }
  ChannelColumn* Column() { return column_.get(); }
  PlayerHost* Player() { return player_.get(); }

  // The commands of the skin's notifications, the tray and the messages.
  void Execute(MainCommand command, CControlUI* sender);
  void EnterCompactMode();
  void EnterNormalMode();
  void SetStayOnTop(bool onTop);
  void StartUpdater(bool forced);
  void OpenHomePage();
  void OpenRenewalPage();
  void OpenFeedbackMail();
  void Logout();
  // Restores the window when minimised, else brings it to the top and
  // flashes its caption.
  void BringToFront();

  // ChannelColumnWindow.
  void StartTimer(unsigned id, unsigned periodMs) override;
  void StopTimer(unsigned id) override;
  void OpenLoginWindow() override;
  void MoveListLoadingPicture(const UiRect& rect) override;
  void ShowListLoadingPicture(bool show) override;
  void CloseUserChannelPanel() override;
  NativeWindow Window() const override { return reinterpret_cast<NativeWindow>(m_hWnd); }

  void Notify(TNotifyUI& msg) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return kMainWindowClass; }
  void OnBeforeSkin() override;
  LRESULT OnSkinBuilt() override;
  void OnRegionSet(int width, int height) override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnFinalMessage(HWND) override;

  // Creation step by step: the background parts in their order, then the
  // window's own finishing (title, icon, side view, loading pictures).
  // Tests replace the background parts with the steps they need, to create
  // the window without a service.
  virtual void StartBackgroundParts();
  void StartUsageReporter();
  void AddTrayIcon(const char16_t* tooltipKey);
  void StartService();
  void StartChannelColumn();
  void StartGuideAndSession();
  void StartUpgradeCheckAndAds();
  void StartPlayer();
  void EndSplashAndShow();
  void FinishCreation();
  virtual std::unique_ptr<PlayerHost> MakePlayerHost();

  // The closing sequence of WM_CLOSE; the window is destroyed after it.
  void CloseInOrder();

  // Pieces that are windows of their own and not built into the client yet:
  // each is the one place its window will be opened from.
  virtual void OpenTrayMenu();
  virtual void OpenAboutWindow();
  virtual void OpenRecommendationWindow();
  virtual void OpenUserChannelPanel();
  virtual void RunForcedUpgradeWindow();
  virtual void ShowAdvertisement(const Text& pagePath, const Text& showTime);
  virtual void RepeatLogin();
  // The programme guide panel: not built into the client yet.
  virtual void OnGuideMessage(UINT /*msg*/, WPARAM /*loaded*/) {}
  virtual void OnGuideTimer() {}
  virtual void OnGuideCommand(MainCommand) {}

  MainWindowServices services_;

 private:
  bool OnAppMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnSystemCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
  void OnTrayNotify(WPARAM wParam, LPARAM lParam);
  void OnUpgradeResult(LPARAM forced);
  void OnCatalogueReady();
  void NavigateSideView();
  void ApplyMaximised();
  void ApplyRestored();
  void ShowButtons(std::initializer_list<const char16_t*> shown,
                   std::initializer_list<const char16_t*> hidden);
  void ApplyModeChange(const ModeChange& change, std::initializer_list<const char16_t*> shown,
                       std::initializer_list<const char16_t*> hidden);
  UiSize WindowSize() const;
  UiSize ClientSize() const;
  void FitCaptionCommands();
  bool IsMaximised() const { return ::IsZoomed(m_hWnd) != FALSE; }

  LayoutConstants layout_;
  SizeModeState sizes_;
  TrayIconRecord tray_;
  std::shared_ptr<MessageTarget> target_;
  UsageReporter* reporter_ = nullptr;  // made here, never freed
  std::unique_ptr<PlayerHost> player_;
  std::unique_ptr<UpgradeCheck> upgrade_;
  std::unique_ptr<CAdManager> ads_;
  std::unique_ptr<ProgrammeGuide> guide_;
  std::unique_ptr<ChannelColumn> column_;
  CPictureEx gifTvList_;
  CPictureEx gifGuideList_;
  bool closingForUpgrade_ = false;
  DWORD splashThreadId_ = 0;
  UINT taskbarCreated_ = 0;
};

}  // namespace kavrel
