#include "client/service/programme_guide.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "client/service/service_messages.h"
#include "client/service/testing/service_test.h"
#include "common/platform/message_target.h"

namespace kavrel {
namespace {

using namespace std::chrono_literals;

constexpr char16_t kServer[] = u"http://a";
constexpr char16_t kGuidePrefix[] = u"http://a/pcTvNotice.action";

// A tv element with one programme per start time, titled by its start.
std::string Tv(const std::string& id, const std::string& resId, const std::string& name,
               const std::vector<std::string>& starts) {
  std::string xml =
      "<tv><tvId>" + id + "</tvId><resId>" + resId + "</resId><tvName>" + name + "</tvName>";
  for (const std::string& start : starts)
    xml += "<tvItem><title>" + name + " " + start + "</title><startDate>d " + start +
           "</startDate><endDate>e</endDate><startTime>" + start + "</startTime></tvItem>";
  return xml + "</tv>";
}

std::string Guide(const std::string& tvs) { return "<result>" + tvs + "</result>"; }

Text DayUrl(const char* date, const char16_t* uuid = u"U") {
  const Text d = AsciiToText(date);
  return Text(kGuidePrefix) + u"?terminal=2&uuid=" + uuid + u"&startDate=" + d + u"&endDate=" + d;
}

std::vector<Text> Titles(const std::vector<GuideEntry>& entries) {
  std::vector<Text> titles;
  for (const GuideEntry& e : entries) titles.push_back(e.item.title);
  return titles;
}

class ProgrammeGuideTest : public ServiceTest {
 protected:
  ProgrammeGuideTest() : clock(UtcSecondsOf(2024, 3, 1, 9, 30, 0)) {}
  void TearDown() override {
    if (guide) {
      EXPECT_TRUE(guide->WaitUntilIdle(10s));
    }
  }

  // Today 2024-03-01 has channel 1 at 08:00, 09:00 and 10:00; tomorrow
  // channel 1 at 06:00 and channel 3 (only tomorrow) at 12:00.
  void ServeThreeDays() {
    http.Answer(DayUrl("2024-03-01"),
                Guide(Tv("1", "r1", "One", {"08:00:00", "09:00:00", "10:00:00"})));
    http.Answer(DayUrl("2024-03-02"),
                Guide(Tv("1", "r1", "One", {"06:00:00"}) + Tv("3", "r3", "Three", {"12:00:00"})));
    http.Answer(DayUrl("2024-03-03"), Guide(Tv("1", "r1", "One", {"07:00:00"})));
  }

  void Create(const Text& uuid = u"U") {
    guide = std::make_unique<ProgrammeGuide>(uuid, kServer, window, clock);
    ASSERT_TRUE(guide->WaitUntilIdle(10s));
  }

  // A guide whose first loads failed, so that its queries start loads; the
  // loads from now on wait until `release` is set, then answer one
  // programme of channel 1 at 09:00.
  void CreateWithHeldLoads(std::promise<void>& release) {
    http.Fail(kGuidePrefix);
    Create();
    http.Forget(kGuidePrefix);
    std::shared_future<void> released = release.get_future().share();
    http.Respond(kGuidePrefix, [released](const FakeHttpRequest&) {
      released.wait();
      return HttpAnswer(Guide(Tv("1", "r1", "One", {"09:00:00"})));
    });
  }

  // Waits for the first message `message` to arrive.
  bool WaitForMessage(unsigned message) {
    for (int i = 0; i < 500; ++i) {
      if (!window->MessagesOf(message).empty()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  ManualClock clock;
  std::shared_ptr<RecordingMessageTarget> window = std::make_shared<RecordingMessageTarget>();
  std::unique_ptr<ProgrammeGuide> guide;
};

// Children are looked up in order, each after the one before; a missing
// programme text is empty, and of two channels with the same id and
// resource only the first is kept.
TEST(ParseGuideAnswerTest, ReadsChannelsInOrder) {
  const std::vector<TvRecord> records = ParseGuideAnswer(
      u"<result>"
      u"<tv><tvId>1</tvId><resId>r</resId><tvName>One</tvName>"
      u"<tvItem><title>A</title><startDate>s</startDate><startTime>08:00:00</startTime></tvItem>"
      u"<tvItem><startTime>09:00:00</startTime><title>B</title><startDate>s</startDate>"
      u"<endDate>e</endDate></tvItem></tv>"
      u"<tv><tvId>1</tvId><resId>r</resId><tvName>Copy</tvName></tv>"
      u"<tv><tvId>1</tvId><resId>r2</resId><tvName>Other resource</tvName></tv>"
      u"<tv><tvName>Late id</tvName><tvId>9</tvId></tv>"
      u"</result>",
      u"07");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].tvName, u"One");
  EXPECT_EQ(records[0].dayTag, u"07");
  ASSERT_EQ(records[0].items.size(), 2u);
  EXPECT_EQ(records[0].items[0].title, u"A");
  EXPECT_EQ(records[0].items[0].endDate, u"");
  EXPECT_EQ(records[0].items[0].startTime, u"08:00:00");
  EXPECT_EQ(records[0].items[1].title, u"B");
  EXPECT_EQ(records[0].items[1].startTime, u"");  // it came before the title
  EXPECT_EQ(records[1].tvName, u"Other resource");
  EXPECT_EQ(records[2].tvId, u"9");
  EXPECT_EQ(records[2].tvName, u"");  // it came before tvId
  EXPECT_TRUE(ParseGuideAnswer(u"", u"01").empty());
  EXPECT_TRUE(ParseGuideAnswer(u"<html><body>502</body>", u"01").empty());
}

// Creation loads today on the calling thread, then tomorrow and the day
// after on its worker, asking for each date in the documented form.
TEST_F(ProgrammeGuideTest, CreationLoadsTodayThenTheNextTwoDays) {
  clock.Set(UtcSecondsOf(2024, 12, 31, 9, 0, 0));
  http.Answer(kGuidePrefix, Guide(Tv("1", "r", "One", {"08:00:00"})));
  guide = std::make_unique<ProgrammeGuide>(u"U", kServer, window, clock);
  const std::vector<Text> first = http.RequestedUrls();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], DayUrl("2024-12-31"));
  ASSERT_TRUE(guide->WaitUntilIdle(10s));
  EXPECT_EQ(http.RequestedUrls(),
            (std::vector<Text>{DayUrl("2024-12-31"), DayUrl("2025-01-01"), DayUrl("2025-01-02")}));
  EXPECT_TRUE(window->Messages().empty());  // the creation worker reports nothing
}

// What plays now and what comes next, by the text keys of the base day.
TEST_F(ProgrammeGuideTest, NowPlayingAndNextProgrammes) {
  ServeThreeDays();
  Create();
  struct Case {
    const char* now;
    std::vector<Text> playing;
    std::vector<Text> next;
  };
  const Case cases[] = {
      {"09:30:00", {u"One 09:00:00"}, {u"One 10:00:00", u"Three 12:00:00"}},
      {"07:00:00", {}, {u"One 08:00:00", u"Three 12:00:00"}},
      // A programme starting this very second counts as ahead.
      {"09:00:00", {u"One 08:00:00"}, {u"One 09:00:00", u"Three 12:00:00"}},
      // After today's last start: nothing "now", tomorrow's first next.
      {"10:30:00", {}, {u"One 06:00:00", u"Three 12:00:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    const int h = std::stoi(std::string(c.now, 2)), m = std::stoi(std::string(c.now + 3, 2));
    clock.Set(UtcSecondsOf(2024, 3, 1, h, m, 0));
    std::vector<GuideEntry> playing, next;
    EXPECT_EQ(guide->NowPlaying(playing, false), c.playing.empty() ? kGuideNothing : kGuideEntries);
    EXPECT_EQ(Titles(playing), c.playing);
    EXPECT_EQ(guide->NextProgrammes(next, false), kGuideEntries);
    EXPECT_EQ(Titles(next), c.next);
  }
  EXPECT_EQ(http.RequestedUrls().size(), 3u);  // every day had data: no new load
}

// Whose next programme is listed, and in which order: channels in order of
// first appearance today, then tomorrow; for each, the first of its records
// (day by day, a channel may have two resIds) with a programme ahead; none
// for a channel of the third day only or one the caller listed already.
TEST_F(ProgrammeGuideTest, NextProgrammesPicksOneRecordPerChannel) {
  http.Answer(DayUrl("2024-03-01"),
              Guide(Tv("1", "r1", "One", {"08:00:00"}) + Tv("2", "r2", "Two", {"11:00:00"}) +
                    Tv("1", "r9", "One bis", {"08:30:00", "09:45:00"})));
  http.Answer(DayUrl("2024-03-02"),
              Guide(Tv("4", "r4", "Four", {"05:00:00"}) + Tv("1", "r1", "One", {"06:00:00"})));
  http.Answer(DayUrl("2024-03-03"),
              Guide(Tv("5", "r5", "Five", {"07:00:00"}) + Tv("4", "r4", "Four", {"08:00:00"})));
  Create();
  std::vector<GuideEntry> next;
  EXPECT_EQ(guide->NextProgrammes(next, false), kGuideEntries);
  EXPECT_EQ(Titles(next),
            (std::vector<Text>{u"One bis 09:45:00", u"Two 11:00:00", u"Four 05:00:00"}));

  std::vector<GuideEntry> listed = {{u"2", u"Two", {u"mine", u"", u"", u""}}};
  EXPECT_EQ(guide->NextProgrammes(listed, false), kGuideEntries);
  EXPECT_EQ(Titles(listed), (std::vector<Text>{u"mine", u"One bis 09:45:00", u"Four 05:00:00"}));

  std::vector<GuideEntry> now = {{u"1", u"One", {u"mine", u"", u"", u""}}};
  EXPECT_EQ(guide->NowPlaying(now, false), kGuideEntries);
  EXPECT_EQ(Titles(now), (std::vector<Text>{u"mine"})) << "One is listed; Two has not started";
}

// On the 31st the days are tagged 31, 32 and 33, so tomorrow's programmes
// still sort after tonight's.
TEST_F(ProgrammeGuideTest, DayTagsDoNotWrapAtTheMonthEnd) {
  clock.Set(UtcSecondsOf(2024, 12, 31, 23, 30, 0));
  http.Answer(DayUrl("2024-12-31"), Guide(Tv("1", "r", "One", {"08:00:00", "22:00:00"})));
  http.Answer(DayUrl("2025-01-01"), Guide(Tv("1", "r", "One", {"06:00:00"})));
  http.Answer(DayUrl("2025-01-02"), Guide(""));
  Create();
  std::vector<GuideEntry> next;
  EXPECT_EQ(guide->NextProgrammes(next, false), kGuideEntries);
  EXPECT_EQ(Titles(next), std::vector<Text>{u"One 06:00:00"});
  EXPECT_EQ(guide->Created().day, 31);
}

// A channel's whole day, and the answers for unknown channels and days.
TEST_F(ProgrammeGuideTest, DayProgrammes) {
  ServeThreeDays();
  Create();
  std::vector<GuideEntry> out;
  EXPECT_EQ(guide->DayProgrammes(0, u"1", out, false), kGuideEntries);
  EXPECT_EQ(Titles(out), (std::vector<Text>{u"One 08:00:00", u"One 09:00:00", u"One 10:00:00"}));
  out.clear();
  EXPECT_EQ(guide->DayProgrammes(1, u"3", out, false), kGuideEntries);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].tvName, u"Three");
  out.clear();
  EXPECT_EQ(guide->DayProgrammes(0, u"3", out, false), kGuideNothing);
  EXPECT_EQ(guide->DayProgrammes(3, u"1", out, false), kGuideNothing);
  EXPECT_EQ(guide->DayProgrammes(-1, u"1", out, false), kGuideNothing);
  EXPECT_EQ(http.RequestedUrls().size(), 3u);
}

// Without a uuid nothing is requested; a query starts a load that fails at
// once and reports it with the query's message. After a rebind the next
// query's load succeeds.
TEST_F(ProgrammeGuideTest, NoUuidThenRebind) {
  ServeThreeDays();
  http.Answer(DayUrl("2024-03-01", u"U2"), Guide(Tv("1", "r1", "One", {"09:00:00", "10:00:00"})));
  Create(u"");
  EXPECT_TRUE(http.Requests().empty());
  std::vector<GuideEntry> out;
  EXPECT_EQ(guide->NowPlaying(out, true), kGuideNoData);
  EXPECT_EQ(guide->NowPlaying(out, false), kGuideLoadStarted);
  ASSERT_TRUE(guide->WaitUntilIdle(10s));
  EXPECT_EQ(guide->DayProgrammes(2, u"1", out, false), kGuideLoadStarted);
  ASSERT_TRUE(guide->WaitUntilIdle(10s));
  EXPECT_EQ(window->Messages(),
            (std::vector<RecordingMessageTarget::Message>{{WM_GUIDE_PLAYING_READY, 0, 0, false},
                                                          {WM_GUIDE_DAY3_READY, 0, 2, false}}));
  EXPECT_TRUE(http.Requests().empty());

  guide->Rebind(u"U2", u"");  // an empty server keeps the old one
  window->Clear();
  EXPECT_EQ(guide->NextProgrammes(out, false), kGuideLoadStarted);
  ASSERT_TRUE(guide->WaitUntilIdle(10s));
  EXPECT_EQ(http.RequestedUrls(), std::vector<Text>{DayUrl("2024-03-01", u"U2")});
  EXPECT_EQ(window->Messages(),
            (std::vector<RecordingMessageTarget::Message>{{WM_GUIDE_PLAYLIST_READY, 1, 0, false}}));
  EXPECT_EQ(guide->NowPlaying(out, true), kGuideEntries);
  EXPECT_EQ(Titles(out), std::vector<Text>{u"One 09:00:00"});
}

// A load asked for while another runs is dropped, yet the query answers 1.
TEST_F(ProgrammeGuideTest, OneLoadAtATime) {
  std::promise<void> release;
  CreateWithHeldLoads(release);
  http.ClearRecords();
  std::vector<GuideEntry> out;
  EXPECT_EQ(guide->NowPlaying(out, false), kGuideLoadStarted);
  EXPECT_EQ(guide->NextProgrammes(out, false), kGuideLoadStarted);
  EXPECT_EQ(guide->DayProgrammes(1, u"1", out, false), kGuideLoadStarted);
  release.set_value();
  ASSERT_TRUE(guide->WaitUntilIdle(10s));
  EXPECT_EQ(http.RequestedUrls(), std::vector<Text>{DayUrl("2024-03-01")});
  EXPECT_EQ(window->Messages(),
            (std::vector<RecordingMessageTarget::Message>{{WM_GUIDE_PLAYING_READY, 1, 0, false}}));
}

// A completed load without channels marks the day empty for good; a failed
// transfer leaves the day as it was and is tried again by the next query.
TEST_F(ProgrammeGuideTest, EmptyDaysAndFailedLoads) {
  http.Answer(DayUrl("2024-03-01"), Guide(Tv("1", "r1", "One", {"09:00:00"})));
  http.Answer(DayUrl("2024-03-02"), "<result></result>");
  http.Fail(DayUrl("2024-03-03"));
  Create();
  http.ClearRecords();
  std::vector<GuideEntry> out;
  EXPECT_EQ(guide->DayProgrammes(1, u"1", out, false), kGuideNothing);
  EXPECT_EQ(guide->DayProgrammes(2, u"1", out, false), kGuideLoadStarted);
  ASSERT_TRUE(guide->WaitUntilIdle(10s));
  EXPECT_EQ(http.RequestedUrls(), std::vector<Text>{DayUrl("2024-03-03")});
  EXPECT_EQ(window->MessagesOf(WM_GUIDE_DAY3_READY),
            (std::vector<RecordingMessageTarget::Message>{{WM_GUIDE_DAY3_READY, 0, 2, false}}));

  http.Forget(DayUrl("2024-03-01"));
  http.Fail(DayUrl("2024-03-01"));
  EXPECT_FALSE(guide->LoadDay(0));
  EXPECT_EQ(guide->DayProgrammes(0, u"1", out, false), kGuideEntries);  // still there
  EXPECT_FALSE(guide->LoadDay(3));
}

// The guide may go while its worker still waits for the service: the worker
// finishes on its own and still reports to a window that exists.
TEST_F(ProgrammeGuideTest, WorkerOutlivesTheGuide) {
  std::promise<void> release;
  CreateWithHeldLoads(release);
  std::vector<GuideEntry> out;
  EXPECT_EQ(guide->NowPlaying(out, false), kGuideLoadStarted);
  guide.reset();
  release.set_value();
  ASSERT_TRUE(WaitForMessage(WM_GUIDE_PLAYING_READY));
  EXPECT_EQ(window->Messages(),
            (std::vector<RecordingMessageTarget::Message>{{WM_GUIDE_PLAYING_READY, 1, 0, false}}));
}

}  // namespace
}  // namespace kavrel
