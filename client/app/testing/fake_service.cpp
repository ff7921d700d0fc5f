/*
 * Builds a self-contained service for tests. The program folder is pointed at the source tree's
 * install folder, the settings file lives in a scratch folder, and the catalogue and login session
 * are built on those settings. Answer and Fail replace what the fake HTTP platform returns for one
 * endpoint URL under kServer. Start and SignIn use them to script the handshake, catalogue and
 * login replies before calling into the catalogue and session. The destructor releases the objects
 * in reverse order and clears the program folder.
 */
#include "client/app/testing/fake_service.h"

#include "client/foundation/settings_keys.h"
#include "common/platform/program_folder.h"
#include "common/text/text_table.h"

namespace kavrel {

FakeService::FakeService() {
  SetProgramFolder(AsciiToText(KAVREL_SOURCE_DIR "/install/"));
  settingsPath_ = scratch_.File("config.ini");
  settings_ = std::make_unique<SettingsFile>(settingsPath_);
  catalog_ = std::make_unique<ServiceCatalog>(*settings_);
  // Construction follows dependency order: the catalogue takes the settings, and the session takes
  // both, so each must exist before the next is built.
  session_ = std::make_unique<LoginSession>(*catalog_, *settings_, kMac);
}

FakeService::~FakeService() {
  // Released in the reverse of construction, so the session goes before the catalogue and settings
  // it refers to.
  session_.reset();
  catalog_.reset();
  settings_.reset();
  SetProgramFolder(Text());
}

Text FakeService::Url(const char16_t* action) const { return Text(kServer) + u"/" + action; }

void FakeService::Answer(const char16_t* action, const std::string& body) {
  // Forgetting first makes the new body replace any earlier answer for this URL instead of adding
  // to it.
  http.Forget(Url(action));
  http.Answer(Url(action), body);
}

void FakeService::Fail(const char16_t* action) {
  http.Forget(Url(action));
  http.Fail(Url(action));
}

void FakeService::Start(const std::string& catalogueXml) {
  settings_->WriteValue(kPlayerAuthKey, u"http://pa/<EOF>http://pa/<EOF>http://pa/<EOF>",
                        ValueCoding::Enciphered);
  Answer(u"pcAuth.action", "<auth><result>1</result><uuid>U1</uuid></auth>");
  if (catalogueXml.empty()) {
    Fail(u"pcTv.action");
  } else {
    Answer(u"pcTv.action", catalogueXml);
  }
  // Init runs against the answers queued above, so the handshake and catalogue replies must be in
  // place before this call.
  catalog_->Init(nullptr, 0, {kServer});
  session_->Reset(catalog_->currentServer(), catalog_->uuid());
}

void FakeService::AnswerLogins(int status, int frequency, int outRule) {
  std::string body = "<result><status>" + std::to_string(status) + "</status>";
  // Only a success carries the extra fields. For example, kLoginOk with the defaults gives a body
  // whose status is followed by frequency 60000 and outRule 3.
  if (status == kLoginOk) {
    body += "<frequency>" + std::to_string(frequency) + "</frequency><outRule>" +
            std::to_string(outRule) + "</outRule>";
  }
  body += "</result>";
  Answer(u"pcUserLogin.action", body);
  // Both login endpoints get the same body, so either login path sees the scripted status.
  Answer(u"pcUserAuthLogin.action", body);
}

bool FakeService::SignIn(int frequency, int outRule) {
  AnswerLogins(kLoginOk, frequency, outRule);
  Text error;
  return session_->LoginStore(u"viewer", u"secret", error) == kLoginOk;
}

Text FakeService::Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

}  // namespace kavrel
