/*
 * Keeps the client's sign-in state with the service. It builds the login, logout and pulse
 * addresses from the current server, uuid and MAC text, sends them through HttpGetText and reads
 * the XML answers into its members. A successful login stores the uuid as the enciphered login
 * code, which later store and app logins send back, and sets web cookies for the store, home and
 * server sites; logout expires them. A login answered with the renew-uuid status re-authorises the
 * device through the catalog, then tells the listener and the window.
 */
#include "client/service/login_session.h"

#include <ctime>
#include <string>

#include "client/foundation/device_identity.h"
#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/service/http_get.h"
#include "client/service/service_catalog.h"
#include "client/service/service_endpoint.h"
#include "client/service/service_messages.h"
#include "common/platform/code_page.h"
#include "common/platform/http_session.h"
#include "common/platform/message_target.h"
#include "common/text/decimal_text.h"
#include "common/text/format.h"
#include "common/text/percent_escape.h"
#include "common/text/text_table.h"
#include "common/xml/xml_document.h"

namespace kavrel {

namespace {

constexpr char16_t kTypeStore[] = u"2";
constexpr char16_t kTypeApp[] = u"1";
constexpr std::int64_t kCookieLifetimeSeconds = 1800;
constexpr char16_t kFallbackExpiry[] = u";expires=Sun,22Feb2099 08:08:08 GMT";
constexpr char16_t kExpiredCookie[] = u";expires=Sun,22Feb1900 08:08:08 GMT";

std::int64_t SystemUtcSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

// Maps a login status to its text-table key. Any status not listed, the service error included,
// gets LOGIN_SERVICE_ERROR.
const char16_t* LoginStatusKey(int status) {
  switch (status) {
    case kLoginNoAnswer: return u"LOGIN_NETWORK_ERROR";
    case kLoginBadParameters: return u"LOGIN_INVALIDPARAM";
    case kLoginNeedsDeviceAuth: return u"LOGIN_NEED_AUTH";
    case kLoginRenewUuid: return u"LOGIN_UUID_NEEDUPDATE";
    case kLoginBlacklisted: return u"LOGIN_USER_BLACKLIST";
    case kLoginAuthFailed: return u"LOGIN_AUTH_FAIL";
    case kLoginElsewhere: return u"LOGIN_REPEAT";
    case kLoginWrongPassword: return u"LOGIN_PSW_ERROR";
    case kLoginOk: return u"LOGIN_OK";
    default: return u"LOGIN_SERVICE_ERROR";  // kLoginServiceError, and statuses never sent
  }
}

// The value is turned into ANSI code-page bytes and percent-escaped twice, both times with the
// same set of unescaped characters, before being read back as ASCII text.
Text EncodeAppUser(const Text& value) {
  return AsciiToText(PercentEscape(
      PercentEscape(TextToBytes(value, kCodePageAnsi), kServiceUnescaped), kServiceUnescaped));
}

Text CookieExpiry(std::int64_t utcSeconds) {
  static const char16_t* const kDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  static const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  // The platform's UTC conversion takes times from 1970 up to the year 3000.
  constexpr std::int64_t kFirst = 0;
  constexpr std::int64_t kLast = 32535216000LL;  // 3001-01-01
  // Outside that span the fixed far-future expiry is used instead.
  if (utcSeconds < kFirst || utcSeconds >= kLast) return kFallbackExpiry;
  std::int64_t days = utcSeconds / 86400;
  std::int64_t rest = utcSeconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // For 0 seconds: weekday (0 + 11) % 7 = 4, "Thu". Below, z is 719468, era 4, doe 135080, yoe
  // 369, doy 306 and mp 10, giving day 1, month 1 and year 369 + 1600 + 1 = 1970, so
  // ";expires=Thu,1Jan1970 00:00:00 GMT".
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // Civil date from days since 1970 (proleptic Gregorian).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  const int hour = static_cast<int>(rest / 3600);
  const int minute = static_cast<int>(rest / 60 % 60);
  const int second = static_cast<int>(rest % 60);
  return FormatText(u";expires=%s,%d%s%d %02d:%02d:%02d GMT", kDays[weekday], day,
                    kMonths[month - 1], year, hour, minute, second);
}

LoginSession& LoginSession::Instance() {
  // Built on the first call from the shared catalog, the settings and MacAddressText; every later
  // call returns that same object.
  static LoginSession* instance =
      new LoginSession(ServiceCatalog::Instance(), SettingsFile::Instance(), MacAddressText());
  return *instance;
}

LoginSession::LoginSession(ServiceCatalog& catalog, SettingsFile& settings, Text macText)
    : catalog_(catalog), settings_(settings), clock_(&SystemUtcSeconds), mac(std::move(macText)) {}

Text LoginSession::LookupText(const char16_t* key) const {
  return TextTable::Instance().Lookup(key);
}

// Puts the session back to signed out on a new server and uuid, zeroing the rates and statuses.
// loginType, userId, password and the app fields are left as they are.
void LoginSession::Reset(const Text& newServer, const Text& newUuid) {
  server = newServer;
  uuid = newUuid;
  signedIn = false;
  frequency = 0;
  outRule = 0;
  pulseStatus = 0;
  logoutStatus = 0;
  status = -1;
}

// Empty arguments keep the current value.
void LoginSession::Rebind(const Text& newUuid, const Text& newServer) {
  if (!newUuid.empty()) uuid = newUuid;
  if (!newServer.empty()) server = newServer;
}

int LoginSession::LoginStore(const Text& user, const Text& pass, Text& error) {
  // A second login makes no request and reports kLoginOk with the LOGIN_REPEAT text, which callers
  // treat as success.
  if (signedIn) {
    error = LookupText(u"LOGIN_REPEAT");
    return kLoginOk;
  }
  // Preset so that a failed GET, or an answer without a status, ends as kLoginNoAnswer.
  status = kLoginNoAnswer;
  const Text loginCode = settings_.ReadValue(kLoginCodeKey, ValueCoding::Enciphered);
  const Text url =
      FormatText(endpoint::kUserLogin, server, user, pass, kTypeStore, uuid, mac, loginCode);
  return Login(url, kTypeStore, user, pass, error);
}

int LoginSession::LoginApp(const Text& user, const Text& pass, Text& error) {
  if (signedIn) {
    error = LookupText(u"LOGIN_REPEAT");
    return kLoginOk;
  }
  status = kLoginNoAnswer;
  const Text loginCode = settings_.ReadValue(kLoginCodeKey, ValueCoding::Enciphered);
  const Text url =
      FormatText(endpoint::kUserLogin, server, user, pass, kTypeApp, uuid, mac, loginCode);
  return Login(url, kTypeApp, user, pass, error);
}

// Unlike the other two logins, it does not check signedIn and sends no login code.
int LoginSession::LoginAuthorized(const Text& user, const Text& pass, Text& error) {
  status = kLoginNoAnswer;
  const Text url = FormatText(endpoint::kUserAuthLogin, server, user, pass, uuid, mac);
  return Login(url, kTypeStore, user, pass, error);
}

int LoginSession::Login(const Text& url, const Text& type, const Text& user, const Text& pass,
                        Text& error) {
  Text answer;
  // A failed GET leaves status at its preset value; its error text is replaced below by the text
  // for that status.
  if (HttpGetText(url, answer, error)) ParseLoginAnswer(answer);

  if (status == kLoginOk) {
    loginType = type;
    userId = user;
    password = pass;
    signedIn = true;
    settings_.WriteValue(kLoginCodeKey, uuid, ValueCoding::Enciphered);
    SetWebCookies();
    return status;
  }
  // Every other status signs out and clears the credentials and rates, and error becomes that
  // status's text.
  error = LookupText(LoginStatusKey(status));
  signedIn = false;
  loginType.clear();
  userId.clear();
  password.clear();
  frequency = 0;
  outRule = 0;
  // Re-authorisation overwrites this text with the network error when it fails.
  if (status == kLoginRenewUuid) RenewDeviceIdentity(error);
  return status;
}

void LoginSession::ParseLoginAnswer(const Text& answer) {
  XmlDocument doc(answer);
  // An answer that is not XML leaves every member as it was, so status stays kLoginNoAnswer.
  if (!doc.FindElement()) return;
  // Each lookup continues after the child found before it.
  if (doc.FindChildElement(u"status")) status = ReadDecimalInt32(doc.ChildElementTextView());
  if (doc.FindChildElement(u"frequency")) frequency = ReadDecimalInt32(doc.ChildElementTextView());
  if (doc.FindChildElement(u"outRule")) outRule = ReadDecimalInt32(doc.ChildElementTextView());
  // Only the app fields found in this answer are replaced; missing ones keep their earlier values
  // until ClearWebCookies.
  if (doc.FindChildElement(u"appUser")) appUser = EncodeAppUser(doc.ChildElementText());
  if (doc.FindChildElement(u"appCode")) appCode = doc.ChildElementTextView();
  if (doc.FindChildElement(u"appUn")) appUn = doc.ChildElementTextView();
}

void LoginSession::RenewDeviceIdentity(Text& error) {
  // The catalog's uuid is cleared first. On success, Rebind takes the catalog's new uuid and
  // server, then the listener and WM_RELOGIN follow, in that order. On failure neither is told,
  // and error becomes the network text.
  catalog_.ClearUuid();
  if (!catalog_.AuthorizeDevice()) {
    error = LookupText(u"LOGIN_NETWORK_ERROR");
    return;
  }
  Rebind(catalog_.uuid(), catalog_.currentServer());
  if (renewalListener_) renewalListener_();
  if (notifyWindow_) notifyWindow_->Post(WM_RELOGIN, 0, 0);
}

// Writes the three cookies to the store page, the home page and the login server; each value
// already carries its ";expires=" suffix.
void LoginSession::SetSessionCookies(const Text& user, const Text& code, const Text& userName) {
  const Text sites[] = {settings_.ReadValue(kStorePageKey, ValueCoding::Plain),
                        settings_.ReadValue(kHomePageKey, ValueCoding::Plain), server};
  HttpPlatform& http = Http();
  for (const Text& site : sites) {
    // A refused write (an empty address, say) changes nothing else.
    http.SetCookie(site, u"HS_appUser", user);
    http.SetCookie(site, u"HS_appCode", code);
    http.SetCookie(site, u"HS_appUser_N", userName);
  }
}

void LoginSession::SetWebCookies() {
  // The expiry is half an hour after clock_'s current time; 0 gives ";expires=Thu,1Jan1970
  // 00:30:00 GMT".
  const Text expiry = CookieExpiry(clock_() + kCookieLifetimeSeconds);
  // Cookies are set only when all three app fields are non-empty.
  if (appUser.empty() || appCode.empty() || appUn.empty()) return;
  SetSessionCookies(appUser + expiry, appCode + expiry, appUn + expiry);
}

void LoginSession::ClearWebCookies() {
  appUser.clear();
  appCode.clear();
  appUn.clear();
  SetSessionCookies(kExpiredCookie, kExpiredCookie, kExpiredCookie);
}

bool LoginSession::Logout(Text& error) {
  if (!signedIn) {
    error = LookupText(u"LOGIN_NEED");
    return false;
  }
  const Text url = FormatText(endpoint::kUserLogout, server, userId, uuid);
  // The cookies are expired before the request, so they stay expired even when the logout then
  // fails.
  ClearWebCookies();
  Text answer;
  if (!HttpGetText(url, answer, error)) {
    error = LookupText(u"LOGIN_NETWORK_ERROR");
    return false;
  }
  XmlDocument doc(answer);
  if (doc.FindElement() && doc.FindChildElement(u"status"))
    logoutStatus = ReadDecimalInt32(doc.ChildElementTextView());
  switch (logoutStatus) {
    case kLogoutOk:
      // On success, error carries the logout-ok text, and the login code is blanked plain for the
      // reason ForgetSignIn gives.
      error = LookupText(u"LOGIN_LOGOUT_OK");
      signedIn = false;
      loginType.clear();
      userId.clear();
      password.clear();
      settings_.WriteValue(kLoginCodeKey, Text(), ValueCoding::Plain);
      return true;
    case kLogoutFailed: error = LookupText(u"LOGIN_NETWORK_ERROR"); return false;
    case kLogoutBadParameters: error = LookupText(u"LOGIN_ARGUMENT_ERROR"); return false;
    default: error = LookupText(u"LOGIN_NEED"); return false;
  }
}

void LoginSession::ForgetSignIn() {
  signedIn = false;
  loginType.clear();
  userId.clear();
  password.clear();
  // An empty value is written plain: enciphered, it would write nothing.
  settings_.WriteValue(kLoginCodeKey, Text(), ValueCoding::Plain);
}

int LoginSession::Pulse(Text& error) {
  // Both results are reset first, so a failed GET returns kPulseNoAnswer with HttpGetText's
  // network text in error.
  pulseTime.clear();
  pulseStatus = kPulseNoAnswer;
  const Text url = FormatText(endpoint::kPulse, server, uuid, tvCode, classifyCode);
  Text answer;
  if (HttpGetText(url, answer, error)) {
    XmlDocument doc(answer);
    doc.FindElement();
    if (doc.FindChildElement(u"status")) pulseStatus = ReadDecimalInt32(doc.ChildElementTextView());
    // A missing time sets the file-format text, while a status read just before still stands and
    // is returned.
    if (doc.FindChildElement(u"time"))
      pulseTime = doc.ChildElementTextView();
    else
      error = LookupText(u"LOGIN_FILEFORMAT_ERROR");
  }
  return pulseStatus;
}

// Both readers refuse with LOGIN_NEED while signed out and leave the outputs untouched.
bool LoginSession::GetCredentials(Text& user, Text& pass, Text& error) const {
  if (!signedIn) {
    error = LookupText(u"LOGIN_NEED");
    return false;
  }
  user = userId;
  pass = password;
  return true;
}

bool LoginSession::GetUserId(Text& user, Text& error) const {
  if (!signedIn) {
    error = LookupText(u"LOGIN_NEED");
    return false;
  }
  user = userId;
  return true;
}

}  // namespace kavrel
