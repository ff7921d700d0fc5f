/*
 * Drives Emulator end to end over loopback HTTP: each test builds an emulator from
 * testdata/scenario.json (servers "a" and "b" in the fixture), starts it on free ports and talks
 * to it with httplib clients or a raw socket. Helpers pull element texts out of the XML answers
 * with a regex, so checks compare text in document order instead of parsing the XML. Stateful
 * endpoints are driven in protocol order: the handshake issues a uuid, a login binds an account to
 * it, and fee checks, pulses and user channel lists then depend on that sign-in. The request log,
 * read through Log() or /__emulator/log, shows what each server saw; faults, answer sequences and
 * down servers are set through the C++ API or the control paths.
 */
#include "tools/service-emulator/emulator.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unzip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "client/foundation/settings_cipher.h"
#include "client/foundation/stream_cipher.h"
#include "common/platform/code_page.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/platform/text.h"

namespace kavrel::emulator {
namespace {

using nlohmann::json;

// Absolute folder of the emulator sources, from the build-defined KAVREL_SOURCE_DIR, so scenario
// files and update sources are found whatever the working directory is.
const std::string kFolder = std::string(KAVREL_SOURCE_DIR) + "/tools/service-emulator";

// b = 42, as the client builds it.
const char kAck[] = "0000002a0001000000000000002b";

// Every text content of <name> elements, in document order.
std::vector<std::string> All(const std::string& xml, const std::string& name) {
  // The element name goes into the pattern unescaped, so it must hold no regex metacharacters.
  std::vector<std::string> out;
  // [^<]* only matches elements whose content is plain text, and "<name>" never matches an element
  // carrying attributes; so <group name="..."> attributes are not counted when tests collect
  // "name" texts, only <name> child elements.
  std::regex re("<" + name + ">([^<]*)</" + name + ">");
  for (std::sregex_iterator it(xml.begin(), xml.end(), re), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

std::string First(const std::string& xml, const std::string& name) {
  auto all = All(xml, name);
  // "<missing>" lets a test tell an absent element from one present with empty text, which All
  // alone cannot show once reduced to a single value.
  return all.empty() ? "<missing>" : all[0];
}

// Sends `request` as it stands on a new connection and reads until the
// server closes it (at most 3 s).
std::string SendRaw(int port, const std::string& request) {
  // A bare socket lets a test send bytes httplib would not produce, such as a POST with no
  // Content-Length.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // SO_RCVTIMEO bounds each recv to 3 s, so a server that never closes ends the read loop with -1
  // instead of blocking the test.
  timeval timeout{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  // When the connect or the whole send fails, nothing is read and the empty answer is returned.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    // The loop stops on 0 (the server closed) or on -1 (timeout or error); everything read before
    // that is kept.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  }
  close(fd);
  return answer;
}

// EXPECT rather than ASSERT so the helper can still return a value; on a load failure the test
// goes on with whatever the scenario holds, and the failure is reported.
Scenario LoadTestScenario() {
  Scenario s;
  std::string error;
  EXPECT_TRUE(LoadScenarioFile(kFolder + "/testdata/scenario.json", &s, &error)) << error;
  return s;
}

// Dates as the guide expects them (YYYY-MM-DD), in local time; each day offset is added as 86400
// seconds before conversion.
std::string Today(int plusDays = 0) {
  std::time_t t = std::time(nullptr) + plusDays * 86400;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[16];
  // The 16-byte buffer holds the 10 characters of "%Y-%m-%d" plus the terminator with room to
  // spare.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
  return buffer;
}

class EmulatorTest : public ::testing::Test {
 protected:
  // Every fixture test starts from a freshly started emulator on free ports, with no log file, so
  // log positions start at 0 for each test.
  void SetUp() override {
    emulator_ = std::make_unique<Emulator>(LoadTestScenario());
    std::string error;
    ASSERT_TRUE(emulator_->Start({}, "", &error)) << error;
    // The test scenario has exactly two servers; tests index them as 0 ("a") and 1 ("b").
    ASSERT_EQ(emulator_->Servers().size(), 2u);
  }

  // Asked anew each time; a server taken down and brought back keeps its port, so the value stays
  // valid across SetDown.
  int Port(size_t server = 0) { return emulator_->Servers()[server].port; }

  // The connection timeout makes a down server fail fast; the 5 s read timeout bounds hanging
  // answers. A false Result means no answer at all.
  httplib::Result Get(const std::string& target, size_t server = 0) {
    httplib::Client client("127.0.0.1", Port(server));
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    return client.Get(target.c_str());
  }

  std::string Body(const std::string& target, size_t server = 0) {
    auto res = Get(target, server);
    // "<no answer>" stands apart from any body, so a comparison against it fails visibly instead
    // of matching an empty text.
    return res ? res->body : "<no answer>";
  }

  std::string Handshake() {
    // Each call registers a new device and returns its uuid, or "<missing>" when the handshake is
    // refused.
    return First(Body(std::string("/pcAuth.action?terminal=2&ack=") + kAck), "uuid");
  }

  std::string Login(const std::string& uuid, const std::string& user, const std::string& pwd,
                    const std::string& type = "2", const std::string& loginCode = "") {
    // Parameters go into the query as given, so callers pass values already URL-encoded (for
    // example "pw%2B1" for a password with a plus sign).
    return First(Body("/pcUserLogin.action?terminal=2&um=" + user + "&pwd=" + pwd + "&type=" +
                      type + "&uuid=" + uuid + "&mac=00-11-22-33-44-55&loginCode=" + loginCode),
                 "status");
  }

  std::string Fee(const std::string& uuid, const std::string& id, const std::string& resId = "1") {
    // Only tvid and resid vary; the other parameters are fixed values the emulator accepts.
    return Body("/pcFeeAuth.action?terminal=2&uuid=" + uuid +
                "&classifycode=all&tvcode=x&tvid=" + id + "&resid=" + resId + "&mac=m&type=1");
  }

  std::vector<json> LogEntries() {
    std::vector<json> out;
    // json::parse throws on a line that is not JSON, which fails the test.
    for (const std::string& line : emulator_->Log()) out.push_back(json::parse(line));
    return out;
  }

  std::unique_ptr<Emulator> emulator_;
};

TEST_F(EmulatorTest, HandshakeIssuesAUuidPerDeviceAndChecksTheAcknowledgement) {
  std::string first = Body(std::string("/pcAuth.action?terminal=2&ack=") + kAck);
  // The first handshake body is kept whole so its uuid can be compared with the second one's.
  EXPECT_EQ(First(first, "result"), "1");
  std::string second = Handshake();
  EXPECT_NE(First(first, "uuid"), second);
  EXPECT_FALSE(second.empty());
  // Wrong middle part, wrong b + 1, and no acknowledgement at all.
  for (const char* ack : {"0000002a0002000000000000002b", "0000002a0001000000000000002c", ""}) {
    std::string body = Body(std::string("/pcAuth.action?terminal=2&ack=") + ack);
    EXPECT_EQ(First(body, "result"), "0") << ack;
    EXPECT_EQ(First(body, "uuid"), "<missing>") << ack;
  }
}

// Runs without the fixture because refuseDevices must be set on the scenario before the emulator
// is built.
TEST(EmulatorScenario, HandshakeRefusesDevicesWhenTheScenarioSaysSo) {
  Scenario s = LoadTestScenario();
  s.refuseDevices = true;
  Emulator emulator(std::move(s));
  std::string error;
  ASSERT_TRUE(emulator.Start({}, "", &error)) << error;
  httplib::Client client("127.0.0.1", emulator.Servers()[0].port);
  auto res = client.Get((std::string("/pcAuth.action?terminal=2&ack=") + kAck).c_str());
  ASSERT_TRUE(res);
  // A refused device gets result 2, as opposed to 0 for a bad acknowledgement and 1 for success.
  EXPECT_EQ(First(res->body, "result"), "2");
  EXPECT_EQ(First(res->body, "uuid"), "<missing>");
}

TEST_F(EmulatorTest, CatalogueListsGroupsWithAttributesAndChannelsWithSixChildrenInOrder) {
  std::string uuid = Handshake();
  // The catalogue is asked with the handshake's uuid; the same request with an unknown uuid is
  // refused below.
  std::string body = Body("/pcTv.action?terminal=2&uuid=" + uuid);
  // The groups element is the document element.
  EXPECT_NE(
      body.find("?><groups><group name=\"전체\" id=\"g1\" isGroup=\"1\" classifyCode=\"all\">"),
      std::string::npos)
      << body;
  // Group attributes come in the order name, id, isGroup, classifyCode, checked as literal text.
  EXPECT_NE(body.find("<group name=\"News\" id=\"g2\" isGroup=\"0\" classifyCode=\"news\">"),
            std::string::npos);
  EXPECT_NE(body.find("<channel><id>101</id><resId>7</resId><code>news1</code><name>뉴스 One</name>"
                      "<status>1</status><isCharge>0</isCharge></channel>"),
            std::string::npos);
  // Channel 101 sits in both groups.
  EXPECT_EQ(All(body, "name"),
            (std::vector<std::string>{"뉴스 One", "Film", "Old", "Sport", "뉴스 One"}));
  // isCharge follows the same five channel entries as the names, the duplicate of channel 101
  // included.
  EXPECT_EQ(All(body, "isCharge"), (std::vector<std::string>{"0", "1", "1", "1", "0"}));
  // An unknown device gets no catalogue.
  EXPECT_EQ(Body("/pcTv.action?terminal=2&uuid=nobody").find("<groups>"), std::string::npos);
}

// Statuses are checked in one sequence on one device, so each case relies on the earlier ones not
// having signed anyone in.
TEST_F(EmulatorTest, LoginAnswersEveryStatusOfTheProtocol) {
  std::string uuid = Handshake();
  const struct {
    const char* user;
    const char* pwd;
    const char* type;
    const char* device;  // nullptr: the device from the handshake
    const char* status;
  } kCases[] = {
      {"store", "", "2", nullptr, "-7"},       {"store", "pw%2B1", "3", nullptr, "-7"},
      {"store", "pw%2B1", "2", "stale", "-5"}, {"ghost", "pw", "2", nullptr, "-3"},
      {"app", "pw", "2", nullptr, "-3"},       {"store", "pw", "2", nullptr, "-1"},
      {"black", "pw", "2", nullptr, "-4"},     {"guarded", "pw", "2", nullptr, "-6"},
      {"app", "pw", "1", nullptr, "1"},
  };
  // A null device falls back to the uuid from the handshake; "stale" is a device the emulator
  // never issued.
  for (const auto& c : kCases) {
    EXPECT_EQ(Login(c.device ? c.device : uuid, c.user, c.pwd, c.type), c.status)
        << c.user << "/" << c.pwd << "/" << c.type;
  }
  // A password with "+" arrives as sent; the answer carries the session values.
  std::string body = Body("/pcUserLogin.action?terminal=2&um=store&pwd=pw%2B1&type=2&uuid=" + uuid +
                          "&mac=m&loginCode=");
  EXPECT_EQ(First(body, "status"), "1");
  // The session values are checked as one literal run, so their order in the answer is part of
  // what is tested.
  EXPECT_NE(body.find("<status>1</status><frequency>30000</frequency><outRule>2</outRule>"
                      "<appUser>u 1</appUser><appCode>c1</appCode><appUn>n1</appUn>"),
            std::string::npos)
      << body;
}

// Two devices from two handshakes; authorisation through pcUserAuthLogin is tied to the device it
// was given on.
TEST_F(EmulatorTest, DeviceAuthorisationLetsTheGuardedAccountSignInOnThatDeviceOnly) {
  std::string device = Handshake(), other = Handshake();
  EXPECT_EQ(Login(device, "guarded", "pw"), "-6");
  EXPECT_EQ(
      First(Body("/pcUserAuthLogin.action?terminal=2&um=guarded&pwd=bad&uuid=" + device + "&mac=m"),
            "status"),
      "-1");
  std::string auth =
      Body("/pcUserAuthLogin.action?terminal=2&um=guarded&pwd=pw&uuid=" + device + "&mac=m");
  EXPECT_EQ(First(auth, "status"), "1");
  // The authorised sign-in answers a frequency of 60000, apart from the 30000 of a plain login
  // checked earlier.
  EXPECT_EQ(First(auth, "frequency"), "60000");
  EXPECT_EQ(First(Body("/pcUserLogout.action?terminal=2&um=guarded&uuid=" + device), "status"),
            "1");
  EXPECT_EQ(Login(other, "guarded", "pw"), "-6") << "authorisation belongs to the device";
  EXPECT_EQ(Login(device, "guarded", "pw"), "1");
  // Passing the authorised device as loginCode from another device does not carry the
  // authorisation over.
  EXPECT_EQ(Login(other, "guarded", "pw", "2", device), "-6");
}

// Logout statuses: an empty user name gives -1, a user not signed in on the device or an unknown
// device give 0, a real logout gives 1, and a second logout 0.
TEST_F(EmulatorTest, LogoutStatuses) {
  std::string uuid = Handshake();
  ASSERT_EQ(Login(uuid, "app", "pw", "1"), "1");
  EXPECT_EQ(First(Body("/pcUserLogout.action?terminal=2&um=&uuid=" + uuid), "status"), "-1");
  // A user not signed in on that device: a status the client knows (0).
  EXPECT_EQ(First(Body("/pcUserLogout.action?terminal=2&um=store&uuid=" + uuid), "status"), "0");
  EXPECT_EQ(First(Body("/pcUserLogout.action?terminal=2&um=app&uuid=" + uuid), "status"), "1");
  EXPECT_EQ(First(Body("/pcUserLogout.action?terminal=2&um=app&uuid=" + uuid), "status"), "0");
  EXPECT_EQ(First(Body("/pcUserLogout.action?terminal=2&um=app&uuid=unknown"), "status"), "0");
  // Login while signed in elsewhere, then resumed with the login code.
  std::string other = Handshake();
  ASSERT_EQ(Login(uuid, "app", "pw", "1"), "1");
  // -2: the account is already signed in on the first device.
  EXPECT_EQ(Login(other, "app", "pw", "1"), "-2");
  // Giving the first device's uuid as loginCode resumes the session on the second device.
  EXPECT_EQ(Login(other, "app", "pw", "1", uuid), "1");
  // Pulse answers 1 for a device with nobody signed in (see the pulse test), which is how the
  // first device's sign-out shows.
  EXPECT_EQ(
      First(Body("/pcPluse.action?terminal=2&uuid=" + uuid + "&tvcode=x&classifycode=y"), "status"),
      "1")
      << "the first device was signed out by the resumed login";
}

TEST_F(EmulatorTest, FeeCheckEnciphersTheStreamAndReportsRemainingTimeAndRefusals) {
  std::string uuid = Handshake();
  EXPECT_EQ(First(Fee(uuid, "101", "7"), "status"), "4") << "nobody signed in";
  ASSERT_EQ(Login(uuid, "store", "pw%2B1"), "1");

  // Channel 101 with resId 7 is free; its stream address arrives enciphered.
  std::string free = Fee(uuid, "101", "7");
  EXPECT_EQ(First(free, "status"), "1");
  std::string url = First(free, "url");
  // The enciphered address is upper-case hexadecimal only; DecodeStreamAddress turns it back into
  // the scenario's address.
  EXPECT_EQ(url.find_first_not_of("0123456789ABCDEF"), std::string::npos) << url;
  EXPECT_EQ(DecodeStreamAddress(Utf8ToText(url)), u"rtmp://127.0.0.1/live/news1");

  std::string paid = Fee(uuid, "202");
  EXPECT_EQ(First(paid, "status"), "1");
  EXPECT_EQ(DecodeStreamAddress(Utf8ToText(First(paid, "url"))), u"rtmp://127.0.0.1/live/film");
  // time is the remaining viewing time in milliseconds: 72 hours is 72 * 3600000 = 259200000; the
  // lower bound allows up to a minute between the scenario's clock start and this request.
  long long remaining = std::stoll(First(paid, "time"));
  EXPECT_LE(remaining, 72LL * 3600000);
  EXPECT_GT(remaining, 72LL * 3600000 - 60000);

  const struct {
    const char* id;
    const char* resId;
    const char* status;
  } kRefusals[] = {
      {"303", "1", "5"},  // ended a day ago
      {"404", "1", "3"},  // the scenario's status for this account
      {"101", "1", "3"},  // no such resource
      {"999", "1", "3"},
  };
  // Every refusal carries a status and no url element.
  for (const auto& c : kRefusals) {
    std::string body = Fee(uuid, c.id, c.resId);
    EXPECT_EQ(First(body, "status"), c.status) << c.id;
    EXPECT_EQ(First(body, "url"), "<missing>") << c.id;
  }
  // A second device with the app account, which is signed in but holds no subscription to the paid
  // channel 202.
  std::string app = Handshake();
  ASSERT_EQ(Login(app, "app", "pw", "1"), "1");
  EXPECT_EQ(First(Fee(app, "202"), "status"), "2") << "not subscribed";
}

TEST_F(EmulatorTest, PulseReportsTheRemainingTimeOfTheNamedChannel) {
  std::string uuid = Handshake();
  // Without anyone signed in, pulse answers 1 and no time.
  EXPECT_EQ(First(Body("/pcPluse.action?terminal=2&uuid=" + uuid + "&tvcode=film&classifycode=all"),
                  "status"),
            "1");
  ASSERT_EQ(Login(uuid, "store", "pw%2B1"), "1");
  std::string film =
      Body("/pcPluse.action?terminal=2&uuid=" + uuid + "&tvcode=film&classifycode=all");
  EXPECT_EQ(First(film, "status"), "0");
  // More than 71 hours remain of the 72 granted for the film channel.
  EXPECT_GT(std::stoll(First(film, "time")), 71LL * 3600000);
  std::string old =
      Body("/pcPluse.action?terminal=2&uuid=" + uuid + "&tvcode=old&classifycode=all");
  // A period that has ended reports 0 remaining milliseconds rather than a negative number.
  EXPECT_EQ(First(old, "time"), "0") << "an ended period reads as 0";
}

TEST_F(EmulatorTest, GuideGeneratesTheScenarioDayForEachRequestedDateInRange) {
  std::string uuid = Handshake();
  // Asks for a single day, the same date as start and end.
  auto guide = [&](const std::string& date) {
    return Body("/pcTvNotice.action?terminal=2&uuid=" + uuid + "&startDate=" + date +
                "&endDate=" + date);
  };
  // Today and two days ahead are both answered with the scenario's one generated day.
  for (int day : {0, 2}) {
    std::string date = Today(day);
    std::string body = guide(date);
    EXPECT_NE(body.find("<tv><tvId>101</tvId><resId>7</resId><tvName>뉴스 One</tvName><tvItem>"),
              std::string::npos)
        << body;
    EXPECT_EQ(All(body, "tvId").size(), 1u) << "channels without a guide are left out";
    // Each slot starts where the scenario says, and each ends where the next starts; the last ends
    // at midnight of the following day.
    EXPECT_EQ(All(body, "startTime"),
              (std::vector<std::string>{"00:00:00", "06:00:00", "12:00:00"}));
    // "&" in a title is escaped as "&amp;" in the XML.
    EXPECT_EQ(All(body, "title"), (std::vector<std::string>{"Night &amp; Day", "Morning", "Noon"}));
    EXPECT_EQ(All(body, "startDate")[1], date + " 06:00:00");
    EXPECT_EQ(All(body, "endDate")[1], date + " 12:00:00");
    EXPECT_EQ(All(body, "endDate")[2], Today(day + 1) + " 00:00:00");
  }
  // Three days ahead, yesterday, an impossible date and a non-date all get an empty result.
  for (std::string date :
       {Today(3), Today(-1), std::string("2026-02-30"), std::string("garbage")}) {
    std::string body = guide(date);
    EXPECT_NE(body.find("<result></result>"), std::string::npos) << date << ": " << body;
  }
}

TEST_F(EmulatorTest, UpgradeAnswerIsInTheScenarioCodePage) {
  // The answer is raw bytes in the scenario's code page, not UTF-8 and with no XML declaration.
  auto res = Get("/pcUpgrade.action?terminal=2&lang=kr");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body.find("<?xml"), std::string::npos);
  EXPECT_EQ(res->body.find(TextToUtf8(u"새 버전")), std::string::npos) << "not UTF-8";
  // Decoded with code page 949 and re-encoded as UTF-8 before the comparison, so the exact Korean
  // text is checked.
  std::string xml = TextToUtf8(BytesToText(res->body, 949));
  EXPECT_EQ(xml,
            "<result><version>1.5.0.6</version><upgradeMsg>새 버전</upgradeMsg>"
            "<forceUpgrade>1</forceUpgrade></result>");
}

TEST_F(EmulatorTest, UserChannelsListFreeAndHeldPaidChannels) {
  std::string uuid = Handshake();
  // With nobody signed in the user channel list has no tv entries.
  EXPECT_EQ(All(Body("/pcUserTv.action?terminal=2&uuid=" + uuid), "tv").size(), 0u);
  ASSERT_EQ(Login(uuid, "store", "pw%2B1"), "1");
  std::string body = Body("/pcUserTv.action?terminal=2&uuid=" + uuid);
  EXPECT_EQ(All(body, "name"), (std::vector<std::string>{"뉴스 One", "Film", "Old", "Sport"}));
  EXPECT_EQ(All(body, "isCharge"), (std::vector<std::string>{"0", "1", "1", "1"}));
  // One time per channel in list order; free channel 101 and the ended "Old" channel read 0, while
  // the held "Film" channel reports over 71 hours.
  auto times = All(body, "time");
  ASSERT_EQ(times.size(), 4u);
  EXPECT_EQ(times[0], "0");
  EXPECT_GT(std::stoll(times[1]), 71LL * 3600000);
  EXPECT_EQ(times[2], "0");
}

// Unpacks a zip archive held in memory into name to content, and reports through minYear the
// earliest year among the entries' stored dates (9999 when there are none).
std::map<std::string, std::string> Unzip(const std::string& archive, int* minYear) {
  ScopedTempFolder scratch("kavrel_unzip");
  // unzOpen reads from a path, so the bytes are written to a file in a temporary folder first.
  const std::string path = scratch.Utf8Path() + "archive.zip";
  std::ofstream(path, std::ios::binary) << archive;
  std::map<std::string, std::string> files;
  *minYear = 9999;
  unzFile zip = unzOpen(path.c_str());
  EXPECT_TRUE(zip);
  // When the open failed, the loop starts at end-of-list and runs zero times.
  for (int rc = zip ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; rc == UNZ_OK;
       rc = unzGoToNextFile(zip)) {
    char name[256];
    unz_file_info info;
    // Names longer than the 256-byte buffer would be cut; the packages tested have short names.
    unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    *minYear = std::min<int>(*minYear, static_cast<int>(info.tmu_date.tm_year));
    // Sized from the entry's uncompressed size so a single read fills it.
    std::string data(info.uncompressed_size, '\0');
    unzOpenCurrentFile(zip);
    unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
    unzCloseCurrentFile(zip);
    files[name] = data;
  }
  // Closed before the function returns, so the archive file is released before the temporary
  // folder goes.
  if (zip) unzClose(zip);
  return files;
}

TEST_F(EmulatorTest, AdvertisementCatalogueAndPackages) {
  // Asked of server 1 so package addresses can be checked against that server's own base.
  std::string body = Body("/pcAd.action?terminal=2&lang=kr", 1);
  std::string base = "http://127.0.0.1:" + std::to_string(Port(1));
  EXPECT_EQ(All(body, "key"),
            (std::vector<std::string>{"WEB_TV_AD_RIGHT", "WEB_TV_AD_APP", "WEB_TV_AD_SEND"}));
  // Package entries point at the answering server; the app entry keeps the absolute address the
  // scenario gives.
  EXPECT_EQ(All(body, "filePath"),
            (std::vector<std::string>{base + "/ads/fix.zip", "http://127.0.0.1/app.html",
                                      base + "/ads/send1.zip"}));
  EXPECT_EQ(All(body, "type"), (std::vector<std::string>{"2", "1", "2"}));
  EXPECT_EQ(All(body, "modifyTime"), (std::vector<std::string>{"5", "3", "9"}));
  EXPECT_EQ(All(body, "showTime")[2], "15");
  long long end = std::stoll(All(body, "endTime")[2]);
  // endTime is in seconds: about two hours from now, within a minute.
  EXPECT_NEAR(static_cast<double>(end), static_cast<double>(std::time(nullptr) + 7200), 60);
  // The children stand in the order the client reads them.
  EXPECT_NE(body.find("<ad><key>WEB_TV_AD_SEND</key><id>send1</id><type>2</type><modifyTime>9"
                      "</modifyTime><filePath>"),
            std::string::npos);
  // Two of the three entries carry a feelTime, written as "YYYY-MM-DD HH:MM".
  auto moments = All(body, "feelTime");
  ASSERT_EQ(moments.size(), 2u);
  EXPECT_TRUE(std::regex_match(moments[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")))
      << moments[0];

  auto res = Get("/ads/send1.zip", 1);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  int year = 0;
  auto files = Unzip(res->body, &year);
  EXPECT_EQ(files,
            (std::map<std::string, std::string>{
                {"img/dot.txt", "dot"}, {"index.html", "<html><body>send</body></html>\n"}}));
  // Entries keep the source files' modification years rather than a zero date.
  EXPECT_GE(year, 2020) << "entries carry the files' modification times";
  // An unknown package on server 0 is 404.
  EXPECT_EQ(Get("/ads/nothing.zip")->status, 404);
}

TEST_F(EmulatorTest, StatisticsServerTimeAndDecodedPostsInTheLog) {
  // Milliseconds since the epoch, to compare with the server's answer.
  auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  long long time = std::stoll(Body("/getTime"));
  // The scenario shifts the clock by 3600000 ms (one hour); 5 s covers the time the request takes.
  EXPECT_NEAR(static_cast<double>(time - before), 3600000.0, 5000.0) << "shifted by the scenario";

  httplib::Client client("127.0.0.1", Port());
  // "r1^^한" as the reporter sends it.
  auto res = client.Post("/collected", "mes=cjFeXu2VnA%3D%3D", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // "%%%" is not valid URL encoding, so decoding fails; the post is still answered and logged.
  auto broken = client.Post("/collected", "mes=%%%", "application/x-www-form-urlencoded");
  ASSERT_TRUE(broken);

  auto log = LogEntries();
  // Three entries: the getTime request (entry 0) and the two posts.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1]["path"], "/collected");
  EXPECT_EQ(log[1]["method"], "POST");
  EXPECT_EQ(log[1]["body"], "mes=cjFeXu2VnA%3D%3D");
  // The records are the decoded values, split into separate strings.
  EXPECT_EQ(log[1]["records"], json::array({"r1", "한"}));
  EXPECT_TRUE(log[2].contains("decodeError"));
}

// The statistics status only changes the answer; the records of the post are still decoded into
// the log.
TEST(EmulatorScenario, StatisticsStatusIsConfigurable) {
  Scenario s = LoadTestScenario();
  s.statsStatus = 503;
  Emulator emulator(std::move(s));
  std::string error;
  ASSERT_TRUE(emulator.Start({}, "", &error)) << error;
  httplib::Client client("127.0.0.1", emulator.Servers()[0].port);
  auto res = client.Post("/collected", "mes=cjE%3D", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(json::parse(emulator.Log()[0])["records"], json::array({"r1"}));
}

TEST_F(EmulatorTest, UpdateServerDocumentsAndFiles) {
  std::string version = Body("/update/version.xml");
  EXPECT_EQ(version, "<version>1.5.0.6</version>");

  std::string servers = Body("/update/servers.xml");
  EXPECT_EQ(All(servers, "Name"), (std::vector<std::string>{"a", "b"}));
  // One UpdateXmlUrl per server, each pointing at that server's own update.xml.
  EXPECT_EQ(All(servers, "UpdateXmlUrl"),
            (std::vector<std::string>{
                "http://127.0.0.1:" + std::to_string(Port(0)) + "/update/update.xml",
                "http://127.0.0.1:" + std::to_string(Port(1)) + "/update/update.xml"}));

  std::string update = Body("/update/update.xml", 1);
  // Files are listed in scenario order; the skin file's name contains a space.
  EXPECT_EQ(All(update, "FileName"), (std::vector<std::string>{"kavrel.exe", "My Skin.xml"}));
  EXPECT_EQ(All(update, "ProductVersion"), (std::vector<std::string>{"1.5.0.6", "1.5.0.6"}));
  EXPECT_EQ(All(update, "Length"), (std::vector<std::string>{"10", "9"}));
  EXPECT_EQ(All(update, "LocalPath"), (std::vector<std::string>{"", "skin\\Default"}));
  auto urls = All(update, "URL");
  ASSERT_EQ(urls.size(), 2u);
  std::string base = "http://127.0.0.1:" + std::to_string(Port(1));
  // The file's index in the list (1) is part of the address and the space is encoded as %20.
  EXPECT_EQ(urls[1], base + "/update/files/1/My%20Skin.xml");
  // Each file's SHA-256, as lower-case hexadecimal, after its address.
  EXPECT_EQ(All(update, "Sha256")[0],
            "9dd5705a50137d908b547dbb9429c7ff4e3913fa2a899104f5816967bff5b7d7");
  EXPECT_NE(update.find("</URL><Sha256>"), std::string::npos) << update;

  // The address minus the base gives the path for the helper.
  auto file = Get(urls[1].substr(base.size()), 1);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, "<Window/>");
  // The file must come with a Content-Length rather than in chunked encoding.
  EXPECT_EQ(file->get_header_value("Content-Length"), "9") << "the updater cannot read chunks";
  // Index and name must agree (0 is kavrel.exe), and an index past the list is 404 too.
  EXPECT_EQ(Get("/update/files/0/other.exe")->status, 404);
  EXPECT_EQ(Get("/update/files/7/kavrel.exe")->status, 404);
}

TEST(EmulatorScenario, ThrottledUpdateFilesArriveSlowlyButWhole) {
  Scenario s = LoadTestScenario();
  // 10 bytes in steps of 4, 4 and 2 means two 100 ms waits, hence the 200 ms lower bound below.
  s.updateThrottleBytesPerSec = 40;  // 4 bytes each 100 ms: 10 bytes take 3 steps
  Emulator emulator(std::move(s));
  std::string error;
  ASSERT_TRUE(emulator.Start({}, "", &error)) << error;
  httplib::Client client("127.0.0.1", emulator.Servers()[0].port);
  auto start = std::chrono::steady_clock::now();
  auto res = client.Get("/update/files/0/kavrel.exe");
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "new client");
  EXPECT_EQ(res->get_header_value("Content-Length"), "10");
  EXPECT_GE(elapsed, std::chrono::milliseconds(200));
}

TEST_F(EmulatorTest, FaultsApplyPerServerAndEndpoint) {
  const std::string target = "/pcUpgrade.action?terminal=2&lang=kr";
  // The unfaulted answer of server a, to compare each faulted answer with.
  const std::string normal = Body(target);
  const struct {
    FaultMode mode;
    int status;  // 0: no answer at all
  } kCases[] = {
      {FaultMode::kError, 500},
      {FaultMode::kMalformed, 200},
      {FaultMode::kTruncated, 200},
      {FaultMode::kNothing, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(FaultModeName(c.mode));
    // The second member is a delay of 0 ms; each SetFault replaces the previous fault of that
    // server and endpoint.
    ASSERT_TRUE(emulator_->SetFault("a", "pcUpgrade.action", Fault{c.mode, 0}));
    auto res = Get(target);
    if (c.status == 0) {
      EXPECT_FALSE(res);
    } else {
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, c.status);
      EXPECT_NE(res->body, normal);
    }
    if (c.mode == FaultMode::kTruncated) {
      // Truncation cuts the normal body at half its length (integer division).
      EXPECT_EQ(res->body, normal.substr(0, normal.size() / 2));
    }
    if (c.mode == FaultMode::kError) {
      EXPECT_NE(res->body.find("<html>"), std::string::npos);
    }
    EXPECT_EQ(Body(target, 1), normal) << "server b is not affected";
    EXPECT_EQ(First(Body("/pcAuth.action?terminal=2&ack=" + std::string(kAck)), "result"), "1")
        << "other endpoints of server a are not affected";
  }
  // "*" covers every endpoint; a delay holds the normal answer back.
  emulator_->ClearFaults();
  // kNone with a 300 ms delay leaves the answer unchanged but late.
  ASSERT_TRUE(emulator_->SetFault("a", "*", Fault{FaultMode::kNone, 300}));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Body(target), normal);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_FALSE(emulator_->SetFault("nosuch", "*", Fault{FaultMode::kError, 0}));

  auto log = LogEntries();
  // log[0] is the unfaulted request made before the loop, so log[1] is the first faulted one.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[1]["fault"], "error");
  EXPECT_EQ(log[1]["status"], 500);
  bool sawNothing = false;
  for (const json& e : log) {
    if (e["fault"] == "nothing") {
      sawNothing = true;
      // A request that got no answer logs status 0 but still its decoded parameters.
      EXPECT_EQ(e["status"], 0);
      EXPECT_EQ(e["params"]["lang"], "kr");
    }
  }
  EXPECT_TRUE(sawNothing);
}

TEST_F(EmulatorTest, ADownServerRefusesConnectionsUntilItIsBroughtBack) {
  int port = Port(0);
  ASSERT_TRUE(emulator_->SetDown("a", true));
  EXPECT_TRUE(emulator_->Servers()[0].down);
  auto refused = Get("/getTime");
  ASSERT_FALSE(refused);
  // Connection refused (Error::Connection), not a timeout: the port is closed while down.
  EXPECT_EQ(refused.error(), httplib::Error::Connection);
  EXPECT_FALSE(Body("/getTime", 1).empty()) << "the other server still serves";
  ASSERT_TRUE(emulator_->SetDown("a", false));
  // Brought back on the same port it had before.
  EXPECT_EQ(Port(0), port);
  EXPECT_TRUE(Get("/getTime"));
}

TEST(EmulatorScenario, AServerDownFromTheStartKeepsItsPortReserved) {
  Scenario s = LoadTestScenario();
  s.servers[0].down = true;
  // Faults may come from the scenario per server and endpoint, here an error on getTime of server
  // b.
  s.servers[1].faults["getTime"] = Fault{FaultMode::kError, 0};
  Emulator emulator(std::move(s));
  std::string error;
  ASSERT_TRUE(emulator.Start({}, "", &error)) << error;
  auto servers = emulator.Servers();
  // A server down from the start still has its port reserved and reported.
  ASSERT_GT(servers[0].port, 0);
  httplib::Client down("127.0.0.1", servers[0].port);
  EXPECT_FALSE(down.Get("/getTime"));
  httplib::Client up("127.0.0.1", servers[1].port);
  auto res = up.Get("/getTime");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500) << "faults can come from the scenario";
  ASSERT_TRUE(emulator.SetDown("a", false));
  EXPECT_TRUE(down.Get("/getTime"));
}

// The log and the faults over HTTP, and a server taken down and brought back
// after it has served requests (its old connections still in TIME_WAIT).
TEST_F(EmulatorTest, ControlPathsServeTheLogAndSetFaultsOverHttp) {
  // One request to server a and one to server b, so the log holds entries of both.
  std::string uuid = Handshake();
  Body("/pcTv.action?terminal=2&uuid=" + uuid, 1);
  httplib::Client client("127.0.0.1", Port(1));
  auto log = client.Get("/__emulator/log");
  ASSERT_TRUE(log);
  std::vector<json> lines;
  std::istringstream in(log->body);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  // Two entries, as the log request itself is not logged.
  ASSERT_EQ(lines.size(), 2u) << "control requests are not logged";
  EXPECT_EQ(lines[0]["server"], "a");
  EXPECT_EQ(lines[0]["path"], "/pcAuth.action");
  EXPECT_EQ(lines[0]["params"], (json{{"terminal", "2"}, {"ack", kAck}}));
  EXPECT_EQ(lines[1]["server"], "b");
  EXPECT_EQ(lines[1]["port"], Port(1));
  EXPECT_EQ(lines[1]["params"]["uuid"], uuid);
  // seq counts entries across all servers: b's request is the second, seq 1.
  EXPECT_EQ(lines[1]["seq"], 1);
  // since=1 skips entry 0, the handshake.
  EXPECT_EQ(client.Get("/__emulator/log?since=1")->body.find("pcAuth"), std::string::npos);

  // Faults for server a, set through server b.
  auto set =
      client.Post("/__emulator/fault", R"({"server":"a","endpoint":"pcTv.action","mode":"error"})",
                  "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  EXPECT_EQ(Get("/pcTv.action?terminal=2&uuid=" + uuid)->status, 500);
  // Broken JSON, an unknown server, an unknown mode, a negative delay and a non-boolean down each
  // give 400.
  for (const char* bad :
       {"{", R"({"server":"zz","mode":"error"})", R"({"server":"a","mode":"boom"})",
        R"({"server":"a","delayMs":-5})", R"({"server":"a","down":"yes"})"}) {
    auto res = client.Post("/__emulator/fault", bad, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
  }
  httplib::Client self("127.0.0.1", Port(0));
  // The request reaches server a and asks to take a itself down.
  auto itself = self.Post("/__emulator/fault", R"({"server":"a","down":true})", "application/json");
  ASSERT_TRUE(itself);
  EXPECT_EQ(itself->status, 409) << "a server cannot stop itself from its own handler";
  ASSERT_TRUE(
      client.Post("/__emulator/fault", R"({"server":"a","down":true})", "application/json"));
  EXPECT_FALSE(Get("/getTime"));
  auto up = client.Post("/__emulator/fault", R"({"server":"a","down":false})", "application/json");
  ASSERT_TRUE(up);
  // Bringing a back must succeed while its earlier connections are still in TIME_WAIT.
  EXPECT_EQ(up->status, 200) << up->body;
  // Removes every endpoint fault, including the pcTv error set above.
  ASSERT_TRUE(client.Delete("/__emulator/fault"));
  auto back = Get("/pcTv.action?terminal=2&uuid=" + uuid);
  ASSERT_TRUE(back) << httplib::to_string(back.error());
  EXPECT_EQ(back->status, 200);
  ASSERT_TRUE(client.Delete("/__emulator/log"));
  // An emptied log reads as an empty body, not as an empty JSON array.
  EXPECT_EQ(client.Get("/__emulator/log")->body, "");
}

TEST(EmulatorScenario, WritesTheLogFileAndTheClientSettings) {
  ScopedTempFolder scratch("kavrel_emulator_log");
  const std::string path = scratch.Utf8Path() + "requests.log";
  {
    Emulator emulator(LoadTestScenario());
    std::string error;
    // Three zero ports: zero keeps any free port, and the third, beyond the scenario's two
    // servers, adds a server named "server3".
    ASSERT_TRUE(emulator.Start({0, 0, 0}, path, &error)) << error;
    auto servers = emulator.Servers();
    ASSERT_EQ(servers.size(), 3u) << "a port beyond the scenario's servers adds one";
    EXPECT_EQ(servers[2].name, "server3");
    httplib::Client client("127.0.0.1", servers[2].port);
    ASSERT_TRUE(client.Get("/getTime"));

    std::map<std::string, std::string> settings;
    for (const auto& [k, v] : emulator.ClientSettings()) settings[k] = v;
    auto plain = [&](const char* key) {
      // Each setting is stored enciphered; deciphering gives back the UTF-8 text to compare.
      return TextToUtf8(SettingsCipher::Instance().Decipher(Utf8ToText(settings[key])));
    };
    EXPECT_EQ(plain("ServerUrl"),
              servers[0].base + "<EOF>" + servers[1].base + "<EOF>" + servers[2].base + "<EOF>");
    EXPECT_EQ(plain("BIServer"), servers[0].base);
    EXPECT_EQ(plain("UerSetMeal"),
              servers[0].base + "/<EOF>" + servers[1].base + "/<EOF>" + servers[2].base + "/<EOF>");
  }
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  // The first line of the file is the only request made, the getTime to server3.
  EXPECT_EQ(json::parse(line)["path"], "/getTime");
  EXPECT_EQ(json::parse(line)["server"], "server3");
}

TEST(EmulatorScenario, BrokenScenariosAreReportedNotFatal) {
  const struct {
    const char* json;
    const char* why;
  } kCases[] = {
      {"", "empty"},
      {"[1, 2]", "not an object"},
      {R"({"channels": [{"id": "1"}]})", "channel without a name"},
      {R"({"channels": [{"id": 1, "name": "x"}]})", "id of the wrong kind"},
      {R"({"groups": [{"id": "g", "name": "G", "channels": ["nope"]}]})",
       "unknown channel in a group"},
      {R"({"channels": [{"id": "1", "name": "x", "guide": [["25:00:00", "t"]]}]})",
       "bad start time"},
      {R"({"channels": [{"id": "1", "name": "x", "guide": ["06:00:00"]}]})", "slot not a pair"},
      {R"({"servers": [{"faults": {"*": {"mode": "explode"}}}]})", "unknown fault mode"},
      {R"({"servers": [{"port": 70000}]})", "port out of range"},
      {R"({"accounts": [{"user": "u", "kind": "vip"}]})", "unknown account kind"},
      {R"({"ads": [{"id": "../x", "folder": "f"}]})", "advertisement id that climbs out"},
      {R"({"ads": [{"id": "x", "type": 2}]})", "package without a folder"},
      {R"({"update": {"files": [{"name": "a/b"}]}})", "update file name with a folder"},
      {R"({"update": {"files": [{"name": "a", "source": "missing.bin"}]}})", "missing source"},
      {R"({"statistics": {"status": 42}})", "statistics status that is no HTTP status"},
  };
  // Every broken scenario is refused with a message, rather than stopping the process.
  for (const auto& c : kCases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.json, kFolder, &s, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
  Scenario s;
  std::string error;
  EXPECT_FALSE(LoadScenarioFile(kFolder + "/testdata/none.json", &s, &error));
  // Parsing "{}" succeeds, giving a scenario with one default server.
  ASSERT_TRUE(ParseScenario("{}", kFolder, &s, &error)) << error;
  EXPECT_EQ(s.servers.size(), 1u) << "an empty scenario still serves on one server";
}

TEST(EmulatorScenario, PreparingRejectsAStreamTooLongForTheClient) {
  Scenario s;
  std::string error;
  // The parse accepts a 64-character stream; the length check happens when Start prepares the
  // answers, and its message names the 63-character limit.
  ASSERT_TRUE(ParseScenario(
      R"({"channels": [{"id": "1", "name": "x", "stream": ")" + std::string(64, 'a') + "\"}]}",
      kFolder, &s, &error));
  Emulator emulator(std::move(s));
  EXPECT_FALSE(emulator.Start({}, "", &error));
  EXPECT_NE(error.find("63"), std::string::npos) << error;
}

TEST(EmulatorScenario, DemoScenarioStartsQuicklyAndServesItsCatalogue) {
  Scenario s;
  std::string error;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(LoadScenarioFile(kFolder + "/scenarios/demo.json", &s, &error)) << error;
  // Port 0 lets each server take a free port.
  for (ServerSpec& server : s.servers) server.port = 0;  // the demo's fixed ports may be taken
  Emulator emulator(std::move(s));
  ASSERT_TRUE(emulator.Start({}, "", &error)) << error;
  // Loading, building the packages and starting must take under half a second together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

  auto servers = emulator.Servers();
  ASSERT_GE(servers.size(), 3u);
  httplib::Client client("127.0.0.1", servers[0].port);
  auto auth = client.Get((std::string("/pcAuth.action?terminal=2&ack=") + kAck).c_str());
  ASSERT_TRUE(auth);
  std::string uuid = First(auth->body, "uuid");
  auto catalogue = client.Get(("/pcTv.action?terminal=2&uuid=" + uuid).c_str());
  ASSERT_TRUE(catalogue);
  size_t groups = 0;
  // Counts "<group " openings; ++p moves past each match so the search goes on after it.
  for (size_t p = 0; (p = catalogue->body.find("<group ", p)) != std::string::npos; ++p) ++groups;
  EXPECT_EQ(groups, 6u);
  std::set<std::string> ids;
  // Distinct texts of <id> elements, channel ids here, as group ids are attributes.
  for (const std::string& id : All(catalogue->body, "id")) ids.insert(id);
  EXPECT_GE(ids.size(), 30u);
  auto ads = client.Get("/pcAd.action?terminal=2&lang=kr");
  ASSERT_TRUE(ads);
  std::set<std::string> kinds;
  for (const std::string& key : All(ads->body, "key")) kinds.insert(key);
  EXPECT_EQ(kinds.size(), 4u);
  for (const std::string& path : All(ads->body, "filePath")) {
    // Only packages served from server 0 are fetched; entries with other addresses are skipped.
    if (path.find(servers[0].base) != 0) continue;
    auto zip = client.Get(path.substr(servers[0].base.size()).c_str());
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->status, 200) << path;
  }
}

// The update description can publish a digest that does not match the file,
// or none at all, per file.
TEST(EmulatorScenario, UpdateFileDigestCanBeWrongOrMissing) {
  Scenario s = LoadTestScenario();
  // kWrong publishes a digest of the right length that does not match; kNone publishes none,
  // leaving a single Sha256 element.
  s.updateFiles[0].digest = UpdateFile::Digest::kWrong;
  s.updateFiles[1].digest = UpdateFile::Digest::kNone;
  Emulator emulator(std::move(s));
  std::string error;
  ASSERT_TRUE(emulator.Start({}, "", &error)) << error;
  httplib::Client client("127.0.0.1", emulator.Servers()[0].port);
  auto res = client.Get("/update/update.xml");
  ASSERT_TRUE(res);
  const std::vector<std::string> digests = All(res->body, "Sha256");
  ASSERT_EQ(digests.size(), 1u) << res->body;
  EXPECT_EQ(digests[0].size(), 64u);
  EXPECT_NE(digests[0], "9dd5705a50137d908b547dbb9429c7ff4e3913fa2a899104f5816967bff5b7d7");

  Scenario parsed;
  // "wrong" maps to kWrong, false to kNone and true to kTrue; any other string such as "maybe" is
  // refused.
  EXPECT_TRUE(ParseScenario(R"({"update": {"files": [{"name": "a", "sha256": "wrong"},
      {"name": "b", "sha256": false}, {"name": "c", "sha256": true}]}})",
                            ".", &parsed, &error))
      << error;
  ASSERT_EQ(parsed.updateFiles.size(), 3u);
  EXPECT_EQ(parsed.updateFiles[0].digest, UpdateFile::Digest::kWrong);
  EXPECT_EQ(parsed.updateFiles[1].digest, UpdateFile::Digest::kNone);
  EXPECT_EQ(parsed.updateFiles[2].digest, UpdateFile::Digest::kTrue);
  EXPECT_FALSE(ParseScenario(R"({"update": {"files": [{"name": "a", "sha256": "maybe"}]}})", ".",
                             &parsed, &error));
}

// The log keeps the query exactly as it arrived, and its parameters in
// order with repeated names, besides the decoded object.
TEST_F(EmulatorTest, LogKeepsTheRawQuery) {
  // Two uuid values and a bare "flag" with no "=".
  Body("/pcTv.action?terminal=2&uuid=a%20b&uuid=c%2Bd&flag");
  const std::vector<json> log = LogEntries();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["query"], "terminal=2&uuid=a%20b&uuid=c%2Bd&flag");
  // A name without "=" gets an empty value; %20 and %2B are decoded.
  EXPECT_EQ(log[0]["paramList"],
            json::parse(R"([["terminal", "2"], ["uuid", "a b"], ["uuid", "c+d"], ["flag", ""]])"));
  // In the params object the last of the repeated names wins.
  EXPECT_EQ(log[0]["params"]["uuid"], "c+d");
}

// Any HTTP status, with the real answer, an error page or no body at all.
TEST_F(EmulatorTest, StatusFaultsAnswerAnyHttpStatus) {
  const std::string target = "/pcUpgrade.action?terminal=2&lang=kr";
  const std::string normal = Body(target);
  const struct {
    int httpStatus;
    StatusBody body;
    std::string expected;
  } kCases[] = {
      {503, StatusBody::kAnswer, normal},
      {404, StatusBody::kEmpty, ""},
      {200, StatusBody::kErrorPage, "<html>"},
      {302, StatusBody::kAnswer, normal},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.httpStatus);
    Fault fault;
    fault.mode = FaultMode::kStatus;
    fault.httpStatus = c.httpStatus;
    fault.statusBody = c.body;
    ASSERT_TRUE(emulator_->SetFault("a", "pcUpgrade.action", fault));
    auto res = Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.httpStatus);
    // An error page is only checked to begin with "<html>"; rfind at position 0 tests the prefix.
    if (c.body == StatusBody::kErrorPage) {
      EXPECT_EQ(res->body.rfind(c.expected, 0), 0u) << res->body;
    } else {
      EXPECT_EQ(res->body, c.expected);
    }
  }
  // httplib does not follow redirects by default, so the 302 reaches the client and the log.
  EXPECT_EQ(LogEntries().back()["status"], 302);
}

// Successive requests of an endpoint get the sequence's answers, whichever
// server they reach, then the normal ones; set in the scenario or at run
// time; an entry may also be a fault.
TEST(EmulatorScenario, AnswerSequencesPerEndpoint) {
  Scenario s = LoadTestScenario();
  std::string error;
  // Four answers for pulse, parsed as the scenario would: 1, 0, an error fault, then 1.
  ASSERT_TRUE(
      ParseSequenceJson(R"([1, 0, {"mode": "error"}, 1])", &s.sequences["pcPluse.action"], &error))
      << error;
  Emulator emulator(std::move(s));
  ASSERT_TRUE(emulator.Start({}, "", &error)) << error;
  httplib::Client a("127.0.0.1", emulator.Servers()[0].port),
      b("127.0.0.1", emulator.Servers()[1].port);
  const std::string uuid =
      First(a.Get((std::string("/pcAuth.action?terminal=2&ack=") + kAck).c_str())->body, "uuid");
  const std::string login =
      "/pcUserLogin.action?terminal=2&um=app&pwd=pw&type=1&uuid=" + uuid + "&mac=m&loginCode=";
  const std::string pulse = "/pcPluse.action?terminal=2&uuid=" + uuid + "&tvcode=x&classifycode=y";
  const std::string fee = "/pcFeeAuth.action?terminal=2&uuid=" + uuid +
                          "&classifycode=all&tvcode=x&tvid=101&resid=7&mac=m&type=1";

  // Set at run time through the control path: login -5 then 1; fee check 4.
  httplib::Client control("127.0.0.1", std::stoi(emulator.ControlBase().substr(17)));
  auto set =
      control.Post("/__emulator/sequence",
                   R"({"endpoint": "pcUserLogin.action", "answers": [-5, 1]})", "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200) << set->body;
  // A single scripted answer with status 4 for the fee check, set through the C++ API.
  emulator.SetSequence("pcFeeAuth.action", {ScriptedAnswer{true, 4, {}}});
  // A string is not a valid answer entry, so the whole sequence is refused with 400.
  EXPECT_EQ(control
                .Post("/__emulator/sequence", R"({"endpoint": "x", "answers": ["y"]})",
                      "application/json")
                ->status,
            400);

  // The login sequence is shared by both servers: a gets -5, b gets 1, and the third request gets
  // the normal answer, which signs the app account in.
  EXPECT_EQ(First(a.Get(login.c_str())->body, "status"), "-5");
  EXPECT_EQ(First(b.Get(login.c_str())->body, "status"), "1");
  EXPECT_EQ(First(a.Get(login.c_str())->body, "status"), "1") << "used up: the normal answer";
  EXPECT_EQ(First(a.Get(fee.c_str())->body, "status"), "4");
  EXPECT_EQ(First(a.Get(fee.c_str())->body, "status"), "1");

  std::vector<std::string> pulses;
  for (int i = 0; i < 5; ++i) {
    // Alternates a and b: i = 0, 2, 4 go to a and 1, 3 to b.
    auto res = (i % 2 ? b : a).Get(pulse.c_str());
    pulses.push_back(!res                 ? "none"
                     : res->status != 200 ? std::to_string(res->status)
                                          : First(res->body, "status"));
  }
  // The four scripted answers in order (the error fault as status 500), then the normal answer, 0
  // now that the app account is signed in.
  EXPECT_EQ(pulses, (std::vector<std::string>{"1", "0", "500", "1", "0"}));
}

// A request that is never answered, and a body trickled a few bytes at a
// time; neither keeps its server from being taken down.
TEST_F(EmulatorTest, HangingAndTrickledAnswers) {
  const std::string target = "/pcUpgrade.action?terminal=2&lang=kr";
  const std::string normal = Body(target);
  Fault trickle;
  trickle.mode = FaultMode::kTrickle;
  // 400 bytes per second; the lower bound below allows 100 ms per 40 bytes less one step, so a
  // 400-byte answer must take at least 1000 * (10 - 1) / 10 = 900 ms.
  trickle.bytesPerSec = 400;
  ASSERT_TRUE(emulator_->SetFault("a", "pcUpgrade.action", trickle));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Body(target), normal);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(1000 * (static_cast<int>(normal.size()) / 40 - 1) / 10));

  Fault hang;
  hang.mode = FaultMode::kHang;
  ASSERT_TRUE(emulator_->SetFault("a", "pcUpgrade.action", hang));
  httplib::Client client("127.0.0.1", Port(0));
  // A hanging request is accepted and never answered; the 1 s read timeout ends the wait.
  client.set_read_timeout(1, 0);
  EXPECT_FALSE(client.Get(target.c_str())) << "accepted, never answered";
  // The request is logged as soon as it is accepted, with fault "hang".
  EXPECT_EQ(LogEntries().back()["fault"], "hang");

  // A long delay and a hang in flight; taking the server down ends both.
  ASSERT_TRUE(emulator_->SetFault("a", "getTime", Fault{FaultMode::kNone, 60000}));
  // Both requests run on threads, the getTime held for 60 s by its delay, the upgrade hanging.
  std::thread delayed([this] { Get("/getTime"); });
  std::thread hanging([this, &target] { Get(target); });
  // Gives both requests time to reach server a before it is taken down.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(emulator_->SetDown("a", true));
  // Taking the server down must end both requests in flight rather than wait for them.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // The threads end once their connections are closed or their read timeouts pass.
  delayed.join();
  hanging.join();
  ASSERT_TRUE(emulator_->SetDown("a", false));
}

// The control port answers control paths only, also while every service
// server is down, and takes requests without a body.
TEST_F(EmulatorTest, ControlPortBringsServersBackWhenAllAreDown) {
  const std::string base = emulator_->ControlBase();
  ASSERT_EQ(base.rfind("http://127.0.0.1:", 0), 0u);
  httplib::Client control("127.0.0.1", std::stoi(base.substr(17)));
  for (const char* server : {"a", "b"}) {
    // Both servers are taken down through the control port, which stays up apart from them.
    auto res = control.Post("/__emulator/fault", json({{"server", server}, {"down", true}}).dump(),
                            "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
  }
  // With every service server down, neither port answers.
  EXPECT_FALSE(Get("/getTime", 0));
  EXPECT_FALSE(Get("/getTime", 1));
  auto up =
      control.Post("/__emulator/fault", R"({"server": "a", "down": false})", "application/json");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->status, 200);
  // Server a was brought back through the control port alone.
  EXPECT_TRUE(Get("/getTime", 0));

  for (const char* path : {"/__emulator/clear-log", "/__emulator/clear-faults"}) {
    // Posts with no body to the alias paths for clients that cannot send DELETE.
    auto res = control.Post(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
  }
  // A POST without Content-Length, as curl -X POST sends it.
  std::string request =
      "POST /__emulator/clear-log HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string answer = SendRaw(std::stoi(base.substr(17)), request);
  // The raw answer must start with a 200 status line.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  // The control port does not serve service endpoints.
  EXPECT_EQ(control.Get("/pcTv.action?terminal=2")->status, 404);
  EXPECT_TRUE(emulator_->Log().empty()) << "control requests are not logged";
}

// Clips of the media folder, whole or by byte range, at an address the fee
// check gives for a stream written as a path.
TEST(EmulatorScenario, MediaIsServedWithByteRanges) {
  ScopedTempFolder scratch("kavrel_emulator_media");
  const std::string folder = scratch.Utf8Path() + "media";
  std::filesystem::create_directories(folder);
  std::string clip(1000, '\0');
  // Byte i holds i * 7 cut to a byte, so every range gives recognisable content; byte 40, for
  // example, holds 280 - 256 = 24.
  for (size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<char>(i * 7);
  std::ofstream(folder + "/clip.mp4", std::ios::binary) << clip;

  Scenario s = LoadTestScenario();
  // The first channel's stream is given as a path, which the fee check turns into an address on
  // the answering server.
  s.channels[0].stream = "/media/clip.mp4";
  Emulator emulator(std::move(s));
  emulator.UseMediaFolder(folder);
  std::string error;
  ASSERT_TRUE(emulator.Start({}, "", &error)) << error;
  // Media is asked of server 1; the fee check below goes to the same server, so the address
  // carries its port.
  const int port = emulator.Servers()[1].port;
  httplib::Client client("127.0.0.1", port);

  auto whole = client.Get("/media/clip.mp4");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, clip);
  EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
  auto head = client.Head("/media/clip.mp4");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // HEAD reports the full length with no body.
  EXPECT_EQ(head->get_header_value("Content-Length"), "1000");

  const struct {
    const char* range;
    int status;
    std::string contentRange, body;
  } kCases[] = {
      {"bytes=10-19", 206, "bytes 10-19/1000", clip.substr(10, 10)},
      {"bytes=990-", 206, "bytes 990-999/1000", clip.substr(990)},
      {"bytes=-5", 206, "bytes 995-999/1000", clip.substr(995)},
      {"bytes=1000-", 416, "bytes */1000", ""},
      {"bytes=5000-6000", 416, "bytes */1000", ""},
  };
  for (const auto& c : kCases) {
    auto res = client.Get("/media/clip.mp4", {{"Range", c.range}});
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.range;
    EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
    EXPECT_EQ(res->body, c.body) << c.range;
  }
  EXPECT_EQ(client.Get("/media/none.mp4")->status, 404);
  // An encoded slash that would climb out of the media folder is answered 404 like a missing file.
  EXPECT_EQ(client.Get("/media/..%2Fclip.mp4")->status, 404);

  const std::string uuid = First(
      client.Get((std::string("/pcAuth.action?terminal=2&ack=") + kAck).c_str())->body, "uuid");
  // The app account signs in so the fee check of free channel 101 gives a url.
  client.Get(
      ("/pcUserLogin.action?terminal=2&um=app&pwd=pw&type=1&uuid=" + uuid + "&mac=m&loginCode=")
          .c_str());
  auto fee = client.Get(("/pcFeeAuth.action?terminal=2&uuid=" + uuid +
                         "&classifycode=all&tvcode=x&tvid=101&resid=7&mac=m&type=1")
                            .c_str());
  ASSERT_TRUE(fee);
  EXPECT_EQ(DecodeStreamAddress(Utf8ToText(First(fee->body, "url"))),
            Utf8ToText("http://127.0.0.1:" + std::to_string(port) + "/media/clip.mp4"));
}

}  // namespace
}  // namespace kavrel::emulator
