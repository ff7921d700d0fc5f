/*
 * Tests the three worker thread bodies. Each runs directly on the test's thread, against a
 * loopback server that answers from a table of paths, with a recording target in place of the
 * window. Each fixture test writes update.ini into its own temporary installation, then checks the
 * notices, the requests made and the files left behind. One test chains the version check, the run
 * flow, the update and the replacement in the order the window would, replaying each thread's
 * notices into the flow.
 */
#include "updater/run_threads.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "updater/path_folders.h"
#include "updater/run_flow.h"
#include "updater/run_messages.h"
#include "updater/testing/routed_http_server.h"
#include "updater/update_download.h"

namespace kavrel {
namespace {

using Message = RecordingMessageTarget::Message;

// Reduces the recorded messages to their numbers in posting order, so expectations compare
// sequences and ignore wParam and lParam.
std::vector<unsigned> Numbers(const std::vector<Message>& messages) {
  std::vector<unsigned> out;
  for (const Message& m : messages) out.push_back(m.message);
  return out;
}

// An installation in a temp folder of its own (update.ini, update\) and an
// update server on loopback that answers from a table of paths.
class RunThreadsTest : public ::testing::Test {
 protected:
  // First: it outlives everything that may hold its files.
  ScopedTempFolder folder_{"kavrel_run"};

  void SetUp() override {
    root_ = folder_.Path();
    CreatePathFolders(root_ + Text(u"update") + PathSeparator());
    // A port of 0 means the server did not get one, so no request in the test could reach it.
    ASSERT_TRUE(server_.ok());
  }

  // Writes update.ini and loads the configuration from it.
  void Install(const std::string& updateInfo, const std::string& serverList,
               const Text& version = u"1.5.0.1") {
    // Each call rewrites all three keys, so a test may call Install again between cases; an empty
    // string stores an empty address.
    const Text ini = root_ + u"update.ini";
    SetProfileText(ini, kVersionSection, kUpdateInfoKey, Utf8ToText(updateInfo));
    SetProfileText(ini, kVersionSection, kServerListKey, Utf8ToText(serverList));
    SetProfileText(ini, kVersionSection, kSoftwareVersionKey, version);
    config_.Load(root_);
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  std::string Read(const Text& path) const {
    std::string bytes;
    // The marker keeps a missing file apart from an empty one in the expectations.
    return ReadFileBytes(path, bytes) ? bytes : "<missing>";
  }
  Text InUpdateFolder(const char16_t* name) const { return config_.updateFolder + name; }

  RoutedHttpServer server_;
  Text root_;
  CUpdateConfig config_;
};

// Three services in a fixed order; the version check must keep that order, so the third one is
// south.
const char kThreeServers[] =
    "<List><Service><Name>north</Name><UpdateXmlUrl>http://n/d.xml</UpdateXmlUrl></Service>"
    "<Service><Name>east</Name><UpdateXmlUrl>http://e/d.xml</UpdateXmlUrl></Service>"
    "<Service><Name>south</Name><UpdateXmlUrl>http://s/d.xml</UpdateXmlUrl></Service></List>";

// Each way the version check can end, and what it reported on the way.
TEST_F(RunThreadsTest, VersionCheckReportsEachOutcome) {
  struct Case {
    const char* name;
    const char* versionPath;  // nullptr: no address in update.ini
    const char* listPath;     // nullptr: no address in update.ini
    std::vector<unsigned> messages;
    size_t servers;
  } cases[] = {
      {"no version address", nullptr, "/list.xml", {}, 0},
      {"version file missing",
       "/none.xml",
       "/list.xml",
       {WM_UPD_LINKING, WM_UPD_VERSION_FAILED},
       0},
      {"up to date",
       "/old.xml",
       "/list.xml",
       {WM_UPD_LINKING, WM_UPD_SERVER_VERSION, WM_UPD_NO_UPDATE},
       0},
      {"no list address", "/new.xml", nullptr, {WM_UPD_LINKING, WM_UPD_SERVER_VERSION}, 0},
      {"list missing",
       "/new.xml",
       "/none.xml",
       {WM_UPD_LINKING, WM_UPD_SERVER_VERSION, WM_UPD_SERVERLIST_FAILED},
       0},
      {"three servers",
       "/new.xml",
       "/list.xml",
       {WM_UPD_LINKING, WM_UPD_SERVER_VERSION, WM_UPD_SERVERS_LISTED},
       3},
  };
  server_.Route("/old.xml", "<v>1.5.0.1</v>");
  server_.Route("/new.xml", "<v>1.6.0.0</v>");
  server_.Route("/list.xml", kThreeServers);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.versionPath ? Url(c.versionPath) : "", c.listPath ? Url(c.listPath) : "");
    RecordingMessageTarget window;
    VersionCheckResults results;
    std::vector<unsigned> pauses;
    // The pause is recorded rather than slept, so the test waits no real second and can check that
    // exactly one kLinkingPauseMs pause is asked for whenever a version address is set.
    VersionCheckThread(config_, window, results, [&](unsigned ms) { pauses.push_back(ms); });

    EXPECT_EQ(Numbers(window.Messages()), c.messages);
    EXPECT_EQ(pauses,
              c.versionPath ? std::vector<unsigned>{kLinkingPauseMs} : std::vector<unsigned>{});
    const std::vector<CUpdateServer> servers = results.TakeServers();
    ASSERT_EQ(servers.size(), c.servers);
    // Only the three-server case reaches this; servers[2] checks that the list's order survives.
    if (c.servers) {
      EXPECT_EQ(TextToUtf8(servers[2].Name), "south");
      EXPECT_EQ(Read(InUpdateFolder(u"list.xml")), "<missing>");      // deleted once read
      EXPECT_EQ(Read(InUpdateFolder(u"new.xml")), "<v>1.6.0.0</v>");  // kept
      EXPECT_EQ(TextToUtf8(results.ServerVersion()), "1.6.0.0");
    }
  }
}

// The whole run without a window: the flow drives the threads with the
// messages they post, from the server list to the files in place.
TEST_F(RunThreadsTest, RunFlowAndThreadsUpdateAnInstallation) {
  // a is 5000 bytes, to match both its Length entry in the description and the Content-Length
  // header; b has no Length entry at all.
  const std::string a(5000, 'a'), b = "new b";
  server_.Route("/new.xml", "<v>1.6.0.0</v>");
  server_.Route("/list.xml", "<List><Service><Name>here</Name><UpdateXmlUrl>" + Url("/desc.xml") +
                                 "</UpdateXmlUrl></Service></List>");
  server_.Route("/desc.xml",
                "<Update><File><FileName>a.dll</FileName><ProductVersion>1.6.0.0</"
                "ProductVersion><Length>5000</Length>"
                "<URL>" +
                    Url("/files/a.dll") +
                    "</URL></File>"
                    "<File><FileName>b.txt</FileName><ProductVersion>1.6.0.0</"
                    "ProductVersion><LocalPath>doc</LocalPath>"
                    "<URL>" +
                    Url("/files/b.txt") + "</URL></File></Update>");
  server_.Route("/files/a.dll", a, "Content-Length: 5000\r\n");
  server_.Route("/files/b.txt", b);
  Install(Url("/new.xml"), Url("/list.xml"));
  // An installed a.dll with other bytes gives the replacement a file to swap; the final checks
  // expect the new bytes and no a.dll_bak beside it.
  WriteFileBytes(root_ + u"a.dll", "old a");

  ManualClock clock;
  UpdateRunFlow flow([](TextView key) { return Text(key); }, clock);
  flow.Start(config_.installedVersion);
  RecordingMessageTarget window;
  VersionCheckResults results;
  VersionCheckThread(config_, window, results, nullptr);
  flow.OnServersListed(results.TakeServers());
  std::optional<CUpdateServer> server = flow.OnUpdatePressed();
  ASSERT_TRUE(server);

  // Drops the version check's notices, so only the update thread's notices are replayed into the
  // flow.
  window.Clear();
  CUpdateFiles plan(config_);
  UpdateThread(*server, config_, plan, window, nullptr);
  RunAction action = RunAction::None;
  // Replays the notices in posting order, as the window would receive them; only the action
  // returned for the last one is kept, and it must start the replacement.
  for (const Message& m : window.Messages())
    action = flow.OnNotice(m.message, m.wParam, m.lParam, 0);
  ASSERT_EQ(action, RunAction::StartReplacement);
  EXPECT_EQ(Read(InUpdateFolder(u"desc.xml")), "<missing>");

  window.Clear();
  ReplaceThread(plan, window);
  // ReplaceThread posts exactly one notice, WM_UPD_REPLACED, and the flow needs its wParam to
  // choose the final message.
  ASSERT_EQ(window.Messages().size(), 1u);
  EXPECT_EQ(flow.OnNotice(WM_UPD_REPLACED, window.Messages()[0].wParam, 0, 0),
            RunAction::ShowFinalMessage);
  EXPECT_EQ(Read(root_ + u"a.dll"), a);
  // The LocalPath entry doc puts b.txt in a subfolder of the installation.
  EXPECT_EQ(Read(WithNativeSeparators(root_ + u"doc/b.txt")), b);
  EXPECT_FALSE(FileExists(root_ + u"a.dll_bak"));
  EXPECT_EQ(
      TextToUtf8(GetProfileText(root_ + u"update.ini", kVersionSection, kSoftwareVersionKey, u"")),
      "1.6.0.0");
}

// A description that cannot be read ends the update without a message of
// its own (the failed request reports itself).
TEST_F(RunThreadsTest, UnreadableDescriptionEndsQuietly) {
  // Two ways a description fails: a body that is not a description, and /none.xml, which has no
  // route and gets a 404.
  server_.Route("/bad.xml", "not a description");
  Install("", "");
  for (const char* path : {"/bad.xml", "/none.xml"}) {
    SCOPED_TRACE(path);
    RecordingMessageTarget window;
    CUpdateFiles plan(config_);
    UpdateThread({u"s", Utf8ToText(Url(path))}, config_, plan, window, nullptr);
    for (const Message& m : window.Messages())
      EXPECT_TRUE(m.message == WM_UPD_PROGRESS || m.message == WM_UPD_FAILED) << m.message;
    EXPECT_TRUE(plan.Files().empty());
  }
}

// Cancel during a download: the stop flag ends it between two reads, the
// partial file stays in the update folder, no further file is asked for and
// nothing is replaced.
TEST_F(RunThreadsTest, StopEndsTheDownloadBetweenReads) {
  std::atomic<bool> stop{false};
  // Stops as soon as the first plan file's header arrived.
  class StoppingWindow : public RecordingMessageTarget {
   public:
    explicit StoppingWindow(std::atomic<bool>& stop) : stop_(stop) {}
    bool Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
      // Arms on the first file start, so the progress notices of the description fetch, which come
      // earlier, leave the flag alone.
      if (message == WM_UPD_FILE_START) armed_ = true;
      // The first progress of a.dll sets the flag while its body is still being read, so the
      // thread stops between two reads of that file.
      if (armed_ && message == WM_UPD_PROGRESS) stop_ = true;
      return RecordingMessageTarget::Post(message, wParam, lParam);
    }

   private:
    std::atomic<bool>& stop_;
    bool armed_ = false;
  } window(stop);

  const std::string head(600, 'x');
  server_.Route("/desc.xml",
                "<Update><File><FileName>a.dll</FileName><ProductVersion>2</ProductVersion>"
                "<URL>" +
                    Url("/files/a.dll") +
                    "</URL></File>"
                    "<File><FileName>b.dll</FileName><ProductVersion>2</ProductVersion>"
                    "<URL>" +
                    Url("/files/b.dll") + "</URL></File></Update>");
  // Content-Length 100600 counts the body bytes of both pieces, 600 + 100000, so the expectations
  // need the stop to come before the whole body is written.
  server_.Route(
      "/files/a.dll",
      RoutedHttpServer::Pieces{{"HTTP/1.1 200 OK\r\nContent-Length: 100600\r\n\r\n" + head, 300},
                               {std::string(100000, 'y'), 0}});
  Install("", "");
  WriteFileBytes(root_ + u"a.dll", "old a");

  CUpdateFiles plan(config_);
  // The stop flag is shared with StoppingWindow, which sets it from inside one of the thread's own
  // Post calls.
  UpdateThread({u"s", Utf8ToText(Url("/desc.xml"))}, config_, plan, window, &stop);

  const std::vector<Message> done = window.MessagesOf(WM_UPD_DOWNLOADS_DONE);
  ASSERT_EQ(done.size(), 1u);
  // A single WM_UPD_DOWNLOADS_DONE is still posted after the stop, with wParam 0 and lParam 2 for
  // this two-file plan.
  EXPECT_EQ(done[0].wParam, 0u);
  EXPECT_EQ(done[0].lParam, 2);
  EXPECT_EQ(server_.Requests().size(), 2u);  // the description and a.dll only
  const std::string partial = Read(InUpdateFolder(u"a.dll"));
  EXPECT_LT(partial.size(), 100600u);
  EXPECT_TRUE(partial == head.substr(0, partial.size())) << "the partial file holds other bytes";
  EXPECT_EQ(Read(root_ + u"a.dll"), "old a");
}

// Each file start keeps the name current when it was posted; a refused
// post keeps none.
TEST(FileStartNamesTest, CarriesTheNameOfEachFileStart) {
  RecordingMessageTarget window;
  FileStartNames names(window);
  // The name is read when the notice is posted, not when it is taken, so the later
  // SetCurrentFileName calls must not change what the queue holds.
  SetCurrentFileName(u"a.dll");
  EXPECT_TRUE(names.Post(WM_UPD_FILE_START, 0, 2));
  EXPECT_TRUE(names.Post(WM_UPD_PROGRESS, 10, 20));
  SetCurrentFileName(u"b.dll");
  EXPECT_TRUE(names.Post(WM_UPD_FILE_START, 1, 2));
  // From here on the window refuses posts, so the file start for c.dll is neither recorded nor
  // queued.
  window.SetExists(false);
  SetCurrentFileName(u"c.dll");
  EXPECT_FALSE(names.Post(WM_UPD_FILE_START, 2, 3));
  EXPECT_EQ(Numbers(window.Messages()),
            (std::vector<unsigned>{WM_UPD_FILE_START, WM_UPD_PROGRESS, WM_UPD_FILE_START}));
  EXPECT_EQ(TextToUtf8(names.TakeFileName()), "a.dll");
  EXPECT_EQ(TextToUtf8(names.TakeFileName()), "b.dll");
  EXPECT_EQ(TextToUtf8(names.TakeFileName()), "");
}

TEST_F(RunThreadsTest, ReplacementReportsFailure) {
  Install("", "");
  CUpdateFiles plan(config_);
  // An entry whose download never arrived cannot be put in place.
  plan.LoadEntries(
      {{{u"FileName", u"gone.dll"}, {u"ProductVersion", u"2"}, {u"URL", u"http://h/gone.dll"}}});
  ASSERT_EQ(plan.Files().size(), 1u);
  RecordingMessageTarget window;
  ReplaceThread(plan, window);
  EXPECT_EQ(window.Messages(), (std::vector<Message>{{WM_UPD_REPLACED, 0, 0, false}}));
}

}  // namespace
}  // namespace kavrel
