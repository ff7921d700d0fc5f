// Feeds arbitrary bytes, as the service would send them, to every reader of
// service answers in this module: handshake, catalogue, login, pulse and
// logout through the HTTP seam, and the fee check, guide and account channel
// answers and the remembered login directly. Nothing may crash, and what the readers
// keep must stay within what they promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/foundation/settings_file.h"
#include "client/foundation/stream_cipher.h"
#include "client/service/login_form.h"
#include "client/service/login_session.h"
#include "client/service/play_flow.h"
#include "client/service/programme_guide.h"
#include "client/service/service_catalog.h"
#include "client/service/user_channels.h"
#include "common/platform/testing/fake_http.h"

namespace {

constexpr char16_t kServer[] = u"http://fuzz";

std::string SettingsPath() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/kavrel_service_fuzz.ini";
}

// What lives across inputs: the fake service and the settings file.
struct World {
  kavrel::FakeHttp http;
  kavrel::SettingsFile settings{kavrel::AsciiToText(SettingsPath())};
  kavrel::ManualClock clock{1700000000, 3600};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel;
  static World* world = new World();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Text text = Utf8ToText(bytes);

  world->http.ClearRecords();  // the fake keeps every request otherwise
  world->http.Forget(kServer);
  world->http.Answer(kServer, bytes);
  // A catalogue and a session per input: the list of distinct channel names
  // only grows for the life of a catalogue.
  ServiceCatalog catalog(world->settings);
  catalog.Init(nullptr, 0, {kServer});
  for (const ChannelRecord& channel : catalog.AllChannels())
    if (channel->key != channel->id + channel->resId) std::abort();
  for (const GroupRecord& group : catalog.Groups())
    if (group->id.empty() || group->name.empty()) std::abort();

  LoginSession session(catalog, world->settings, u"00-11-22-33-44-55");
  session.Reset(catalog.currentServer(), catalog.uuid());
  Text error;
  session.LoginApp(u"viewer", u"pw", error);
  session.Pulse(error);
  session.Logout(error);

  // The fee check's reader, the stream address and the paid-period rule.
  const FeeAnswer fee = ReadFeeAnswer(text);
  if (DecodeStreamAddress(fee.url).size() > 128) std::abort();
  ExpiryWarnings warnings(world->clock);
  const ExpiryWarnings::Decision expiry = warnings.Examine(u"1", fee.time);
  if (!expiry.endDate.empty() && expiry.endDate.size() != 16) std::abort();  // "YYYY-MM-DD hh:mm"

  for (const TvRecord& record : ParseGuideAnswer(text, u"01"))
    if (record.dayTag != u"01") std::abort();
  int index = 0;
  for (const UserChannelRecord& record : ParseUserChannels(text, world->clock))
    if (record.index != index++) std::abort();

  const RememberedLogin login = ParseRememberedLogin(text);
  if (login.activeTab != kStoreTab && login.activeTab != kAppTab) std::abort();
  return 0;
}
