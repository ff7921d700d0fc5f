// The manager against the service emulator over the real HTTP seam. The
// emulator runs as a program of its own, so these tests run natively and as
// a Windows program under Wine alike (WinINet, Windows paths and times).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "client/ads/ad_manager.h"
#include "client/foundation/settings_file.h"
#include "common/platform/files.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/text/decimal_text.h"
#include "tools/service-emulator/testing/emulator_process.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using emulator::EmulatorProcess;
using nlohmann::json;

constexpr std::chrono::milliseconds kWait{20000};

// The package folders, as the emulator (a Linux program) reads them.
const std::string kTestData = std::string(KAVREL_SOURCE_DIR) + "/client/ads/testdata/";

// A file of the source tree as this program opens it: Wine shows the Linux
// root as drive Z.
Text SourceFile(const std::string& relative) {
#ifdef _WIN32
  return WithNativeSeparators(u"Z:" + Utf8ToText(kTestData + relative));
#else
  return Utf8ToText(kTestData + relative);
#endif
}

// The file's modification time in seconds since 1970 (UTC); -1 when it
// cannot be read.
long long ModifiedTime(const Text& path) {
#ifdef _WIN32
  struct _stat64 st;
  if (_wstat64(AsWide(path), &st) != 0) return -1;
#else
  struct stat st;
  if (stat(TextToUtf8(path).c_str(), &st) != 0) return -1;
#endif
  return static_cast<long long>(st.st_mtime);
}

// One advertisement of a scenario: a package folder of testdata for type 2,
// the page address for type 1.
json Ad(const char* key, const char* id, int type, const char* time, const char* source) {
  json ad = {{"key", key}, {"id", id}, {"type", type}, {"modifyTime", time}};
  if (type == 1)
    ad["url"] = source;
  else
    ad["folder"] = kTestData + source;
  return ad;
}

class AdEmulatorTest : public ::testing::Test {
 protected:
  // First: it outlives everything that may hold its files.
  ScopedTempFolder folder_{"kavrel_ademu"};

  void SetUp() override {
    root_ = fs::path(folder_.Path()).parent_path();
    fs::create_directories(root_ / "Advertise");
    program_ = Utf8ToText(root_.u8string()) + PathSeparator();
    settings_ = std::make_unique<SettingsFile>(program_ + u"config.ini");
    target_ = std::make_shared<RecordingMessageTarget>();
  }
  void TearDown() override { emulator_.reset(); }

  // Starts an emulator (one server, "main") with `scenario`, in place of
  // the one started before.
  void Serve(json scenario) {
    emulator_.reset();
    emulator_ = std::make_unique<EmulatorProcess>();
    scenario["servers"] = json::array({{{"name", "main"}, {"port", 0}}});
    std::string error;
    ASSERT_TRUE(emulator_->Start(scenario.dump(), &error)) << error;
  }
  void ServeAds(const json& ads) { Serve({{"ads", ads}}); }

  AdManagerOptions Options() {
    AdManagerOptions options;
    options.settings = settings_.get();
    options.programFolder = program_;
    options.scheduleInterval = 10ms;
    return options;
  }

  // One client run: a manager at `service` (the emulator by default) lives
  // until its fetch has ended, and `during` runs before it is freed.
  // Answers whether the schedule started.
  bool RunClient(const std::function<void(CAdManager&)>& during = nullptr, Text service = Text()) {
    logStart_ = emulator_->Log().size();
    target_->Clear();
    CAdManager manager(service.empty() ? emulator_->Base(0) : service, target_, Options());
    EXPECT_TRUE(manager.WaitUntilIdle(kWait));
    const bool scheduled = manager.ScheduleStarted();
    current_ = manager.CurrentSendList();
    if (during) during(manager);
    return scheduled;
  }

  // How many requests for `path` the emulator saw during the last run.
  int Requests(const std::string& path) {
    int n = 0;
    for (const std::string& line : emulator_->Log(logStart_))
      if (json::parse(line)["path"] == path) ++n;
    return n;
  }

  Text P(const char* relative) const {
    return program_ + WithNativeSeparators(Utf8ToText(relative));
  }
  static Text Rel(const char* relative) { return WithNativeSeparators(Utf8ToText(relative)); }
  Text Value(const char16_t* key) { return settings_->ReadValue(key, ValueCoding::Enciphered); }
  std::string Page(const char* relative) {
    std::string bytes;
    if (!ReadFileBytes(P(relative), bytes)) return "<missing>";
    return bytes;
  }

  fs::path root_;
  Text program_;
  std::unique_ptr<SettingsFile> settings_;
  std::shared_ptr<RecordingMessageTarget> target_;
  std::unique_ptr<EmulatorProcess> emulator_;
  std::size_t logStart_ = 0;
  std::vector<AdEntry> current_;
};

// Three runs. The first fetches and unpacks the fixed package (with its
// files' times), writes the address advertisement and downloads the send
// packages; every child of the service's entries is read, and a timed one
// comes up in its minute. The second fetches no package (same modification
// times), writes the address again, reuses the unchanged send package and
// deletes the one that left the catalogue. The third, without send entries,
// saves no send list and deletes every send folder.
TEST_F(AdEmulatorTest, PackagesAcrossRuns) {
  json send1 = Ad("WEB_TV_AD_SEND", "s1", 2, "5", "send1");
  send1["showTime"] = 15;
  send1["showInMinutes"] = {0, 1};  // the minute of the start, or the next one
  ASSERT_NO_FATAL_FAILURE(
      ServeAds(json::array({Ad("WEB_TV_AD_RIGHT", "r", 2, "100", "fix"),
                            Ad("WEB_TV_AD_APP", "a", 1, "1", "http://web.test/app.html"), send1,
                            Ad("WEB_TV_AD_SEND", "s2", 2, "5", "send2")})));
  std::vector<RecordingMessageTarget::Message> posted;
  Text postedShowTime, postedPage;
  EXPECT_TRUE(RunClient([&](CAdManager&) {
    // The posted texts belong to the manager: read them while it lives.
    for (int i = 0; i < 500 && posted.empty(); ++i) {
      std::this_thread::sleep_for(10ms);
      posted = target_->MessagesOf(WM_AD_READY);
      posted.erase(std::remove_if(posted.begin(), posted.end(),
                                  [](const RecordingMessageTarget::Message& m) { return m.sent; }),
                   posted.end());
    }
    if (posted.empty()) return;
    postedShowTime = *reinterpret_cast<const Text*>(posted[0].wParam);
    postedPage = *reinterpret_cast<const Text*>(posted[0].lParam);
  }));
  EXPECT_EQ(Requests("/pcAd.action"), 1);
  EXPECT_EQ(Requests("/ads/r.zip"), 1);
  EXPECT_EQ(Requests("/ads/s1.zip"), 1);
  EXPECT_EQ(Value(u"WEB_TV_AD_RIGHT"), u"100<EOF>" + Rel("Advertise/Fix/index.html"));
  EXPECT_EQ(Value(u"WEB_TV_AD_APP"), u"http://web.test/app.html");
  EXPECT_EQ(Page("Advertise/Fix/index.html"), "<html>side</html>\n");
  EXPECT_TRUE(FileExists(P("Advertise/Fix.zip")));
  // The archive carries the time in the emulator's local time, to the even
  // second; unpacked, the file has its source's time again.
  const long long source = ModifiedTime(SourceFile("fix/css/site.css"));
  const long long unpacked = ModifiedTime(P("Advertise/Fix/css/site.css"));
  ASSERT_GT(source, 0);
  EXPECT_TRUE(unpacked == source || unpacked == source - 1) << unpacked << " " << source;
  EXPECT_EQ(Page("Advertise/send/s2/index.html"), "<html>two</html>\n");
  EXPECT_TRUE(FileExists(P("Advertise/send/s1/s1.zip")));
  EXPECT_EQ(Value(u"WEB_TV_AD_SEND"), u"s1<EOF>" + Rel("Advertise/send/s1/index.html") +
                                          u"<EOF>s2<EOF>" + Rel("Advertise/send/s2/index.html") +
                                          u"<EOF>");
  EXPECT_EQ(Value(u"AdTime"), u"5<EOF>5<EOF>");
  // Stored enciphered: the file never holds the plain text.
  for (const char16_t* key : {u"WEB_TV_AD_RIGHT", u"WEB_TV_AD_SEND", u"AdTime"}) {
    const Text raw = settings_->ReadValue(key, ValueCoding::Plain);
    EXPECT_FALSE(raw.empty());
    EXPECT_EQ(raw.find(u"<EOF>"), Text::npos) << TextToUtf8(raw);
  }
  ASSERT_EQ(current_.size(), 2u);
  EXPECT_EQ(current_[0].id, u"s1");
  EXPECT_EQ(current_[0].type, u"2");
  EXPECT_EQ(current_[0].showTime, u"15");
  EXPECT_GT(ReadDecimalInt64(current_[0].endTime), 1700000000);
  EXPECT_EQ(current_[0].feelTimes.size(), 2u);
  const auto ready = target_->MessagesOf(WM_AD_READY);
  ASSERT_FALSE(ready.empty());
  EXPECT_EQ(ready.front(), (RecordingMessageTarget::Message{WM_AD_READY, 0, 0, true}));
  ASSERT_EQ(posted.size(), 1u) << "the timed advertisement did not come up";
  EXPECT_EQ(postedShowTime, u"15");
  EXPECT_EQ(postedPage, P("Advertise/send/s1/index.html"));

  ASSERT_TRUE(settings_->WriteValue(u"WEB_TV_AD_APP", u"", ValueCoding::Plain));
  ASSERT_NO_FATAL_FAILURE(
      ServeAds(json::array({Ad("WEB_TV_AD_RIGHT", "r", 2, "100", "fix"),
                            Ad("WEB_TV_AD_APP", "a", 1, "1", "http://web.test/app.html"),
                            Ad("WEB_TV_AD_SEND", "s1", 2, "5", "send1")})));
  EXPECT_TRUE(RunClient());
  EXPECT_EQ(Requests("/pcAd.action"), 1);
  EXPECT_EQ(emulator_->Log(logStart_).size(), 1u) << "no package is fetched again";
  EXPECT_EQ(Value(u"WEB_TV_AD_APP"), u"http://web.test/app.html");
  EXPECT_EQ(target_->MessagesOf(WM_AD_READY).size(), 1u) << "the side view is told all the same";
  ASSERT_EQ(current_.size(), 1u);
  EXPECT_EQ(current_[0].pagePath, P("Advertise/send/s1/index.html"));
  EXPECT_EQ(Page("Advertise/send/s1/index.html"), "<html>one</html>\n");
  EXPECT_FALSE(FolderExists(P("Advertise/send/s2")));
  EXPECT_EQ(Value(u"AdTime"), u"5<EOF>");

  ASSERT_NO_FATAL_FAILURE(ServeAds(json::array({Ad("WEB_TV_AD_POP", "p", 2, "3", "send2")})));
  EXPECT_TRUE(RunClient());
  EXPECT_EQ(Requests("/ads/p.zip"), 1);
  EXPECT_EQ(Value(u"WEB_TV_AD_POP"), u"3<EOF>" + Rel("Advertise/Pop/index.html"));
  EXPECT_EQ(Page("Advertise/Pop/index.html"), "<html>two</html>\n");
  EXPECT_EQ(Value(u"WEB_TV_AD_SEND"), u"s1<EOF>" + Rel("Advertise/send/s1/index.html") + u"<EOF>");
  EXPECT_EQ(Value(u"AdTime"), u"5<EOF>");
  EXPECT_FALSE(FolderExists(P("Advertise/send/s1")));
  EXPECT_TRUE(current_.empty());
}

// One emulator whose faults change between runs: a catalogue that cannot
// be had changes nothing; packages that fail leave the fixed value alone and
// the send entry on its address, to be fetched at the next run; an error
// page for a catalogue deletes the send folders, and a package whose folder
// is gone is downloaded again even though its time is unchanged.
TEST_F(AdEmulatorTest, FaultsAndRecovery) {
  ASSERT_NO_FATAL_FAILURE(ServeAds(json::array(
      {Ad("WEB_TV_AD_RIGHT", "r", 2, "100", "fix"), Ad("WEB_TV_AD_SEND", "s1", 2, "5", "send1")})));
  const Text packageAddress = emulator_->Base(0) + u"/ads/s1.zip";

  ASSERT_TRUE(emulator_->SetFault("main", "pcAd.action", "nothing"));
  EXPECT_FALSE(RunClient()) << "no catalogue, no schedule";
  EXPECT_EQ(Value(u"WEB_TV_AD_RIGHT"), u"");
  EXPECT_FALSE(FolderExists(P("Advertise/send")));
  EXPECT_TRUE(target_->Messages().empty());

  ASSERT_TRUE(emulator_->ClearFaults());
  ASSERT_TRUE(emulator_->SetFault("main", "ads/r.zip", "error"));
  ASSERT_TRUE(emulator_->SetFault("main", "ads/s1.zip", "nothing"));
  EXPECT_TRUE(RunClient());
  EXPECT_EQ(Requests("/ads/r.zip"), 1);
  EXPECT_EQ(Value(u"WEB_TV_AD_RIGHT"), u"");
  EXPECT_EQ(target_->MessagesOf(WM_AD_READY).size(), 1u);
  ASSERT_EQ(current_.size(), 1u);
  EXPECT_EQ(current_[0].pagePath, packageAddress);
  EXPECT_EQ(Value(u"AdTime"), u"<EOF>") << "saved as not installed";

  ASSERT_TRUE(emulator_->ClearFaults());
  EXPECT_TRUE(RunClient());
  EXPECT_EQ(Requests("/ads/r.zip"), 1);
  EXPECT_EQ(Requests("/ads/s1.zip"), 1);
  EXPECT_EQ(Value(u"WEB_TV_AD_RIGHT"), u"100<EOF>" + Rel("Advertise/Fix/index.html"));
  EXPECT_EQ(Page("Advertise/send/s1/index.html"), "<html>one</html>\n");
  EXPECT_EQ(Value(u"AdTime"), u"5<EOF>");

  // The status of the catalogue answer is not looked at: an error page is a
  // catalogue without entries.
  ASSERT_TRUE(emulator_->SetFault("main", "pcAd.action", "error"));
  EXPECT_TRUE(RunClient());
  EXPECT_TRUE(current_.empty());
  EXPECT_FALSE(FolderExists(P("Advertise/send/s1")));
  EXPECT_EQ(Value(u"AdTime"), u"5<EOF>");
  EXPECT_EQ(Value(u"WEB_TV_AD_RIGHT"), u"100<EOF>" + Rel("Advertise/Fix/index.html"));

  ASSERT_TRUE(emulator_->ClearFaults());
  EXPECT_TRUE(RunClient());
  EXPECT_EQ(Requests("/ads/r.zip"), 0);
  EXPECT_EQ(Requests("/ads/s1.zip"), 1) << "the saved page is gone";
  ASSERT_EQ(current_.size(), 1u);
  EXPECT_EQ(current_[0].pagePath, P("Advertise/send/s1/index.html"));
  EXPECT_EQ(Page("Advertise/send/s1/index.html"), "<html>one</html>\n");
}

// The children of an `ad` are searched in the order key, id, type, ... each
// after the one found before: a `type` ahead of its `id` is passed over and
// the entry's type is empty, so that advertisement does nothing. The
// emulator writes its own catalogues in order; this one is served as a file
// (the emulator serves update files under "update/files/<index>/<name>",
// so the manager is pointed at that folder as its service address).
TEST_F(AdEmulatorTest, ChildrenAreReadForwardOnly) {
  const std::string catalogue =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
      "<ad><key>WEB_TV_AD_APP</key><type>1</type><id>a</id><modifyTime>5</modifyTime>"
      "<filePath>http://web.test/app.html</filePath></ad>"
      "<ad><key>WEB_TV_AD_POP</key><id>p</id><type>1</type><modifyTime>5</modifyTime>"
      "<filePath>http://web.test/pop.html</filePath></ad>"
      "<ad><key>WEB_TV_AD_SEND</key><modifyTime>7</modifyTime><id>s</id><endTime>9</endTime>"
      "<showTime>4</showTime><feelTimeList><feelTime>2026-12-11 "
      "23:30</feelTime></feelTimeList></ad>"
      "</result>";
  ASSERT_NO_FATAL_FAILURE(Serve(
      {{"update", {{"files", json::array({{{"name", "pcAd.action"}, {"content", catalogue}}})}}}}));
  EXPECT_TRUE(RunClient(nullptr, emulator_->Base(0) + u"/update/files/0"));
  EXPECT_EQ(Requests("/update/files/0/pcAd.action"), 1);
  EXPECT_EQ(Value(u"WEB_TV_AD_APP"), u"");
  EXPECT_EQ(Value(u"WEB_TV_AD_POP"), u"http://web.test/pop.html");
  ASSERT_EQ(current_.size(), 1u);
  EXPECT_EQ(current_[0].id, u"s");
  EXPECT_EQ(current_[0].modifyTime, u"");
  EXPECT_EQ(current_[0].endTime, u"9");
  ASSERT_EQ(current_[0].feelTimes.size(), 1u);
  EXPECT_EQ(current_[0].feelTimes[0].time, u"2026-12-11 23:30");
}

// Freeing the manager while a request of its fetch is under way (a slow
// catalogue, then a slow package) does not wait for that request: it is
// abandoned, the manager is gone well within a second, and nothing is
// reported or unpacked, then or when the server's answer would have come
// (nothing is used after the manager is gone either: run under ASan).
TEST_F(AdEmulatorTest, FreeingDuringASlowRequest) {
  ASSERT_NO_FATAL_FAILURE(ServeAds(json::array(
      {Ad("WEB_TV_AD_RIGHT", "r", 2, "100", "fix"), Ad("WEB_TV_AD_SEND", "s1", 2, "5", "send1")})));
  auto logged = [&](const std::string& path) {
    for (const std::string& line : emulator_->Log())
      if (json::parse(line)["path"] == path) return true;
    return false;
  };
  for (const char* slow : {"pcAd.action", "ads/r.zip"}) {
    SCOPED_TRACE(slow);
    const std::string path = std::string("/") + slow;
    ASSERT_TRUE(emulator_->ClearFaults());
    // The emulator logs a request once its delay is over.
    ASSERT_TRUE(emulator_->SetFault("main", slow, "none", 3000));
    ASSERT_TRUE(emulator_->ClearLog());
    target_->Clear();
    auto manager = std::make_unique<CAdManager>(emulator_->Base(0), target_, Options());
    // The package is asked for as soon as the catalogue is read.
    for (int i = 0; i < 1000 && path != "/pcAd.action" && !logged("/pcAd.action"); ++i)
      std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(logged(path)) << "freed too late to be under way";
    const auto freeing = std::chrono::steady_clock::now();
    manager.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - freeing);
    std::printf("freed during a slow %s in %lld ms\n", slow, static_cast<long long>(took.count()));
    EXPECT_LT(took, 1s);
    EXPECT_TRUE(target_->Messages().empty());
    // Past the server's delay: the request had been made, and its answer
    // changed nothing.
    for (int i = 0; i < 400 && !logged(path); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(logged(path)) << "the slow request was made before the manager went";
    EXPECT_TRUE(target_->Messages().empty());
    EXPECT_EQ(Value(u"WEB_TV_AD_SEND"), u"");
    EXPECT_FALSE(FolderExists(P("Advertise/send")));
  }
}

// Freeing the manager while the emulator holds its request open and never
// answers (the catalogue, then a package) takes little longer than the
// manager's stop wait, and nothing is installed. Asserted with a
// generous bound that catches the half minute a waited-for request costs.
TEST_F(AdEmulatorTest, FreedWhileTheCatalogueOrAPackageHangs) {
  ASSERT_NO_FATAL_FAILURE(ServeAds(json::array({Ad("WEB_TV_AD_RIGHT", "r", 2, "100", "fix")})));
  for (const char* endpoint : {"pcAd.action", "ads/r.zip"}) {
    SCOPED_TRACE(endpoint);
    ASSERT_TRUE(emulator_->ClearFaults());
    ASSERT_TRUE(emulator_->SetFaultJson("main", endpoint, R"({"mode": "hang"})"));
    logStart_ = emulator_->Log().size();
    const std::string path = std::string("/") + endpoint;
    auto manager = std::make_unique<CAdManager>(emulator_->Base(0), target_, Options());
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (Requests(path) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    ASSERT_EQ(Requests(path), 1) << "the hanging request was not made";
    std::this_thread::sleep_for(100ms);  // the request is in flight
    const auto started = std::chrono::steady_clock::now();
    manager.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("manager freed with %s hanging: %lld ms (stop wait %lld ms)\n", endpoint,
                static_cast<long long>(took.count()), static_cast<long long>(kAdStopWait.count()));
    EXPECT_LT(took, 2000ms);
    EXPECT_EQ(Value(u"WEB_TV_AD_RIGHT"), u"") << "nothing installed from a silent server";
  }
}

}  // namespace
}  // namespace kavrel
