/*
 * The application's main window, built on the skinned window. Once the skin is built it starts, in
 * a fixed order, the usage reporter, tray icon, service catalogue, channel column, programme guide
 * and session, upgrade check, ads and player control, then ends the splash and shows itself. Skin
 * notifications become MainCommand values: list and paging commands go to the channel column, the
 * rest run in Execute. Window messages pass through OnMessage, which hands system commands to
 * OnSystemCommand and messages from WM_USER up to OnAppMessage. WM_CLOSE runs CloseInOrder,
 * OnFinalMessage frees the player control, and the destructor releases the threaded parts last.
 */
#include "client/app/main_window.h"

#include <windowsx.h>

#include <cwctype>

#include "client/ads/ad_manager.h"
#include "client/app/app_commands.h"
#include "client/app/login_windows.h"
#include "client/app/player_host.h"
#include "client/app/web_pages.h"
#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/messages/client_messages.h"
#include "client/service/login_session.h"
#include "client/service/programme_guide.h"
#include "client/service/server_list.h"
#include "client/service/service_catalog.h"
#include "client/service/upgrade_check.h"
#include "client/stats/usage_reporter.h"
#include "common/platform/files.h"
#include "common/platform/window_message_target.h"
#include "common/text/text_table.h"
#include "ui/ole_host.h"

namespace kavrel {
namespace {

// Fetches the text for a key from the single TextTable instance; used for the caption, tray
// tooltip, balloon title and message boxes.
Text Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

// Both loading pictures made in FinishCreation are given this same control id.
constexpr UINT kPictureControlId = 0xFFFF;
// Where the player control goes once made, until the first layout.
constexpr RECT kPlayerCreationRect = {2, 25, 2 + 581, 25 + 475};

// Copies the four edges one for one; used for the player control and the list loading picture.
RECT ToRect(const UiRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// The base gets services.effects before services is moved, because base initialisers run first.
// tray_ binds to the tray through the member services_, which works only while services_ is
// declared before tray_.
ZORVPlayerWnd::ZORVPlayerWnd(MainWindowServices services)
    : CSkinnedWindow(kMainSkinFile, services.effects),
      services_(std::move(services)),
      tray_(*services_.effects.tray) {}

// The tray icon goes first, then the window, and only after that the parts that own threads.
ZORVPlayerWnd::~ZORVPlayerWnd() {
  tray_.Delete();
  Destroy();
  ReleaseOwnedParts();
}

// --- creation ---------------------------------------------------------------

void ZORVPlayerWnd::OnBeforeSkin() {
  ::ShowWindow(m_hWnd, SW_HIDE);
  ::SetPropW(m_hWnd, kInstanceProperty, reinterpret_cast<HANDLE>(1));
}

// target_ must exist before StartBackgroundParts, because the catalogue, guide, upgrade check, ads
// and login window are all handed it to report back to this window.
LRESULT ZORVPlayerWnd::OnSkinBuilt() {
  target_ = std::make_shared<WindowMessageTarget>(m_hWnd);
  // A zero result leaves taskbarCreated_ unset, and OnMessage and OnAppMessage then never match
  // it.
  taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  StartBackgroundParts();
  FinishCreation();
  return 0;
}

// The order matters: the reporter comes first so later steps can record, and the catalogue comes
// before the column, guide and session, which read its server and uuid. The player control comes
// last. Launch timing is recorded before the splash ends and the window shows.
void ZORVPlayerWnd::StartBackgroundParts() {
  StartUsageReporter();
  AddTrayIcon(u"WND_CAPTION_TEXT");
  StartService();
  StartChannelColumn();
  StartGuideAndSession();
  StartUpgradeCheckAndAds();
  StartPlayer();
  if (reporter_) reporter_->RecordLaunchTiming(true);
  EndSplashAndShow();
}

// reporter_ is a plain pointer, later shared with the channel column.
void ZORVPlayerWnd::StartUsageReporter() {
  // The reporter notes its creation time as it is made.
  reporter_ = new UsageReporter(ReadStatisticsServerAddress(*services_.settings));
}

void ZORVPlayerWnd::StartService() {
  ServiceCatalog& catalog = *services_.catalog;
  // WM_CATALOGUE_READY is the message the catalogue is given for later readiness; OnAppMessage
  // turns it into OnCatalogueReady.
  catalog.Init(target_.get(), WM_CATALOGUE_READY, ReadServerList(*services_.settings));
  // The server counts as reached whenever Init leaves any result other than kCatalogueEmpty.
  if (reporter_ && catalog.catalogResult() != kCatalogueEmpty) reporter_->RecordServerReached();
}

// The host is bound to the session and catalogue. Whichever of StartChannelColumn and StartPlayer
// runs first creates it, and the null checks there keep it to one host.
std::unique_ptr<PlayerHost> ZORVPlayerWnd::MakePlayerHost() {
  return std::make_unique<PlayerHost>(*services_.session, *services_.catalog);
}

void ZORVPlayerWnd::StartChannelColumn() {
  // The host exists from here on (the column plays through it); its control
  // is made last, in StartPlayer.
  if (!player_) player_ = MakePlayerHost();
  // The column gets the player host, tray and reporter as plain pointers, plus the single
  // ExpiryWarnings instance.
  ChannelColumnServices columnServices{
      services_.catalog, services_.session,           player_.get(),     &tray_,
      reporter_,         &ExpiryWarnings::Instance(), services_.effects, nullptr};
  // The column is given this window itself, so it can call back into StartTimer, StopTimer and the
  // list loading picture methods below.
  column_ = std::make_unique<ChannelColumn>(PaintManager(), *this, columnServices);
  column_->ShowChannelList();
}

void ZORVPlayerWnd::StartGuideAndSession() {
  // Both values are copied once here, and the guide and session start with the same pair until
  // OnCatalogueReady rebinds them.
  const Text server = services_.catalog->currentServer();
  const Text uuid = services_.catalog->uuid();
  // The guide shares ownership of target_, while most other parts receive only its raw pointer.
  guide_ = std::make_unique<ProgrammeGuide>(uuid, server, target_);
  OnGuideMessage(0, 0);  // the now-playing view from what is cached, without a load
  services_.session->Reset(server, uuid);
}

void ZORVPlayerWnd::StartUpgradeCheckAndAds() {
  const Text server = services_.catalog->currentServer();
  // The check gets the server and kClientVersion. OnAppMessage handles WM_UPGRADE_RESULT through
  // OnUpgradeResult.
  upgrade_ = UpgradeCheck::Start(target_.get(), server, kClientVersion);
  ads_ = std::make_unique<CAdManager>(server, target_);
}

// The control is created as a child of this window at kPlayerCreationRect and kept hidden.
// EndSplashAndShow reveals it after the main window appears, and OnRegionSet moves it on each
// layout.
void ZORVPlayerWnd::StartPlayer() {
  if (!player_) player_ = MakePlayerHost();
  player_->StartIn(m_hWnd);
  player_->Control().Move(kPlayerCreationRect);
  player_->Control().Show(false);
}

// The splash runs on its own thread, and WM_QUIT posted there ends its message loop. A zero id
// means there is no splash to end.
void ZORVPlayerWnd::EndSplashAndShow() {
  if (splashThreadId_) ::PostThreadMessageW(splashThreadId_, WM_QUIT, 0, 0);
  ::ShowWindow(m_hWnd, SW_SHOW);
  ::SetFocus(m_hWnd);
  // Shown only after the main window itself is visible.
  if (player_) player_->Control().Show(true);
}

// Runs after StartBackgroundParts in OnSkinBuilt, so the window is already on screen when the
// caption, icon and side view are set.
void ZORVPlayerWnd::FinishCreation() {
  Text caption = Lookup(u"WND_CAPTION_TEXT");
  ::SetWindowTextW(m_hWnd, AsWide(caption));
  SetIcon(kAppIconId);
  NavigateSideView();

  // Pairs a loading picture with its GIF file and the skin control drawn behind it.
  struct LoadingPicture {
    CPictureEx* picture;
    const char16_t* file;
    const char16_t* background;
  };
  // Each picture starts visible at 19 by 20 at the origin. On a successful load it is drawn once
  // and hidden, along with its background; on a failed load neither is hidden. The column later
  // places and shows gifTvList_ through the methods below.
  for (LoadingPicture p :
       {LoadingPicture{&gifGuideList_, u"frame_channel_notice_load.gif", u"noticeloadgifbk"},
        LoadingPicture{&gifTvList_, u"frame_channel_list_load.gif", u"listloadgifbk"}}) {
    p.picture->Create(m_hWnd, RECT{0, 0, 19, 20}, kPictureControlId,
                      WS_CHILD | WS_VISIBLE | SS_CENTER);
    if (p.picture->Load(CControlManagerUI::ResolveResource(p.file))) {
      p.picture->Draw();
      p.picture->Show(false);
      if (CControlUI* background = FindControl(p.background)) background->SetVisible(false);
    }
  }
  // The channel list's vertical scroll bar gets a fixed width of zero.
  if (auto* list = Find<CListUI>(u"channellist"))
    if (CScrollBarUI* bar = list->GetVerticalScrollBar()) bar->SetFixedWidth(0);
}

// The icon comes from the paint manager's instance. The window handle and icon go to the tray as
// opaque integers. This runs at start-up and again when the taskbar is recreated.
void ZORVPlayerWnd::AddTrayIcon(const char16_t* tooltipKey) {
  HICON icon = ::LoadIconW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(kAppIconId));
  tray_.Add(reinterpret_cast<NativeWindow>(m_hWnd), Lookup(tooltipKey),
            reinterpret_cast<std::uintptr_t>(icon));
}

// The address is built from the enciphered kSideAdKey setting and the program folder. Without the
// "iewnd" browser control or with an empty address, nothing is loaded. WM_AD_READY with wParam 0
// runs this again.
void ZORVPlayerWnd::NavigateSideView() {
  CWebBrowserHost* browser = WebBrowserOf(FindControl(u"iewnd"));
  if (!browser) return;
  const Text address = SideViewAddress(
      services_.settings->ReadValue(kSideAdKey, ValueCoding::Enciphered), services_.programFolder);
  if (address.empty()) return;
  browser->Navigate(address);
}

// --- layout and size modes ----------------------------------------------------

void ZORVPlayerWnd::OnRegionSet(int width, int height) {
  // The layout depends on both the current mode in layout_ and the new size. Names the skin does
  // not contain are skipped.
  MainLayout layout = ComputeMainLayout(layout_, width, height);
  for (const PlacedControl& placed : layout.controls)
    if (CControlUI* control = FindControl(placed.name)) control->SetPos(placed.rect);
  if (player_) player_->Control().Move(ToRect(layout.player));
  if (column_) column_->PlaceListLoadingViews();
  FitCaptionCommands();
}

// The caption's commands give way to the account and window buttons; one
// that no longer fits wholly beside them is hidden rather than shown cut
// off, and shows again when the window grows.
void ZORVPlayerWnd::FitCaptionCommands() {
  // Example: area 100 to 300, insets 4, padding 2, widths 60, 80 and 90. 104+60=164 fits within
  // 296; then 166+80=246 fits; then 248+90=338 does not, so the third is hidden. A hidden command
  // still advances x, so every later command is judged as if the hidden one still took its space.
  auto* commands = dynamic_cast<CContainerUI*>(FindControl(u"captionleft"));
  if (!commands) return;
  const UiRect area = commands->GetPos();
  int x = area.left + commands->GetInset().left;
  for (int i = 0; i < commands->GetCount(); ++i) {
    CControlUI* command = commands->GetItemAt(i);
    const int width = command->GetFixedWidth();
    if (width <= 0) continue;  // the stretching rest of the strip
    command->SetVisible(x + width <= area.right - commands->GetInset().right);
    x += width + commands->GetChildPadding();
  }
}

// Includes the frame; the mode functions work from this outer size.
UiSize ZORVPlayerWnd::WindowSize() const {
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  return UiSize{r.right - r.left, r.bottom - r.top};
}

// Client area only. This is what SaveClientSize keeps before a maximise.
UiSize ZORVPlayerWnd::ClientSize() const {
  RECT r{};
  ::GetClientRect(m_hWnd, &r);
  return UiSize{r.right - r.left, r.bottom - r.top};
}

// The shown list is applied first, so a name in both lists ends hidden. Names the skin lacks are
// skipped.
void ZORVPlayerWnd::ShowButtons(std::initializer_list<const char16_t*> shown,
                                std::initializer_list<const char16_t*> hidden) {
  for (const char16_t* name : shown)
    if (CControlUI* c = FindControl(name)) c->SetVisible(true);
  for (const char16_t* name : hidden)
    if (CControlUI* c = FindControl(name)) c->SetVisible(false);
}

void ZORVPlayerWnd::EnterCompactMode() {
  // The namespace qualifier is needed: unqualified, the name would find this member and recurse.
  // The free function decides the change, and this method applies it.
  ApplyModeChange(kavrel::EnterCompactMode(sizes_, layout_, IsMaximised(), WindowSize()),
                  {u"normalbtn", u"showbtn"}, {u"cutbtn", u"hidebtn", u"infolayout"});
}

void ZORVPlayerWnd::EnterNormalMode() {
  // The mirror of EnterCompactMode, with the two button sets swapped.
  ApplyModeChange(kavrel::EnterNormalMode(sizes_, layout_, IsMaximised(), WindowSize()),
                  {u"cutbtn", u"hidebtn", u"infolayout"}, {u"normalbtn", u"showbtn"});
}

void ZORVPlayerWnd::ApplyModeChange(const ModeChange& change,
                                    std::initializer_list<const char16_t*> shown,
                                    std::initializer_list<const char16_t*> hidden) {
  // When the mode functions report no change, the buttons, minimum size and window size are all
  // left alone.
  if (!change.changed) return;
  ShowButtons(shown, hidden);
  PaintManager().SetMinInfo(change.minSize);
  // The flags keep the window's position and z-order and do not activate it; only its size
  // changes.
  if (change.resize)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, change.newSize.cx, change.newSize.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessage(WM_SIZE, 0, 0);  // the layout again, for the new panel width
}

void ZORVPlayerWnd::ApplyMaximised() {
  // Records the maximised state in sizes_ so that SizeAfterRestore can use it later.
  NoteMaximised(sizes_);
  ShowButtons({u"resbtn"}, {u"maxbtn"});
}

void ZORVPlayerWnd::ApplyRestored() {
  ShowButtons({u"maxbtn"}, {u"resbtn"});
  UiSize size;
  // The window is resized only when SizeAfterRestore returns true and fills in size.
  if (SizeAfterRestore(sizes_, layout_, size))
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The same call sets or clears topmost; the flags leave position and size as they are.
void ZORVPlayerWnd::SetStayOnTop(bool onTop) {
  ::SetWindowPos(m_hWnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
  if (onTop)
    ShowButtons({u"notopbtn"}, {u"topbtn"});
  else
    ShowButtons({u"topbtn"}, {u"notopbtn"});
}

// The instances service raises this window by its Window() handle; tray clicks and WM_SHOW_MAIN
// both come here.
void ZORVPlayerWnd::BringToFront() { services_.effects.instances->BringForward(Window()); }

// --- notifications ------------------------------------------------------------

void ZORVPlayerWnd::Notify(TNotifyUI& msg) {
  // Notifications without a sender are dropped.
  if (!msg.pSender) return;
  Text name = msg.pSender->GetName();
  // For row clicks the sender's own name is replaced by the name of its grandparent list. A row
  // with no parent or grandparent yields an empty name.
  if (msg.sType == u"itemclick" || msg.sType == u"itemdoubleclick") {
    // A row belongs to the list that owns the body it sits in.
    CControlUI* body = msg.pSender->GetParent();
    CControlUI* list = body ? body->GetParent() : nullptr;
    name = list ? list->GetName() : Text();
  }
  MainCommand command = CommandForNotification(msg.sType, name);
  // The list, group and paging commands go to the column with the whole message; all others run in
  // Execute.
  switch (command) {
    case MainCommand::PlayFromGuide:
    case MainCommand::PlayFromList:
    case MainCommand::SelectGroup:
    case MainCommand::RetryListLoad:
    case MainCommand::PageUp:
    case MainCommand::PageDown:
      if (column_) column_->Notify(msg);
      return;
    default: Execute(command, msg.pSender);
  }
}

void ZORVPlayerWnd::Execute(MainCommand command, CControlUI*) {
  switch (command) {
    case MainCommand::Close: PostMessage(WM_CLOSE, 1); return;
    case MainCommand::Maximise:
      // The client size is saved before maximising so that a later restore can go back to it.
      SaveClientSize(sizes_, ClientSize());
      SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      return;
    case MainCommand::Restore: SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0); return;
    case MainCommand::Minimise: SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); return;
    case MainCommand::CompactMode: EnterCompactMode(); return;
    case MainCommand::NormalMode: EnterNormalMode(); return;
    case MainCommand::StayOnTop: SetStayOnTop(true); return;
    case MainCommand::StopStayingOnTop: SetStayOnTop(false); return;
    case MainCommand::OpenApps: OpenRecommendationWindow(); return;
    case MainCommand::OpenHomePage: OpenHomePage(); return;
    // IsSignedIn is asked again after OpenLoginWindow, so the user channel panel opens only if a
    // session exists by then.
    case MainCommand::QueryUser:
      if (!services_.session->IsSignedIn()) OpenLoginWindow();
      if (services_.session->IsSignedIn()) OpenUserChannelPanel();
      return;
    case MainCommand::FeedbackMail: OpenFeedbackMail(); return;
    case MainCommand::StartUpdater: StartUpdater(false); return;
    case MainCommand::OpenLogin: OpenLoginWindow(); return;
    case MainCommand::Logout: Logout(); return;
    case MainCommand::OpenRegisterPage:
      OpenServicePage(services_.effects, RegisterPage(*services_.settings), Window());
      return;
    case MainCommand::OpenPasswordPage:
      OpenServicePage(services_.effects, AccountPage(*services_.session, *services_.settings),
                      Window());
      return;
    case MainCommand::RetryGuideLoad:
    case MainCommand::GuideNowPlaying:
    case MainCommand::GuideNextProgrammes:
    case MainCommand::GuideDay1:
    case MainCommand::GuideDay2:
    case MainCommand::GuideDay3:
    // All guide commands share one handler, which tells them apart by command.
    case MainCommand::ShowChannelGuide: OnGuideCommand(command); return;
    default: return;
  }
}

// --- commands -----------------------------------------------------------------

void ZORVPlayerWnd::StartUpdater(bool forced) {
  // forced is true only when WM_START_UPDATER arrives with wParam 1.
  CommandContext context{services_.effects, services_.settings, services_.programFolder, Window()};
  switch (kavrel::StartUpdater(context)) {
    case UpdaterStart::BroughtForward:
    case UpdaterStart::Started:
      // Marks the close as being for an upgrade, so CloseInOrder stops before starting the
      // advertise program.
      closingForUpgrade_ = true;
      PostMessage(WM_CLOSE, 1);
      return;
    case UpdaterStart::StartFailed: return;
    // When the updater is missing, the user sees a message, and the client closes only if the
    // upgrade was forced.
    case UpdaterStart::Missing:
      ShowMessage(Lookup(u"WND_BUT_NOUPGRADE"));
      if (forced) PostMessage(WM_CLOSE, 1);
      return;
  }
}

// These page and mail commands each build the same four-part context from the services and the
// window handle.
void ZORVPlayerWnd::OpenHomePage() {
  kavrel::OpenHomePage({services_.effects, services_.settings, services_.programFolder, Window()});
}

void ZORVPlayerWnd::OpenRenewalPage() {
  kavrel::OpenRenewalPage(
      {services_.effects, services_.settings, services_.programFolder, Window()});
}

void ZORVPlayerWnd::OpenFeedbackMail() {
  kavrel::OpenFeedbackMail(
      {services_.effects, services_.settings, services_.programFolder, Window()});
}

void ZORVPlayerWnd::Logout() {
  // Without a column, logout does nothing here.
  if (column_) column_->Logout();
}

// --- what only the window does for the channel column ---------------------------

void ZORVPlayerWnd::StartTimer(unsigned id, unsigned periodMs) {
  ::SetTimer(m_hWnd, id, periodMs, nullptr);
}

// Timers started through StartTimer come back as WM_TIMER, and OnMessage dispatches them by id.
void ZORVPlayerWnd::StopTimer(unsigned id) { ::KillTimer(m_hWnd, id); }

// Only the channel list's loading picture is exposed to the column.
void ZORVPlayerWnd::MoveListLoadingPicture(const UiRect& rect) { gifTvList_.Move(ToRect(rect)); }

void ZORVPlayerWnd::ShowListLoadingPicture(bool show) { gifTvList_.Show(show); }

void ZORVPlayerWnd::OpenLoginWindow() {
  LoginContext context{services_.session, services_.settings, m_hWnd, target_.get(),
                       services_.effects};
  // A login window that cannot be made ends the client.
  if (!kavrel::OpenLoginWindow(context)) PostMessage(WM_CLOSE, 1);
}

// Reached from WM_RELOGIN.
void ZORVPlayerWnd::RepeatLogin() { kavrel::RepeatLogin(); }

// The windows below are opened from here once they are part of the client.
void ZORVPlayerWnd::CloseUserChannelPanel() {}
void ZORVPlayerWnd::OpenTrayMenu() {}
void ZORVPlayerWnd::OpenAboutWindow() {
  if (::IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
}
void ZORVPlayerWnd::OpenRecommendationWindow() {
  if (::IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
}
void ZORVPlayerWnd::OpenUserChannelPanel() {}
void ZORVPlayerWnd::RunForcedUpgradeWindow() {
  // A forced upgrade whose window cannot be made ends the client.
  PostMessage(WM_CLOSE, 1);
}
void ZORVPlayerWnd::ShowAdvertisement(const Text&, const Text&) {}

// --- messages -----------------------------------------------------------------

void ZORVPlayerWnd::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
  // Only this client's tray icon counts. lParam carries the mouse or balloon event.
  if (wParam != kTrayIconId) return;
  switch (static_cast<UINT>(lParam)) {
    case WM_RBUTTONUP: OpenTrayMenu(); return;
    case WM_LBUTTONDOWN: BringToFront(); return;
    // The balloon replays the message stored with it. For the upgrade balloon that is
    // WM_UPGRADE_BALLOON_CLICK with wParam 0, which OnAppMessage turns into WM_START_UPDATER 0,
    // and so into StartUpdater(false).
    case kBalloonUserClick:
      if (tray_.BalloonClickMessage() != kNoBalloonMessage)
        SendMessage(static_cast<UINT>(tray_.BalloonClickMessage()), tray_.BalloonClickWParam(),
                    tray_.BalloonClickLParam());
      return;
    default: return;
  }
}

void ZORVPlayerWnd::OnUpgradeResult(LPARAM forced) {
  // A forced upgrade first restores a minimised window. Any other value only shows the balloon,
  // whose text is empty when there is no upgrade_.
  if (forced == 1) {
    if (::IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
    RunForcedUpgradeWindow();
    return;
  }
  tray_.ShowBalloon(Lookup(u"TRAY_TIP_TITLE"), upgrade_ ? upgrade_->UpgradeMessage() : Text(),
                    WM_UPGRADE_BALLOON_CLICK, 0);
}

// After the catalogue reloads, the session and guide are rebound to its current uuid and server,
// and the channel list is shown again.
void ZORVPlayerWnd::OnCatalogueReady() {
  ServiceCatalog& catalog = *services_.catalog;
  const Text uuid = catalog.uuid();
  const Text server = catalog.currentServer();
  services_.session->Rebind(uuid, server);
  if (guide_) guide_->Rebind(uuid, server);
  if (column_) column_->ShowChannelList();
}

bool ZORVPlayerWnd::OnAppMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Every handled message returns 0 unless a handler sets another result.
  result = 0;
  switch (msg) {
    case WM_TRAY_NOTIFY: OnTrayNotify(wParam, lParam); return true;
    case WM_APP_CLOSE: PostMessage(WM_CLOSE, 1); return true;
    case WM_START_UPDATER: StartUpdater(wParam == 1); return true;
    case WM_SHOW_MAIN: BringToFront(); return true;
    case WM_SHOW_ABOUT: OpenAboutWindow(); return true;
    case WM_SHOW_APPS: OpenRecommendationWindow(); return true;
    case WM_OPEN_HOMEPAGE: OpenHomePage(); return true;
    // wParam 0 makes the updater start unforced.
    case WM_UPGRADE_BALLOON_CLICK: SendMessage(WM_START_UPDATER, 0, 0); return true;
    case WM_UPGRADE_RESULT: OnUpgradeResult(lParam); return true;
    case WM_AD_READY:
      // wParam 0 means only the side view needs to reload. Otherwise wParam, and lParam when
      // non-zero, point to texts.
      if (wParam == 0) {
        NavigateSideView();
      } else {
        // The texts stay the sender's: copy them before returning.
        const Text showTime = *reinterpret_cast<const Text*>(wParam);
        const Text pagePath = lParam ? *reinterpret_cast<const Text*>(lParam) : Text();
        ShowAdvertisement(pagePath, showTime);
      }
      return true;
    case WM_LOGIN_DONE:
      if (column_) column_->OnLoginDone();
      return true;
    case WM_GUIDE_PLAYING_READY:
    case WM_GUIDE_PLAYLIST_READY:
    case WM_GUIDE_DAY1_READY:
    case WM_GUIDE_DAY2_READY:
    case WM_GUIDE_DAY3_READY: OnGuideMessage(msg, wParam); return true;
    case WM_CATALOGUE_READY: OnCatalogueReady(); return true;
    case WM_CHANNEL_PANEL_REFRESH: return true;  // the user channel panel shows its data itself
    case WM_OPEN_RENEW_PAGE: OpenRenewalPage(); return true;
    case WM_RELOGIN: RepeatLogin(); return true;
    default: break;
  }
  // TaskbarCreated is a value registered at run time, so it cannot be a case label. A recreated
  // taskbar loses the icon, so it is removed and added again.
  if (taskbarCreated_ && msg == taskbarCreated_) {
    tray_.Delete();
    AddTrayIcon(u"ZORV_WND_CAPTION_TEXT");
    return true;
  }
  return false;
}

bool ZORVPlayerWnd::OnSystemCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  // The low four bits of a system command are reserved, so they are masked off before comparing.
  const unsigned command = static_cast<unsigned>(wParam) & 0xFFF0u;
  if (command == SC_CLOSE) {
    PostMessage(WM_CLOSE, 1);
    return true;
  }
  if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) {
    // SwallowSystemCommand gets a callback that asks the player for kPlayerStateBusy, and 0 when
    // there is no player. When it declines, the command goes on to default processing.
    if (SwallowSystemCommand(
            command, [this] { return player_ ? player_->QueryState(kPlayerStateBusy) : 0; }))
      return true;
    return false;
  }
  // Any other command runs through DefWindowProcW here, so the maximised state before and after
  // can be compared and the buttons updated.
  const bool wasMaximised = IsMaximised();
  result = ::DefWindowProcW(m_hWnd, WM_SYSCOMMAND, wParam, lParam);
  const bool maximised = IsMaximised();
  if (maximised != wasMaximised) {
    if (maximised)
      ApplyMaximised();
    else
      ApplyRestored();
  }
  return true;
}

bool ZORVPlayerWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    // Posts the quit message and returns false so that the base class still handles WM_DESTROY.
    case WM_DESTROY: ::PostQuitMessage(0); return false;
    case WM_CLOSE: CloseInOrder(); return false;  // the default processing destroys the window
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      // A maximised window fills the monitor's work area. If the monitor info cannot be read, the
      // default values stand.
      if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        info->ptMaxSize.x = monitor.rcWork.right - monitor.rcWork.left;
        info->ptMaxSize.y = monitor.rcWork.bottom - monitor.rcWork.top;
        info->ptMaxPosition.x = 0;
        info->ptMaxPosition.y = 0;
      }
      return false;
    }
    case WM_NCLBUTTONDBLCLK:
      // A caption double-click toggles maximise by default, so the client size is saved first, as
      // the Maximise command does.
      if (!IsMaximised()) SaveClientSize(sizes_, ClientSize());
      return false;
    case WM_SYSCOMMAND: return OnSystemCommand(wParam, lParam, result);
    case WM_KEYDOWN:
    // Key messages count as handled only when a column exists and accepts them.
    case WM_CHAR: return column_ && column_->OnKeyMessage(msg, wParam);
    case WM_TIMER:
      if (wParam == TIMER_LIST_LOAD) {
        if (column_) column_->OnListLoadTimer();
        return true;
      }
      if (wParam == TIMER_GUIDE_LOAD) {
        OnGuideTimer();
        return true;
      }
      if (wParam == TIMER_SESSION_PULSE) {
        if (column_) column_->OnSessionPulse();
        return true;
      }
      // Timer ids not listed here go to default processing.
      return false;
    default: break;
  }
  // App messages start at WM_USER. TaskbarCreated is let through as well, since registered
  // messages sit above that range too.
  if (msg >= WM_USER || (taskbarCreated_ && msg == taskbarCreated_))
    return OnAppMessage(msg, wParam, lParam, result);
  return false;
}

// --- closing ------------------------------------------------------------------

void ZORVPlayerWnd::CloseInOrder() {
  // The tray icon goes first. The reporter then records a channel view with empty fields before
  // the exit.
  tray_.Delete();
  if (reporter_) {
    reporter_->RecordChannelView(Text(), Text(), Text(), Text(), 0);
    reporter_->RecordExit();
  }
  // A signed-in session is logged out, and the message that Logout returns is discarded.
  if (services_.session->IsSignedIn()) {
    Text message;
    services_.session->Logout(message);
  }
  if (closingForUpgrade_) return;
  // The advertise program starts from the program folder only when its file exists and the close
  // is not for an upgrade.
  Text advertise = services_.programFolder + kAdvertiseProgram;
  if (FileExists(advertise)) services_.effects.processes->Start({advertise, Text(), Text()});
}

void ZORVPlayerWnd::OnFinalMessage(HWND) {
  // The player control goes with the window. The parts with threads wait for
  // ReleaseOwnedParts: a worker sending to this window now would wait for
  // this thread while this thread waited for the worker.
  if (player_) player_->Free();
}

void ZORVPlayerWnd::ReleaseOwnedParts() {
  // The column is released before the player host whose raw pointer it was given.
  column_.reset();
  player_.reset();
  guide_.reset();
  upgrade_.reset();
  ads_.reset();
}

}  // namespace kavrel
