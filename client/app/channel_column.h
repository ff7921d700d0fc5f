// ChannelColumn: the main window's channel column, the play flow it starts
// and the account area around it.
//
// The column shows the catalogue's groups in "channeltype" (the skin's
// all-channels row "-1" stays first) and the channels of the selected group
// in "channellist", pages with "pgupbtn"/"pgdnbtn", and while the catalogue
// is not there counts ten seconds down in "listload"/"listloadtime"
// (TIMER_LIST_LOAD), then reloads it in the background behind the retry
// view ("listloadgifbk" and the animated picture) until WM_CATALOGUE_READY.
//
// A double click on a channel (in "channellist", or in the guide's
// "playinglist"), or Enter on the selected channel, plays it: sign-in first
// when nobody is signed in, then DecidePlay (client/service/play_flow.h)
// and the visible part: the refusal message, the player, the playing marks
// in both lists, the usage record and the expiry balloon. Up and Down move
// the selection (the list does that itself); typing the first letters of a
// channel's name selects it.
//
// While signed in, TIMER_SESSION_PULSE runs SessionPulse: an ended paid
// channel stops, a channel ending within seven days gets its balloon, and
// failing pulses reaching the sign-out rule sign the viewer out with
// "LOGIN_DLG_STATEFAIL". Login done and logout switch the account area
// ("loginbtn", "regbtn", "logoutbtn", "modifypsd", "usrname").
//
// The column works on the main window's control tree; what only the window
// can do (timers, the login window, the animated picture window, the user
// channel panel) it asks of its ChannelColumnWindow. Effects (message
// boxes) go through the Effects seams. Everything runs on the user-interface
// thread; playing and pulsing block it for one request's time-outs.
#pragma once

#include <chrono>
#include <cstdint>

#include "client/service/play_flow.h"
#include "common/platform/effects.h"
#include "common/platform/text.h"
#include "ui/manager.h"

namespace kavrel {

class LoginSession;
class PlayerHost;
class ServiceCatalog;
class TrayIconRecord;
class UsageReporter;

// Sizes the column gives its items and drop-down.
constexpr int kItemHeight = 29;
constexpr int kChannelItemWidth = 100;
constexpr int kGuideItemWidth = 220;
constexpr int kMaxGroupRows = 7;
constexpr int kListLoadSeconds = 10;
constexpr unsigned kListLoadTickMs = 1000;
// The all-channels row of "channeltype" (part of the skin).
constexpr char16_t kAllChannelsItem[] = u"-1";
constexpr char16_t kChannelPlayingImage[] = u"frame_channel_item_playing_bk.png";
constexpr char16_t kGuidePlayingImage[] = u"frame_tvlist_item_playing_bk.png";
// Typed letters within this time of each other search together.
constexpr std::chrono::milliseconds kTypeSearchPause{1000};

// What the column asks of the main window.
class ChannelColumnWindow {
 public:
  virtual ~ChannelColumnWindow() = default;
  virtual void StartTimer(unsigned id, unsigned periodMs) = 0;
  virtual void StopTimer(unsigned id) = 0;
  // Opens the login window modally; returns when it has closed.
  virtual void OpenLoginWindow() = 0;
  // The animated picture window "GifTvList" (19 x 20): where it goes, and
  // whether it shows (nothing when it has no window).
  virtual void MoveListLoadingPicture(const UiRect& rect) = 0;
  virtual void ShowListLoadingPicture(bool show) = 0;
  // Logout closes the user channel panel when it was ever made.
  virtual void CloseUserChannelPanel() = 0;
  // The window that owns the column's message boxes.
  virtual NativeWindow Window() const = 0;
};

// Where the column takes its services from. The usage reporter may be null.
struct ChannelColumnServices {
  ServiceCatalog* catalog;
  LoginSession* session;
  PlayerHost* player;
  TrayIconRecord* tray;
  UsageReporter* usage;
  ExpiryWarnings* warnings;
  Effects effects;
  // The clock of the typing search, milliseconds; the steady clock when null.
  std::function<std::int64_t()> milliseconds;
};

class ChannelColumn {
 public:
  ChannelColumn(CControlManagerUI& pm, ChannelColumnWindow& window, ChannelColumnServices services);
  ChannelColumn(const ChannelColumn&) = delete;
  ChannelColumn& operator=(const ChannelColumn&) = delete;

  // The main window's creation and WM_CATALOGUE_READY (after the session
  // was re-bound): the lists, or the countdown when there is no catalogue.
  void ShowChannelList();
  void FillGroups();
  void FillChannels();
  // TIMER_LIST_LOAD.
  void OnListLoadTimer();
  void RetryListLoading();
  // On every layout of the main window.
  void PlaceListLoadingViews();

  // The play flow for `channelKey`: 1 when playback started.
  int PlayChannel(const Text& channelKey);
  void MarkPlaying(const Text& channelKey);
  void ClearPlayingMarks();

  // TIMER_SESSION_PULSE.
  void OnSessionPulse();
  // WM_LOGIN_DONE and the account area's logout.
  void OnLoginDone();
  void Logout();

  // The column's notifications; false for those of other controls.
  bool Notify(TNotifyUI& msg);
  // Keys while "channellist" has the focus: Enter plays the selected
  // channel, letters search the names. True when the key was used.
  bool OnListReturn();
  bool OnListChar(char16_t ch);
  // The main window's WM_KEYDOWN and WM_CHAR: Enter and letters go to the
  // two above while "channellist" has the focus. True when used (the
  // window then passes the message on no further).
  bool OnKeyMessage(unsigned message, std::uintptr_t wParam);

  const Text& PlayingChannelKey() const { return playingChannelKey_; }
  const Text& RequestedChannelKey() const { return requestedChannelKey_; }
  int ListLoadCountdown() const { return listLoadCountdown_; }
  SessionPulse& Pulse() { return pulse_; }

 private:
  void CountdownTick();
  void ShowBalloon(const ExpiryBalloon& balloon);
  // A message box over the main window.
  void ShowMessage(const Text& text, MessageIcon icon);
  void PlayFromList(CListUI* list);
  void ShowAccount(bool signedIn);
  void SetMark(CListUI* list, const Text& channelName, bool contains, const Text& image, int width);
  std::int64_t NowMs() const;

  CControlManagerUI& pm_;
  ChannelColumnWindow& window_;
  ChannelColumnServices services_;
  SessionPulse pulse_;
  Text playingChannelKey_;
  Text requestedChannelKey_;
  int listLoadCountdown_ = kListLoadSeconds;
  Text typed_;
  std::int64_t lastTypedMs_ = 0;
};

}  // namespace kavrel
