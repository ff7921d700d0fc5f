/*
 * Implements the login window and the device-authorisation window as skinned windows that show
 * controls and route clicks, while a LoginForm does the checks and requests. Each class keeps a
 * file-level pointer to its live instance, set in the constructor and cleared in the destructor,
 * which Current, CreateLoginWindow and RepeatLogin use to reuse the one instance.
 * CreateLoginWindow builds or reuses the login window, sizes it to its skin and shows it centred;
 * OpenLoginWindow then runs it modally. A store sign-in that needs device authorisation runs
 * CAuthDlg modally with the typed credentials and the login window's form, then closes the login
 * window. Both classes delete themselves in OnFinalMessage.
 */
#include "client/app/login_windows.h"

#include "client/app/web_pages.h"
#include "common/text/text_table.h"

namespace kavrel {

namespace {

// The live instances, or null; only each class's own constructor and destructor change them.
CLoginDlg* g_loginDlg = nullptr;
CAuthDlg* g_authDlg = nullptr;

constexpr char16_t kLoginSkin[] = u"LoginSkin.xml";
constexpr char16_t kAuthSkin[] = u"AuthDlg.xml";
constexpr wchar_t kLoginTitle[] = L"LoginDlgWnd";
constexpr wchar_t kAuthTitle[] = L"AuthDlgWnd";

// The controls of one tab of the login window.
struct TabControls {
  const char16_t* userId;
  const char16_t* password;
  const char16_t* userIdHintKey;
  const char16_t* passwordHintKey;
};
constexpr TabControls kStoreControls{u"ideditstore", u"pwdeditstore", u"LOGIN_DLG_STOREIDEDIT",
                                     u"LOGIN_DLG_STOREPWDEDIT"};
constexpr TabControls kAppControls{u"ideditapp", u"pwdeditapp", u"LOGIN_DLG_APPIDEDIT",
                                   u"LOGIN_DLG_APPPWDEDIT"};
// Any value other than kAppTab maps to the store controls, so an unknown tab number falls back to
// the store tab.
const TabControls& ControlsOf(int tab) { return tab == kAppTab ? kAppControls : kStoreControls; }

// The remember indicators and toggles; any of them toggles.
constexpr const char16_t* kSaveToggles[] = {u"savepwdstore",       u"nosavepwdstore",
                                            u"changesavebtnstore", u"savepwdapp",
                                            u"nosavepwdapp",       u"changesavebtnapp"};

Text Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

bool IsOneOf(const Text& name, std::initializer_list<const char16_t*> names) {
  for (const char16_t* n : names)
    if (name == n) return true;
  return false;
}

// Buttons and options take their clicks; texts drag the window.
FrameRules SmallWindowRules() {
  FrameRules rules;
  rules.sizable = false;
  rules.clickableInCaption = {u"ButtonUI"};
  return rules;
}

// The skin's size; the whole window is client area.
void SizeToSkin(CSkinnedWindow& window) {
  const UiSize size = window.PaintManager().GetInitSize();
  // Create is called with a zero size, so a skin without a positive initial size leaves the window
  // at 0 by 0.
  if (size.cx > 0 && size.cy > 0) {
    ::SetWindowPos(window.GetHWND(), nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}

void ShowCentredWithFocus(CWindowWnd& window, HWND owner) {
  // The owner is restored before centring, so the window is placed over the owner's restored
  // rectangle and not over its minimised one.
  if (owner && ::IsIconic(owner)) ::ShowWindow(owner, SW_RESTORE);
  window.CenterWindow();
  window.ShowWindow(true, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// CLoginDlg

CLoginDlg::CLoginDlg(const LoginContext& context)
    : CSkinnedWindow(kLoginSkin, context.effects),
      context_(context),
      form_(*context.session, *context.settings, context.owner) {
  g_loginDlg = this;
}

CLoginDlg::~CLoginDlg() {
  // Clears the pointer only when it names this instance, so a stale instance being destroyed
  // cannot unregister a newer one.
  if (g_loginDlg == this) g_loginDlg = nullptr;
}

CLoginDlg* CLoginDlg::Current() { return g_loginDlg; }

FrameRules CLoginDlg::GetFrameRules() const { return SmallWindowRules(); }

LRESULT CLoginDlg::OnSkinBuilt() {
  // Both tabs' boxes exist in the skin whichever tab is shown, so both get their hints and
  // password mode.
  for (const TabControls* tab : {&kStoreControls, &kAppControls}) {
    if (auto* edit = Find<CEditUI>(tab->userId)) edit->SetHintText(Lookup(tab->userIdHintKey));
    if (auto* edit = Find<CEditUI>(tab->password)) {
      edit->SetHintText(Lookup(tab->passwordHintKey));
      edit->SetPasswordMode(true);
    }
  }
  // ShowRemembered fills the boxes of the form's active tab, which is the remembered one at this
  // point; SelectTab then brings that tab to the front.
  ShowRemembered();
  ShowSaveIndicators();
  SelectTab(form_.ActiveTab());
  return 0;
}

void CLoginDlg::ShowRemembered() {
  // Without the save choice nothing is filled; an empty remembered field leaves its box as the
  // skin built it.
  if (!form_.SaveCredentials()) return;
  const RememberedLogin& remembered = form_.Remembered();
  const TabControls& tab = ControlsOf(form_.ActiveTab());
  if (auto* edit = Find<CEditUI>(tab.userId); edit && !remembered.userId.empty())
    edit->SetText(remembered.userId);
  if (auto* edit = Find<CEditUI>(tab.password); edit && !remembered.password.empty()) {
    edit->SetText(remembered.password);
  }
}

void CLoginDlg::ShowSaveIndicators() {
  // Both tabs' indicator pairs follow the one flag, so toggling on one tab also changes the other
  // tab's indicators.
  const bool save = form_.SaveCredentials();
  for (const char16_t* name : {u"savepwdstore", u"savepwdapp"})
    if (CControlUI* c = FindControl(name)) c->SetVisible(save);
  for (const char16_t* name : {u"nosavepwdstore", u"nosavepwdapp"})
    if (CControlUI* c = FindControl(name)) c->SetVisible(!save);
}

void CLoginDlg::SelectTab(int tab) {
  form_.SelectTab(tab);
  // kAppTab selects the "applogin" option and page 1; any other value selects "storelogin" and
  // page 0.
  if (auto* option = Find<COptionUI>(tab == kAppTab ? u"applogin" : u"storelogin"))
    option->Selected(true);
  if (auto* pages = Find<CTabLayoutUI>(u"logintab")) pages->SelectItem(tab == kAppTab ? 1 : 0);
}

void CLoginDlg::SetError(const Text& text) {
  if (CControlUI* label = FindControl(u"errmsg")) label->SetText(text);
}

bool CLoginDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
  // The viewer starts typing at once: when the window is shown or activated
  // with no box focused, the focus goes to the selected tab's user id box.
  if ((msg == WM_SHOWWINDOW && wParam) || (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE)) {
    CControlUI* edit = FindControl(ControlsOf(form_.ActiveTab()).userId);
    // Only when no control has the focus, so reactivating the window does not pull the focus out
    // of a box the viewer is typing in.
    if (edit && !PaintManager().GetFocus()) edit->SetFocus();
  }
  // Returning false leaves the message to the base class's normal handling; this only adds the
  // focus step.
  return false;
}

void CLoginDlg::Notify(TNotifyUI& msg) {
  const Text name = msg.pSender ? msg.pSender->GetName() : Text();
  if (msg.sType == u"selectchanged") {
    if (name == u"storelogin" || name == u"applogin") {
      auto* option = static_cast<COptionUI*>(msg.pSender);
      // Only the option that is now selected acts; a sender that is not selected is ignored.
      if (!option->IsSelected()) return;
      const int tab = name == u"applogin" ? kAppTab : kStoreTab;
      form_.SelectTab(tab);
      // The option is already selected, so the page is switched here directly instead of through
      // SelectTab; any earlier error is cleared.
      if (auto* pages = Find<CTabLayoutUI>(u"logintab")) pages->SelectItem(tab == kAppTab ? 1 : 0);
      SetError(Text());
    }
  } else if (msg.sType == u"return") {
    // Enter signs in on the active tab, whichever control sent it.
    SignInOnTab(form_.ActiveTab());
  } else if (msg.sType == u"click") {
    if (IsOneOf(name, {u"closebtn", u"cancelbtnstore", u"cancelbtnapp"})) {
      Close();
    } else if (name == u"regbtnstore") {
      OpenServicePage(GetEffects(), RegisterPage(*context_.settings),
                      reinterpret_cast<NativeWindow>(m_hWnd));
    } else if (name == u"findbtnstore") {
      OpenServicePage(GetEffects(), LostPasswordPage(*context_.settings),
                      reinterpret_cast<NativeWindow>(m_hWnd));
      // The lost-password link closes the login window after opening its page; the register link
      // leaves it open.
      Close();
    } else if (name == u"loginbtnstore") {
      SignInOnTab(kStoreTab);
    } else if (name == u"loginbtnapp") {
      SignInOnTab(kAppTab);
    } else {
      // Every other clicked name is checked against the toggles; a match flips the flag once and
      // stops.
      for (const char16_t* toggle : kSaveToggles) {
        if (name == toggle) {
          form_.ToggleSaveCredentials();
          ShowSaveIndicators();
          break;
        }
      }
    }
  }
}

void CLoginDlg::SignInOnTab(int tab) {
  SetError(Text());
  const TabControls& controls = ControlsOf(tab);
  CControlUI* idEdit = FindControl(controls.userId);
  CControlUI* passwordEdit = FindControl(controls.password);
  const Text userId = idEdit ? idEdit->GetText() : Text();
  const Text password = passwordEdit ? passwordEdit->GetText() : Text();
  // The form checks for an empty user id or password and makes the request; the window only acts
  // on the outcome.
  const SignInResult result = form_.SignIn(tab, userId, password);
  switch (result.outcome) {
    case SignInOutcome::kSignedIn: Close(); return;
    case SignInOutcome::kNeedsDeviceAuth:
      OpenAuthorisation(userId, password);
      // OpenAuthorisation returns only after the authorisation window's modal run has ended, or at
      // once if it could not be made, so the login window closes either way.
      Close();
      return;
    case SignInOutcome::kShowError: SetError(result.errorText); return;
  }
}

void CLoginDlg::OpenAuthorisation(const Text& userId, const Text& password) {
  CAuthDlg* auth = CAuthDlg::Current();
  // A new authorisation window holds a reference to this window's form_. That stays valid because
  // this window closes only after the modal run returns.
  if (!auth) auth = new CAuthDlg(context_, form_, userId, password, form_.SaveCredentials());
  if (!auth->GetHWND() &&
      !auth->Create(context_.ownerWindow, kAuthTitle, kLoginWindowStyle, 0, 0, 0, 0, 0)) {
    // No window was made, so no final message will delete it.
    delete auth;
    return;
  }
  // Sized to the skin before CenterWindow, so the centring uses the final size.
  SizeToSkin(*auth);
  auth->CenterWindow();
  auth->ShowModal();
}

// Runs after the window is destroyed; the destructor then clears g_loginDlg, so Current returns
// null from here on.
void CLoginDlg::OnFinalMessage(HWND) { delete this; }

// ---------------------------------------------------------------------------
// CAuthDlg

CAuthDlg::CAuthDlg(const LoginContext& context, LoginForm& form, Text userId, Text password,
                   bool saveCredentials)
    : CSkinnedWindow(kAuthSkin, context.effects),
      context_(context),
      form_(form),
      userId_(std::move(userId)),
      password_(std::move(password)),
      saveCredentials_(saveCredentials) {
  g_authDlg = this;
}

CAuthDlg::~CAuthDlg() {
  if (g_authDlg == this) g_authDlg = nullptr;
}

CAuthDlg* CAuthDlg::Current() { return g_authDlg; }

FrameRules CAuthDlg::GetFrameRules() const { return SmallWindowRules(); }

LRESULT CAuthDlg::OnSkinBuilt() {
  if (CControlUI* agreement = FindControl(u"regagreement"))
    agreement->SetText(Lookup(u"AUTH_DLG_REGTIP"));
  // Starts unaccepted: "noreadbut" is shown and the authorise button is disabled.
  Accept(false);
  return 0;
}

void CAuthDlg::Accept(bool accepted) {
  // The accepted state is kept only in which control is visible and whether "authbut" is enabled;
  // no field records it.
  if (CControlUI* c = FindControl(u"noreadbut")) c->SetVisible(!accepted);
  if (CControlUI* c = FindControl(u"readbut")) c->SetVisible(accepted);
  if (CControlUI* c = FindControl(u"authbut")) c->SetEnabled(accepted);
}

void CAuthDlg::Authorise() {
  if (CControlUI* label = FindControl(u"errmsg")) label->SetText(Text());
  // Uses the credentials and save choice captured at construction, not what the login window's
  // boxes now hold.
  const SignInResult result = form_.SignInAuthorized(userId_, password_, saveCredentials_);
  if (result.outcome == SignInOutcome::kSignedIn) {
    Close();
    return;
  }
  // On failure the window stays open with the message, so the viewer can try again or cancel.
  if (CControlUI* label = FindControl(u"errmsg")) label->SetText(result.errorText);
}

void CAuthDlg::Notify(TNotifyUI& msg) {
  // Only clicks that have a sender are handled; every other notification is ignored.
  if (msg.sType != u"click" || !msg.pSender) return;
  const Text& name = msg.pSender->GetName();
  if (name == u"noreadbut") {
    Accept(true);
  } else if (name == u"readbut") {
    Accept(false);
  } else if (name == u"authbut") {
    Authorise();
  } else if (name == u"cancel" || name == u"closebtn") {
    Close();
  }
}

void CAuthDlg::OnFinalMessage(HWND) { delete this; }

// ---------------------------------------------------------------------------

CLoginDlg* CreateLoginWindow(const LoginContext& context) {
  CLoginDlg* login = CLoginDlg::Current();
  if (!login) login = new CLoginDlg(context);
  // A window that already exists is only shown again; it is neither created again nor resized.
  if (!login->GetHWND()) {
    if (!login->Create(context.ownerWindow, kLoginTitle, kLoginWindowStyle, 0, 0, 0, 0, 0)) {
      // Create failed, so no window exists and OnFinalMessage will never delete the instance; the
      // destructor clears g_loginDlg.
      delete login;
      return nullptr;
    }
    SizeToSkin(*login);
  }
  ShowCentredWithFocus(*login, context.ownerWindow);
  return login;
}

bool OpenLoginWindow(const LoginContext& context) {
  CLoginDlg* login = CreateLoginWindow(context);
  if (!login) return false;
  // ShowModal returns once the window has closed, and by then the instance has deleted itself, so
  // login is not used afterwards.
  login->ShowModal();
  return true;
}

void RepeatLogin() {
  CLoginDlg* login = CLoginDlg::Current();
  // Does nothing without a live window; it signs in with whatever the active tab's boxes hold.
  if (login && login->GetHWND()) login->SignInOnTab(login->Form().ActiveTab());
}

}  // namespace kavrel
