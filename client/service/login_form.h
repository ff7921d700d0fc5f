// What the login and device-authorisation windows decide, apart from their
// drawing: the remembered login ("UserInfo"), signing in on a tab with its
// checks and outcomes, and the addresses of the service's web pages.
//
// The windows (Windows, built on the UI toolkit) hold a LoginForm, show its
// choices, pass it what the viewer typed and act on the outcome: close, open
// the device-authorisation window, or show the error text. Everything here
// runs on the UI thread.
#pragma once

#include "common/platform/text.h"

namespace kavrel {

class LoginSession;
class MessageTarget;
class SettingsFile;

// The tabs of the login window.
constexpr int kStoreTab = 1;  // store account, login type "2"
constexpr int kAppTab = 2;    // app account, login type "1"

// The remembered login of "UserInfo": fields each followed by "<EOF>": the
// tab, then, only when the credentials are remembered, the flag, the user id
// and the password.
struct RememberedLogin {
  int activeTab = kStoreTab;     // also when nothing is remembered
  bool saveCredentials = false;  // also when the value has fewer than two fields
  Text userId;
  Text password;
};

// Reads a "UserInfo" value. A value whose tab field is not followed by a
// second separator opens the store tab, whatever the tab field says.
RememberedLogin ParseRememberedLogin(const Text& value);
// The "UserInfo" value for the tab: with the credentials when `save`.
Text RememberedLoginText(int tab, bool save, const Text& userId, const Text& password);

enum class SignInOutcome {
  kSignedIn,         // "UserInfo" written, WM_LOGIN_DONE posted: close the window
  kNeedsDeviceAuth,  // store tab answered -6: open the device-authorisation window
  kShowError,        // show errorText; the window stays open
};

struct SignInResult {
  SignInOutcome outcome = SignInOutcome::kShowError;
  Text errorText;  // for kShowError
};

class LoginForm {
 public:
  // Reads "UserInfo" (enciphered) of `settings`. `owner` (the main window)
  // receives WM_LOGIN_DONE after each sign-in; it may be null.
  LoginForm(LoginSession& session, SettingsFile& settings, MessageTarget* owner);

  const RememberedLogin& Remembered() const { return remembered_; }
  int ActiveTab() const { return activeTab_; }
  void SelectTab(int tab) { activeTab_ = tab == kAppTab ? kAppTab : kStoreTab; }
  bool SaveCredentials() const { return saveCredentials_; }
  void ToggleSaveCredentials() { saveCredentials_ = !saveCredentials_; }

  // Signs in on `tab` (the tab's button, or Enter on the active tab): an
  // empty user id or password is refused without a request ("LOGIN_DLG_NOID",
  // "LOGIN_DLG_NOPWD"); otherwise the store or app login of the session.
  SignInResult SignIn(int tab, const Text& userId, const Text& password);

  // The device-authorisation window's sign-in, with the user id and password
  // typed on the store tab and the login window's remember choice. On success
  // the remembered tab is always the store tab.
  SignInResult SignInAuthorized(const Text& userId, const Text& password, bool saveCredentials);

 private:
  SignInResult Done(int tab, bool save, const Text& userId, const Text& password);

  LoginSession& session_;
  SettingsFile& settings_;
  MessageTarget* owner_;
  RememberedLogin remembered_;
  int activeTab_;
  bool saveCredentials_;
};

// A web page of the service to open in the system browser.
enum class WebPageStatus {
  kOpen,           // open `address`
  kNoBaseAddress,  // its base setting is empty: show "WND_BUT_NOHOMEURL"
  kNothing,        // nothing to open (the account page while signed out)
};

struct WebPage {
  WebPageStatus status = WebPageStatus::kNothing;
  Text address;
};

// "StorePage" + "en/register.html", with "?s_uid=" + "StoreUserCode" when
// that is set.
WebPage RegisterPage(SettingsFile& settings);
// "StorePage" + "en/web/lostpwd_u.html".
WebPage LostPasswordPage(SettingsFile& settings);
// While signed in: the store's login page for login type "2", the client
// page's for type "1"; nothing otherwise.
WebPage AccountPage(const LoginSession& session, SettingsFile& settings);

}  // namespace kavrel
