#include "client/service/user_channels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "client/service/service_catalog.h"
#include "client/service/service_messages.h"
#include "client/service/testing/service_test.h"
#include "common/platform/message_target.h"

namespace kavrel {
namespace {

using namespace std::chrono_literals;

// 2024-03-01 10:00:30 local time, one hour east of UTC.
const ManualClock kClock(UtcSecondsOf(2024, 3, 1, 9, 0, 30), 3600);

const char kAnswer[] =
    "<result>"
    "<tv><name>Morning News</name><isCharge>0</isCharge><time>90000000</time></tv>"
    "<tv><name>Films</name><isCharge>1</isCharge><time>90000000</time></tv>"
    "<tv><name>Sport</name><isCharge>1</isCharge><time>-1500</time></tv>"
    "<tv><name>news</name><time>5</time><isCharge>1</isCharge></tv>"
    "<tv><name>Docs News</name><isCharge>2</isCharge><time>99999999999</time></tv>"
    "</result>";

// Index, kind, remaining time and expiry of each channel, children read in
// order (a time before isCharge is not seen, and counts as 0) and times kept to 32 bits.
class ParseUserChannelsTest : public ServiceTest {};

TEST_F(ParseUserChannelsTest, RecordsAndExpiryTexts) {
  const std::vector<UserChannelRecord> records = ParseUserChannels(Utf8ToText(kAnswer), kClock);
  struct Want {
    const char16_t* name;
    int isCharge;
    std::int64_t time;
    const char16_t* expiry;
  };
  const Want want[] = {
      {u"Morning News", 0, 90000000, u"Unlimited"},
      {u"Films", 1, 90000000, u"2024-03-02 11:00"},  // 25 hours on
      {u"Sport", 1, -1500, u"2024-03-01 10:00"},     // 10:00:29
      {u"news", 1, 0, u"2024-03-01 10:00"},          // time came before isCharge
      {u"Docs News", 2, 2147483647, u"2024-03-26 06:31"},
  };
  ASSERT_EQ(records.size(), std::size(want));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].index, static_cast<int>(i));
    EXPECT_EQ(records[i].name, want[i].name);
    EXPECT_EQ(records[i].isCharge, want[i].isCharge);
    EXPECT_EQ(records[i].time, want[i].time);
    EXPECT_EQ(records[i].expiryText, want[i].expiry);
  }
  EXPECT_TRUE(ParseUserChannels(u"not a document", kClock).empty());
}

class UserChannelsTest : public ServiceTest {
 protected:
  UserChannelsTest() : catalog(settings()) {
    http.Answer(u"http://a/pcAuth.action", "<auth><result>1</result><uuid>U1</uuid></auth>");
    http.Answer(u"http://a/pcTv.action", "<groups/>");
  }
  void SignInDevice() {
    catalog.Init(nullptr, 0, {u"http://a"});
    http.ClearRecords();
  }

  ServiceCatalog catalog;
  UserChannelList list;
  std::shared_ptr<RecordingMessageTarget> window = std::make_shared<RecordingMessageTarget>();
};

// The fetch needs the catalogue's uuid and server, replaces the list only
// when an answer came, and tells the main window while it exists.
TEST_F(UserChannelsTest, FetchReplacesTheListAndReports) {
  list.Replace({UserChannelRecord{0, u"Old"}});
  EXPECT_FALSE(FetchUserChannels(catalog, list, window.get(), kClock));  // no uuid yet
  EXPECT_TRUE(http.Requests().empty());

  SignInDevice();
  http.Fail(u"http://a/pcUserTv.action");
  EXPECT_FALSE(FetchUserChannels(catalog, list, window.get(), kClock));
  ASSERT_EQ(list.Records().size(), 1u);
  EXPECT_EQ(list.Records()[0].name, u"Old");
  EXPECT_TRUE(window->Messages().empty());

  http.Forget(u"http://a/pcUserTv.action");
  http.Answer(u"http://a/pcUserTv.action", kAnswer);
  http.ClearRecords();
  EXPECT_TRUE(FetchUserChannels(catalog, list, window.get(), kClock));
  EXPECT_EQ(http.RequestedUrls(),
            std::vector<Text>{u"http://a/pcUserTv.action?terminal=2&uuid=U1"});
  EXPECT_EQ(list.Records().size(), 5u);
  EXPECT_EQ(
      window->Messages(),
      (std::vector<RecordingMessageTarget::Message>{{WM_CHANNEL_PANEL_REFRESH, 0, 0, false}}));

  window->SetExists(false);
  http.Forget(u"http://a/pcUserTv.action");
  http.Answer(u"http://a/pcUserTv.action", "<result></result>");
  EXPECT_TRUE(FetchUserChannels(catalog, list, window.get(), kClock));
  EXPECT_TRUE(list.Records().empty());  // the account has no channel left
}

// The panel's worker fetches on its own thread; waiting on it is the
// panel's first step before filling.
TEST_F(UserChannelsTest, FetchOnAWorker) {
  SignInDevice();
  http.Answer(u"http://a/pcUserTv.action", kAnswer);
  std::unique_ptr<UserChannelFetch> fetch = UserChannelFetch::Start(window, catalog, list, kClock);
  ASSERT_TRUE(fetch->WaitUntilIdle(10s));
  fetch->Wait();  // returns at once the second time
  EXPECT_EQ(list.Records().size(), 5u);
  EXPECT_EQ(window->MessagesOf(WM_CHANNEL_PANEL_REFRESH).size(), 1u);
}

// A panel closed while its worker still waits for the service does not wait
// for it; the worker finishes on its own and still reports.
TEST_F(UserChannelsTest, WorkerOutlivesItsPanel) {
  SignInDevice();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  http.Respond(u"http://a/pcUserTv.action", [released](const FakeHttpRequest&) {
    released.wait();
    return HttpAnswer(kAnswer);
  });
  std::unique_ptr<UserChannelFetch> fetch = UserChannelFetch::Start(window, catalog, list, kClock);
  EXPECT_FALSE(fetch->WaitUntilIdle(20ms));
  fetch.reset();
  release.set_value();
  for (int i = 0; i < 1000 && window->Messages().empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(window->MessagesOf(WM_CHANNEL_PANEL_REFRESH).size(), 1u);
  EXPECT_EQ(list.Records().size(), 5u);
}

std::vector<UserChannelRecord> PanelRecords() {
  auto paid = [](int index, const char16_t* name, std::int64_t time) {
    return UserChannelRecord{index, name, 1, time, u"E" + AsciiToText(std::to_string(index))};
  };
  auto free = [](int index, const char16_t* name) {
    return UserChannelRecord{index, name, 0, 0, u"Unlimited"};
  };
  return {paid(0, u"Films", 500), free(1, u"Morning News"), paid(2, u"Sport News", 900),
          free(3, u"news"),       paid(4, u"Docs", 100),    paid(5, u"Late News", 500)};
}

class UserChannelPanelTest : public ServiceTest {
 protected:
  std::vector<int> Rows(const Text& keyword, int type) {
    model.Fill(PanelRecords(), keyword, type);
    return model.RowTags();
  }
  UserChannelPanelModel model;
};

// Free channels first, in list order; paid ones by remaining time, equal
// times in list order; the keyword is an exact, case-sensitive part.
TEST_F(UserChannelPanelTest, FiltersAndOrder) {
  struct Case {
    const char16_t* keyword;
    int type;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {u"", kPanelTypeAll, {1, 3, 2, 0, 5, 4}},
      {u"", kPanelTypeFree, {1, 3}},
      {u"", kPanelTypePaid, {2, 0, 5, 4}},
      {u"News", kPanelTypeAll, {1, 2, 5}},
      {u"news", kPanelTypeAll, {3}},
      {u"News", kPanelTypePaid, {2, 5}},
      {u"Weather", kPanelTypeAll, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rows(c.keyword, c.type), c.rows) << TextToUtf8(c.keyword) << " " << c.type;
}

// Sorting inverts the paid channels only; twice restores the first order.
TEST_F(UserChannelPanelTest, SortInvertsPaidChannels) {
  EXPECT_FALSE(model.SortAscending());
  model.InvertSort();
  EXPECT_EQ(Rows(u"", kPanelTypeAll), (std::vector<int>{1, 3, 4, 0, 5, 2}));
  model.InvertSort();
  EXPECT_EQ(Rows(u"", kPanelTypeAll), (std::vector<int>{1, 3, 2, 0, 5, 4}));
}

// Row numbers follow the displayed order; the kind and expiry come from
// the record of the row's tag; anything outside the data is empty.
TEST_F(UserChannelPanelTest, CellAndTotalTexts) {
  model.Fill(PanelRecords(), u"News", kPanelTypeAll);  // rows 1, 2, 5
  ASSERT_EQ(model.RowTags(), (std::vector<int>{1, 2, 5}));
  const std::vector<std::vector<Text>> want = {
      {u"1", u"Morning News", u"Free", u"Unlimited"},
      {u"2", u"Sport News", u"Paid", u"E2"},
      {u"3", u"Late News", u"Paid", u"E5"},
  };
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(model.CellText(row, model.RowTags()[row], column), want[row][column])
          << row << "," << column;
  EXPECT_EQ(model.CellText(3, 1, 1), u"");   // no such row
  EXPECT_EQ(model.CellText(0, 17, 1), u"");  // no such record
  EXPECT_EQ(model.CellText(0, 1, 4), u"");   // no such column
  EXPECT_EQ(model.CellText(-1, 1, 0), u"");
  EXPECT_EQ(model.TotalText(), u"3 channels");
  model.Fill({}, u"", kPanelTypeAll);
  EXPECT_EQ(model.TotalText(), u"0 channels");
}

}  // namespace
}  // namespace kavrel
