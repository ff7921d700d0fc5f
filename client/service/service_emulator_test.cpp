// The guide and the account's channel list against the service emulator,
// over the real HTTP seam and the machine's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "client/foundation/settings_file.h"
#include "client/service/login_session.h"
#include "client/service/programme_guide.h"
#include "client/service/service_catalog.h"
#include "client/service/service_messages.h"
#include "client/service/user_channels.h"
#include "common/platform/files.h"
#include "common/platform/message_target.h"
#include "common/platform/program_folder.h"
#include "tools/service-emulator/emulator.h"

namespace kavrel {
namespace {

using namespace std::chrono_literals;
using emulator::Emulator;
using emulator::Fault;
using emulator::FaultMode;
using emulator::Scenario;

// One account with one free channel that has a guide and two paid ones, of
// which the account holds only the first.
Scenario OneAccount() {
  Scenario s;
  s.servers.resize(1);
  s.servers[0].name = "main";
  emulator::Channel free;
  free.id = "1";
  free.resId = "r1";
  free.code = "c1";
  free.name = "Free One";
  free.guide = {{"00:00:00", "Night"}, {"12:00:00", "Noon"}, {"23:59:59", "Late"}};
  emulator::Channel paid = free;
  paid.id = "2";
  paid.resId = "r2";
  paid.name = "Paid Two";
  paid.isCharge = 1;
  paid.guide.clear();
  emulator::Channel other = paid;
  other.id = "3";
  other.name = "Paid Three";
  s.channels = {free, paid, other};
  emulator::Group group;
  group.id = "g";
  group.name = "All";
  group.classifyCode = "k";
  group.channelIds = {"1", "2", "3"};
  s.groups = {group};
  emulator::Account account;
  account.user = "viewer";
  account.password = "pw";
  account.kind = "store";
  account.channels["2"].remainingMs = 3 * 3600 * 1000;
  s.accounts = {account};
  return s;
}

class ServiceEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(AsciiToText(KAVREL_SOURCE_DIR "/client/service/testdata/"));
    settingsPath_ = AsciiToText(::testing::TempDir() + "kavrel_service_emulator.ini");
    DeleteFileAt(settingsPath_);
    settings_ = std::make_unique<SettingsFile>(settingsPath_);
    emulator_ = std::make_unique<Emulator>(OneAccount());
    std::string error;
    ASSERT_TRUE(emulator_->Start({}, "", &error)) << error;
    server_ = Utf8ToText(emulator_->Servers().at(0).base);
    catalog_ = std::make_unique<ServiceCatalog>(*settings_);
    catalog_->Init(nullptr, 0, {server_});
    ASSERT_EQ(catalog_->catalogResult(), 1);
  }
  void TearDown() override {
    emulator_.reset();
    settings_.reset();
    DeleteFileAt(settingsPath_);
    SetProgramFolder(Text());
  }

  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<Emulator> emulator_;
  std::unique_ptr<ServiceCatalog> catalog_;
  std::shared_ptr<RecordingMessageTarget> window_ = std::make_shared<RecordingMessageTarget>();
  Text server_;

 private:
  Text settingsPath_;
};

// The three days arrive; today's programmes of the free channel are there
// and one of them is playing now (the first starts at midnight, the last a
// second before the next).
TEST_F(ServiceEmulatorTest, GuideOfThreeDays) {
  ProgrammeGuide guide(catalog_->uuid(), catalog_->currentServer(), window_);
  ASSERT_TRUE(guide.WaitIdle(20s));
  for (int d = 0; d < ProgrammeGuide::kDays; ++d) {
    std::vector<GuideEntry> day;
    EXPECT_EQ(guide.DayProgrammes(d, u"1", day, true), kGuideEntries) << d;
    ASSERT_EQ(day.size(), 3u);
    EXPECT_EQ(day[0].item.title, u"Night");
    EXPECT_EQ(day[1].item.startTime, u"12:00:00");
  }
  std::vector<GuideEntry> now;
  EXPECT_EQ(guide.NowPlaying(now, true), kGuideEntries);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].tvName, u"Free One");
  EXPECT_TRUE(window_->Messages().empty());
}

// A guide server that drops the connection is a failed load reported with
// wParam 0; one whose answer is cut or broken never crashes the reader.
TEST_F(ServiceEmulatorTest, GuideFaults) {
  ASSERT_TRUE(emulator_->SetFault("main", "pcTvNotice.action", Fault{FaultMode::kNothing, 0}));
  ProgrammeGuide guide(catalog_->uuid(), catalog_->currentServer(), window_);
  ASSERT_TRUE(guide.WaitIdle(20s));
  std::vector<GuideEntry> out;
  EXPECT_EQ(guide.NowPlaying(out, false), kGuideLoadStarted);
  ASSERT_TRUE(guide.WaitIdle(20s));
  EXPECT_EQ(window_->Messages(), (std::vector<RecordingMessageTarget::Message>{
                                     {WM_GUIDE_PLAYING_READY, 0, 0, false}}));
  for (FaultMode mode : {FaultMode::kTruncated, FaultMode::kMalformed, FaultMode::kError}) {
    ASSERT_TRUE(emulator_->SetFault("main", "pcTvNotice.action", Fault{mode, 0}));
    EXPECT_TRUE(guide.LoadDay(1)) << emulator::FaultModeName(mode);  // an answer arrived
  }
}

// Signed in, the account's channels arrive with their terms: the free one
// without end, the held paid one ending in three hours, the other paid one
// not at all.
TEST_F(ServiceEmulatorTest, AccountChannels) {
  UserChannelList list;
  EXPECT_TRUE(FetchUserChannels(*catalog_, list, window_.get()));
  EXPECT_TRUE(list.Records().empty());  // nobody signed in: the service lists nothing

  LoginSession session(*catalog_, *settings_, u"00-11-22-33-44-55");
  session.Reset(catalog_->currentServer(), catalog_->uuid());
  Text error;
  ASSERT_EQ(session.LoginStore(u"viewer", u"pw", error), kLoginOk) << TextToUtf8(error);

  std::unique_ptr<UserChannelFetch> fetch = UserChannelFetch::Start(window_, *catalog_, list);
  ASSERT_TRUE(fetch->WaitFor(20s));
  const std::vector<UserChannelRecord> records = list.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, u"Free One");
  EXPECT_EQ(records[0].expiryText, u"Unlimited");
  EXPECT_EQ(records[1].name, u"Paid Two");
  EXPECT_EQ(records[1].isCharge, 1);
  EXPECT_GT(records[1].time, 3 * 3600 * 1000 - 60 * 1000);
  EXPECT_LE(records[1].time, 3 * 3600 * 1000);
  EXPECT_EQ(records[1].expiryText.size(), 16u);  // "YYYY-MM-DD hh:mm"
  EXPECT_EQ(window_->MessagesOf(WM_CHANNEL_PANEL_REFRESH).size(), 2u);

  UserChannelPanelModel model;
  model.Fill(records, u"", kPanelTypePaid);
  EXPECT_EQ(model.RowTags(), std::vector<int>{1});
  EXPECT_EQ(model.TotalText(), u"1 channels");
}

}  // namespace
}  // namespace kavrel
