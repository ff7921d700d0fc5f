/*
 * Turns what the viewer does in the login windows into calls on LoginSession and writes of the
 * enciphered "UserInfo" setting. The constructor reads the remembered login once. SignIn and
 * SignInAuthorized run a session login and, on success, go through Done, which rewrites "UserInfo"
 * and then posts WM_LOGIN_DONE to the owner. The web-page helpers only read settings and the
 * session's login type to build addresses.
 */
#include "client/service/login_form.h"

#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/foundation/settings_values.h"
#include "client/service/login_session.h"
#include "client/service/server_list.h"
#include "client/service/service_messages.h"
#include "common/platform/message_target.h"
#include "common/text/format.h"
#include "common/text/text_table.h"

namespace kavrel {

namespace {

Text Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

WebPage PageOn(const Text& base, const Text& path) {
  if (base.empty()) return {WebPageStatus::kNoBaseAddress, Text()};
  return {WebPageStatus::kOpen, base + path};
}

}  // namespace

RememberedLogin ParseRememberedLogin(const Text& value) {
  RememberedLogin login;
  // Only fields their separator ends count.
  const std::vector<Text> fields = SplitSettingsValue(value, UnendedPart::kDropped);
  if (fields.empty()) return login;  // empty or no separator: remember nothing
  // Any non-empty tab other than "1" opens the app tab, "7" included; an empty first field keeps
  // the store default.
  if (!fields[0].empty()) login.activeTab = fields[0] == u"1" ? kStoreTab : kAppTab;
  // With one field, as in "2<EOF>", the tab just read is overridden to the store tab, so an
  // app-tab sign-in without remembered credentials reopens on the store tab.
  if (fields.size() < 2) {
    login.activeTab = kStoreTab;
    return login;
  }
  // Any flag but "0" counts as saved, "yes" too; an empty flag keeps false.
  if (!fields[1].empty()) login.saveCredentials = fields[1] != u"0";
  if (fields.size() > 2) login.userId = fields[2];
  if (fields.size() > 3) login.password = fields[3];
  return login;
}

Text RememberedLoginText(int tab, bool save, const Text& userId, const Text& password) {
  std::vector<Text> fields = {FormatText(u"%d", tab)};
  // Unsaved, only the tab is written, e.g. "2<EOF>", which ParseRememberedLogin reads back as the
  // store tab.
  if (save) fields.insert(fields.end(), {u"1", userId, password});
  return JoinSettingsValue(fields);
}

LoginForm::LoginForm(LoginSession& session, SettingsFile& settings, MessageTarget* owner)
    : session_(session),
      settings_(settings),
      owner_(owner),
      remembered_(ParseRememberedLogin(settings.ReadValue(kUserInfoKey, ValueCoding::Enciphered))),
      activeTab_(remembered_.activeTab),
      saveCredentials_(remembered_.saveCredentials) {}

SignInResult LoginForm::SignIn(int tab, const Text& userId, const Text& password) {
  if (userId.empty()) return {SignInOutcome::kShowError, Lookup(u"LOGIN_DLG_NOID")};
  if (password.empty()) return {SignInOutcome::kShowError, Lookup(u"LOGIN_DLG_NOPWD")};
  Text error;
  const int status = tab == kAppTab ? session_.LoginApp(userId, password, error)
                                    : session_.LoginStore(userId, password, error);
  // Done gets the tab normalised to one of the two constants, with the form's current remember
  // choice. An already signed-in session also answers kLoginOk without a request, so this path
  // rewrites "UserInfo" and posts again.
  if (status == kLoginOk)
    return Done(tab == kAppTab ? kAppTab : kStoreTab, saveCredentials_, userId, password);
  // -6 leads to the device-authorisation window only from the store tab; on the app tab it falls
  // through to the session's error text.
  if (status == kLoginNeedsDeviceAuth && tab != kAppTab)
    return {SignInOutcome::kNeedsDeviceAuth, Text()};
  return {SignInOutcome::kShowError, error};
}

SignInResult LoginForm::SignInAuthorized(const Text& userId, const Text& password,
                                         bool saveCredentials) {
  Text error;
  // The remember choice comes from the argument, not from saveCredentials_.
  if (session_.LoginAuthorized(userId, password, error) == kLoginOk)
    return Done(kStoreTab, saveCredentials, userId, password);
  return {SignInOutcome::kShowError, error};
}

SignInResult LoginForm::Done(int tab, bool save, const Text& userId, const Text& password) {
  // An enciphered write of an empty value writes nothing; "UserInfo" is
  // never empty, so the write is always a real one.
  settings_.WriteValue(kUserInfoKey, RememberedLoginText(tab, save, userId, password),
                       ValueCoding::Enciphered);
  if (owner_) owner_->Post(WM_LOGIN_DONE, 0, 0);
  return {SignInOutcome::kSignedIn, Text()};
}

WebPage RegisterPage(SettingsFile& settings) {
  const Text userCode = settings.ReadValue(kStoreUserCodeKey, ValueCoding::Plain);
  return PageOn(
      settings.ReadValue(kStorePageKey, ValueCoding::Plain),
      userCode.empty() ? Text(u"en/register.html") : u"en/register.html?s_uid=" + userCode);
}

WebPage LostPasswordPage(SettingsFile& settings) {
  return PageOn(settings.ReadValue(kStorePageKey, ValueCoding::Plain), u"en/web/lostpwd_u.html");
}

WebPage AccountPage(const LoginSession& session, SettingsFile& settings) {
  if (!session.IsSignedIn()) return {};
  if (session.LoginType() == u"2")
    return PageOn(settings.ReadValue(kStorePageKey, ValueCoding::Plain), u"en/login.html");
  if (session.LoginType() == u"1")
    return PageOn(settings.ReadValue(kClientPageKey, ValueCoding::Plain), u"user/login.html");
  return {};
}

}  // namespace kavrel
