// The sign-in windows: CLoginDlg ("LoginSkin.xml": a store-account tab and
// an app-account tab) and CAuthDlg ("AuthDlg.xml": the device-authorisation
// agreement a store account may need first).
//
// The windows show and route; LoginForm (client/service/login_form.h)
// decides: the remembered tab and credentials ("UserInfo"), the checks of
// an empty user id or password, the login requests and their outcomes, and
// WM_LOGIN_DONE to the owner after every sign-in. The login window opens on
// the remembered tab with the focus in its user id box; Tab moves between
// the boxes, Enter signs in on the selected tab. A store login answered -6
// opens the authorisation window modally over the same owner; the login
// window closes when that one has closed, whatever it did.
//
// At most one of each exists: OpenLoginWindow makes the login window on
// first use and runs it modally over the owner (the main window); the
// instance is deleted when its window is destroyed. RepeatLogin (the main
// window's WM_RELOGIN) signs in again on the open window's tab.
//
// Threads: the user-interface thread of the owner; the login requests block
// it for at most their time-outs.
#pragma once

#include <windows.h>

#include <memory>

#include "client/service/login_form.h"
#include "common/platform/effects.h"
#include "common/platform/message_target.h"
#include "ui/skinned_window.h"

namespace kavrel {

class LoginSession;
class SettingsFile;

// Both windows are created with this style; the base takes the caption and
// frame bits off again and adds clip-children and clip-siblings.
constexpr DWORD kLoginWindowStyle = 0x86C80000;

// What the sign-in windows work with: the session and settings of the
// program, the owner (the main window) as a window and as the target of
// WM_LOGIN_DONE, and the effects.
struct LoginContext {
  LoginSession* session;
  SettingsFile* settings;
  HWND ownerWindow;
  MessageTarget* owner;
  Effects effects;
};

class CLoginDlg : public CSkinnedWindow {
 public:
  // Reads "UserInfo".
  explicit CLoginDlg(const LoginContext& context);
  ~CLoginDlg() override;

  // The window of the process, or null.
  static CLoginDlg* Current();

  // Signs in on `tab` with what its boxes hold, as its button does.
  void SignInOnTab(int tab);
  LoginForm& Form() { return form_; }

  void Notify(TNotifyUI& msg) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"LoginDlg"; }
  FrameRules GetFrameRules() const override;
  LRESULT OnSkinBuilt() override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnFinalMessage(HWND) override;

 private:
  void SelectTab(int tab);
  void ShowRemembered();
  void ShowSaveIndicators();
  void SetError(const Text& text);
  void OpenAuthorisation(const Text& userId, const Text& password);

  LoginContext context_;
  LoginForm form_;
};

class CAuthDlg : public CSkinnedWindow {
 public:
  // Signs in with `userId` and `password` (typed on the store tab) through
  // `form`, remembering them when `saveCredentials`.
  CAuthDlg(const LoginContext& context, LoginForm& form, Text userId, Text password,
           bool saveCredentials);
  ~CAuthDlg() override;

  static CAuthDlg* Current();

  void Notify(TNotifyUI& msg) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"AuthDlg"; }
  FrameRules GetFrameRules() const override;
  LRESULT OnSkinBuilt() override;
  void OnFinalMessage(HWND) override;

 private:
  void Accept(bool accepted);
  void Authorise();

  LoginContext context_;
  LoginForm& form_;
  Text userId_;
  Text password_;
  bool saveCredentials_;
};

// Makes the login window if there is none, creates its window, restores the
// owner when minimised, centres the login window over it and runs it
// modally; returns when it has closed. False when the window could not be
// made (its skin did not load).
bool OpenLoginWindow(const LoginContext& context);

// Creates the login window as OpenLoginWindow does, shown but without the
// modal loop; the caller runs the messages. Null when it could not be made.
CLoginDlg* CreateLoginWindow(const LoginContext& context);

// WM_RELOGIN: signs in again on the open login window's tab; nothing when
// no login window is open.
void RepeatLogin();

}  // namespace kavrel
