// The single-instance rule of the start: the first client goes on; a later
// start raises the running client's window without a word, or tells the
// viewer when that window is not there yet; a marker that cannot be made is
// reported.
#include "client/app/startup.h"

#include <gtest/gtest.h>

#include "client/app/testing/fake_service.h"
#include "common/platform/testing/fake_effects.h"

namespace kavrel {
namespace {

TEST(StartupTest, TheSingleInstanceRule) {
  FakeService service;  // the installation's language file
  struct Case {
    const char* what;
    InstanceClaim claim;
    NativeWindow running;
    bool goesOn;
    const char16_t* messageKey;  // null: no message
  };
  const Case cases[] = {
      {"first start", InstanceClaim::First, kNoWindow, true, nullptr},
      {"running client found", InstanceClaim::AlreadyRunning, 0x1234, false, nullptr},
      {"running client not found", InstanceClaim::AlreadyRunning, kNoWindow, false, u"APP_SINGLE_INSTANCE"},
      {"no marker", InstanceClaim::Failed, 0x1234, false, u"APP_MUTEX_FAILED"},
  };
  for (const Case& c : cases) {
    FakeEffects fakes;
    fakes.instances.claim = c.claim;
    if (c.running != kNoWindow) fakes.instances.windowsByProperty[u"Kavrel"] = c.running;
    EXPECT_EQ(ClaimFirstInstance(fakes.AsEffects()), c.goesOn) << c.what;
    EXPECT_EQ(fakes.instances.claimed, std::vector<Text>{u"Kavrel"}) << c.what;
    if (c.messageKey) {
      ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u) << c.what;
      EXPECT_EQ(fakes.messageBoxes.shown[0].text, FakeService::Lookup(c.messageKey)) << c.what;
      EXPECT_FALSE(fakes.messageBoxes.shown[0].text.empty()) << c.what;
      EXPECT_EQ(fakes.messageBoxes.shown[0].icon, MessageIcon::Error) << c.what;
    } else {
      EXPECT_TRUE(fakes.messageBoxes.shown.empty()) << c.what;
    }
    bool raised = c.claim == InstanceClaim::AlreadyRunning && c.running != kNoWindow;
    EXPECT_EQ(fakes.instances.broughtForward,
              raised ? std::vector<NativeWindow>{c.running} : std::vector<NativeWindow>{})
        << c.what;
  }
}

}  // namespace
}  // namespace kavrel
