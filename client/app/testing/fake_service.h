// The service as the client's windows see it in tests: the installation's
// language file and skins as the program's (install/), a settings file of
// its own, a fake HTTP platform answering the service's requests, and the
// catalogue and login session over them. For tests only.
#pragma once

#include <memory>
#include <string>

#include "client/foundation/settings_file.h"
#include "client/service/login_session.h"
#include "client/service/service_catalog.h"
#include "common/platform/testing/fake_http.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/platform/text.h"

namespace kavrel {

class FakeService {
 public:
  static constexpr char16_t kServer[] = u"http://tv.test";
  static constexpr char16_t kMac[] = u"00-11-22-33-44-55";

  FakeService();
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // Handshake and catalogue answered with `catalogueXml` (an empty text:
  // the catalogue request fails), the catalogue loaded and the session reset
  // to the server in use. The player's authorisation base is "http://pa/".
  void Start(const std::string& catalogueXml);

  // Answers the next logins with `status` (and, for status 1, the pulse
  // frequency and sign-out rule).
  void AnswerLogins(int status, int frequency = 60000, int outRule = 3);
  // A store-account login of "viewer"/"secret" answered 1.
  bool SignIn(int frequency = 60000, int outRule = 3);

  // Answers of one endpoint ("pcFeeAuth.action", ...) replaced by `body`.
  void Answer(const char16_t* action, const std::string& body);
  void Fail(const char16_t* action);
  Text Url(const char16_t* action) const;

  // The text of `key` in the installation's language file.
  static Text Lookup(const char16_t* key);

  FakeHttp http;
  SettingsFile& settings() { return *settings_; }
  ServiceCatalog& catalog() { return *catalog_; }
  LoginSession& session() { return *session_; }

 private:
  ScopedTempFolder scratch_{"kavrel_app"};  // holds the settings file
  Text settingsPath_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<ServiceCatalog> catalog_;
  std::unique_ptr<LoginSession> session_;
};

}  // namespace kavrel
