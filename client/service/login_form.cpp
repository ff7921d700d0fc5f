#include "client/service/login_form.h"

#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/service/login_session.h"
#include "client/service/server_list.h"
#include "client/service/service_messages.h"
#include "common/platform/message_target.h"
#include "common/text/format.h"
#include "common/text/text_table.h"

namespace kavrel {

namespace {


// The next field of `value` from `pos`: the text before the next separator.
// False when no separator follows; `pos` then stays.
bool NextField(const Text& value, std::size_t& pos, Text& field) {
  const std::size_t end = value.find(kSettingsSeparator, pos);
  if (end == Text::npos) return false;
  field = value.substr(pos, end - pos);
  pos = end + kSettingsSeparatorLength;
  return true;
}

Text Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

WebPage PageOn(const Text& base, const Text& path) {
  if (base.empty()) return {WebPageStatus::kNoBaseAddress, Text()};
  return {WebPageStatus::kOpen, base + path};
}

}  // namespace

RememberedLogin ParseRememberedLogin(const Text& value) {
  RememberedLogin login;
  std::size_t pos = 0;
  Text field;
  if (!NextField(value, pos, field)) return login;  // empty or no separator: remember nothing
  if (!field.empty()) login.activeTab = field == u"1" ? kStoreTab : kAppTab;
  if (!NextField(value, pos, field)) {
    login.activeTab = kStoreTab;
    return login;
  }
  if (!field.empty()) login.saveCredentials = field != u"0";
  if (NextField(value, pos, field)) login.userId = field;
  if (NextField(value, pos, field)) login.password = field;
  return login;
}

Text RememberedLoginText(int tab, bool save, const Text& userId, const Text& password) {
  const char16_t* end = kSettingsSeparator;  // follows every field
  if (!save) return FormatText(u"%d%s", tab, end);
  return FormatText(u"%d%s%d%s%s%s%s%s", tab, end, 1, end, userId, end, password, end);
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
  if (status == kLoginOk) return Done(tab == kAppTab ? kAppTab : kStoreTab, saveCredentials_, userId, password);
  if (status == kLoginNeedsDeviceAuth && tab != kAppTab)
    return {SignInOutcome::kNeedsDeviceAuth, Text()};
  return {SignInOutcome::kShowError, error};
}

SignInResult LoginForm::SignInAuthorized(const Text& userId, const Text& password,
                                         bool saveCredentials) {
  Text error;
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
