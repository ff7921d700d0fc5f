// The client's window messages and the main window's timers: the one place
// their numbers live (WM_USER = 1024). The main window owns the protocol;
// background work (service, guide, upgrade check, advertisements, user
// channels) and the small windows only post or send these values, with the
// parameters given beside each. Messages marked "sent" are delivered with
// SendMessage: the sender waits for the main window's answer. Texts passed
// by pointer stay the sender's; the main window copies them before it returns.
// Portable: numbers only, no window header.
#pragma once

#include <cstddef>

namespace kavrel {

constexpr unsigned WM_TRAY_NOTIFY =
    1124;  // tray icon callback: wParam icon id, lParam mouse/balloon event
constexpr unsigned WM_APP_CLOSE = 1125;      // tray menu or forced-upgrade window: close the client
constexpr unsigned WM_START_UPDATER = 1126;  // wParam 1 forced, 0 not
constexpr unsigned WM_SHOW_MAIN = 1127;      // tray menu "restorebtn"
constexpr unsigned WM_SHOW_ABOUT = 1128;     // tray menu "aboutbtn"
constexpr unsigned WM_SHOW_APPS = 1129;      // tray menu "appsbtn"
constexpr unsigned WM_OPEN_HOMEPAGE = 1224;  // about window "homepage"
constexpr unsigned WM_UPGRADE_BALLOON_CLICK = 1324;  // new-version balloon clicked
constexpr unsigned WM_UPGRADE_RESULT = 1325;         // sent: lParam 1 forced, 0 optional
constexpr unsigned WM_AD_READY =
    1425;  // wParam 0 (sent): side view; else posted pop-up (time, page)
constexpr unsigned WM_LOGIN_DONE = 1525;           // a login window signed the viewer in
constexpr unsigned WM_GUIDE_PLAYING_READY = 1625;  // wParam 1 loaded, 0 failed
constexpr unsigned WM_GUIDE_PLAYLIST_READY = 1626;
constexpr unsigned WM_GUIDE_DAY1_READY = 1627;
constexpr unsigned WM_GUIDE_DAY2_READY = 1628;
constexpr unsigned WM_GUIDE_DAY3_READY = 1629;
constexpr unsigned WM_CATALOGUE_READY = 1725;        // after a background catalogue load
constexpr unsigned WM_CHANNEL_PANEL_REFRESH = 1726;  // the user channel panel fetched its data
constexpr unsigned WM_OPEN_RENEW_PAGE = 1728;        // channel expiry balloon clicked
constexpr unsigned WM_RELOGIN = 1729;  // the device identity was renewed during a sign-in

// Timers of the main window (ids of SetTimer on it).
constexpr unsigned TIMER_LIST_LOAD = 1;         // 1000 ms channel list countdown
constexpr unsigned TIMER_GUIDE_LOAD = 2;        // 1000 ms guide countdown
constexpr unsigned TIMER_SESSION_PULSE = 1526;  // the login answer's "frequency"

namespace client_messages_check {

constexpr unsigned kMessages[] = {WM_TRAY_NOTIFY,          WM_APP_CLOSE,
                                  WM_START_UPDATER,        WM_SHOW_MAIN,
                                  WM_SHOW_ABOUT,           WM_SHOW_APPS,
                                  WM_OPEN_HOMEPAGE,        WM_UPGRADE_BALLOON_CLICK,
                                  WM_UPGRADE_RESULT,       WM_AD_READY,
                                  WM_LOGIN_DONE,           WM_GUIDE_PLAYING_READY,
                                  WM_GUIDE_PLAYLIST_READY, WM_GUIDE_DAY1_READY,
                                  WM_GUIDE_DAY2_READY,     WM_GUIDE_DAY3_READY,
                                  WM_CATALOGUE_READY,      WM_CHANNEL_PANEL_REFRESH,
                                  WM_OPEN_RENEW_PAGE,      WM_RELOGIN};
constexpr unsigned kTimers[] = {TIMER_LIST_LOAD, TIMER_GUIDE_LOAD, TIMER_SESSION_PULSE};

template <std::size_t N>
constexpr bool AllDistinct(const unsigned (&values)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (values[i] == values[j]) return false;
  return true;
}
template <std::size_t N>
constexpr bool AllApplicationMessages(const unsigned (&values)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (values[i] < 1024 || values[i] > 0x7FFF) return false;  // WM_USER .. before WM_APP
  return true;
}

static_assert(AllDistinct(kMessages), "two client window messages share a number");
static_assert(AllApplicationMessages(kMessages), "client window messages lie in the WM_USER range");
static_assert(AllDistinct(kTimers), "two main-window timers share an id");

}  // namespace client_messages_check
}  // namespace kavrel
