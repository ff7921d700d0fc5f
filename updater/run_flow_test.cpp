#include "updater/run_flow.h"

#include <gtest/gtest.h>

#include <map>

#include "common/platform/testing/fake_effects.h"
#include "common/platform/testing/readable_text.h"
#include "common/text/format.h"
#include "updater/run_messages.h"
#include "updater/update_download.h"

namespace kavrel {
namespace {

using namespace update_keys;

// A language file in miniature; its texts carry the arguments visibly.
const std::map<Text, Text>& TestTexts() {
  // clang-format off
  static const std::map<Text, Text> texts = {
      {kCaption, u"Updater"},        {kUpdateButton, u"Go"},
      {kCancelButton, u"Stop"},      {kSelectServer, u"Servers:"},
      {kLocalVersion, u"Local %s"},  {kServerVersion, u"Server %s"},
      {kGettingVersion, u"asking"},  {kLinking, u"linking"},
      {kConnecting, u"via %s"},      {kServerCount, u"%d servers"},
      {kNoServer, u"no servers (%d)"}, {kFileAdd, u"add %s"},
      {kProgress, u"%s %d%%"},       {kSpeed, u"%d KB/s"},
      {kSucceeded, u"%d ok %d missing"}, {kEnded, u"ended"},
      {kFailed, u"failed"},          {kNeedSpace, u"space"},
      {kNotUpdate, u"current"},      {kVersionFailed, u"no version"},
      {kServerListFailed, u"no list"}, {kInfo, u"Info"},
      {kOk, u"Updated"},
  };
  // clang-format on
  return texts;
}

Text TestLookup(TextView key) {
  auto it = TestTexts().find(Text(key));
  return it == TestTexts().end() ? Text() : it->second;
}

// A flow over the test texts, with the local clock at 10:20:30.
struct FlowFixture {
  ManualClock clock{UtcSecondsOf(2026, 12, 13, 10, 20, 30)};
  UpdateRunFlow flow{TestLookup, clock};

  // Drives the flow along the normal run up to `state`.
  void DriveTo(RunState state) {
    flow.Start(u"1.5.0.1");
    if (state == RunState::Checking) return;
    if (state == RunState::Stopped) {
      flow.OnNotice(WM_UPD_NO_UPDATE, 0, 0, 0);
      return;
    }
    flow.OnServersListed({{u"north", u"http://n/d.xml"}});
    if (state == RunState::Ready) return;
    flow.OnUpdatePressed();
    if (state == RunState::Downloading) return;
    if (state == RunState::Stalled) {
      flow.OnNotice(WM_UPD_NEED_SPACE, 0, 0, 0);
      return;
    }
    flow.OnNotice(WM_UPD_DOWNLOADS_DONE, 1, 1, 0);
    if (state == RunState::Replacing) return;
    flow.OnNotice(WM_UPD_REPLACED, 1, 0, 0);
    if (state == RunState::Done) return;
    flow.OnCloseRequested();
  }
};

// Every notice, from the state in which the run meets it: the state and
// action that follow, and what 1008, 1005, the log and bar 1003 show.
TEST(UpdateRunFlowTest, EachNoticeShowsItsTexts) {
  struct Case {
    const char* name;
    RunState from;
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    RunState state;
    RunAction action;
    const char16_t* status;     // nullptr: unchanged
    const char16_t* fileCount;  // nullptr: unchanged
    const char16_t* logged;     // nullptr: nothing logged
    BarState filesBar;
    // clang-format off
  } cases[] = {
      {"linking", RunState::Checking, WM_UPD_LINKING, 0, 0, RunState::Checking, RunAction::None,
       nullptr, nullptr, u"linking", {0, 100, 0}},
      {"no update", RunState::Checking, WM_UPD_NO_UPDATE, 0, 0, RunState::Stopped, RunAction::None,
       u"current", nullptr, u"current", {0, 100, 0}},
      {"version failed", RunState::Checking, WM_UPD_VERSION_FAILED, 0, 0, RunState::Stopped,
       RunAction::None, u"no version", nullptr, u"no version", {0, 100, 0}},
      {"list failed", RunState::Checking, WM_UPD_SERVERLIST_FAILED, 0, 0, RunState::Stopped,
       RunAction::None, u"no list", nullptr, u"no list", {0, 100, 0}},
      {"plan ready", RunState::Downloading, WM_UPD_PLAN_READY, 3, 9000, RunState::Downloading,
       RunAction::None, nullptr, u"0/3", nullptr, {0, 3, 0}},
      {"plan too big for a bar", RunState::Downloading, WM_UPD_PLAN_READY, 70000, 0,
       RunState::Downloading, RunAction::None, nullptr, u"0/70000", nullptr, {0, 0xFFFF, 0}},
      {"need space", RunState::Downloading, WM_UPD_NEED_SPACE, 0, 0, RunState::Stalled,
       RunAction::None, u"space", nullptr, u"space", {0, 100, 0}},
      {"file start", RunState::Downloading, WM_UPD_FILE_START, 1, 3, RunState::Downloading,
       RunAction::None, u"add b.dll", u"1/3", u"add b.dll", {0, 100, 1}},
      {"request failed", RunState::Downloading, WM_UPD_FAILED, 0, 0, RunState::Downloading,
       RunAction::None, u"failed", nullptr, u"failed", {0, 100, 0}},
      {"all downloaded", RunState::Downloading, WM_UPD_DOWNLOADS_DONE, 3, 3, RunState::Replacing,
       RunAction::StartReplacement, u"3 ok 0 missing", u"ended", nullptr, {0, 100, 3}},
      {"empty plan", RunState::Downloading, WM_UPD_DOWNLOADS_DONE, 0, 0, RunState::Replacing,
       RunAction::StartReplacement, u"0 ok 0 missing", u"ended", nullptr, {0, 100, 0}},
      {"downloads missing", RunState::Downloading, WM_UPD_DOWNLOADS_DONE, 1, 3, RunState::Stalled,
       RunAction::None, u"1 ok 2 missing", u"failed", nullptr, {0, 100, 1}},
      {"replaced", RunState::Replacing, WM_UPD_REPLACED, 1, 0, RunState::Done,
       RunAction::ShowFinalMessage, nullptr, nullptr, nullptr, {0, 100, 1}},
      {"replacement failed", RunState::Replacing, WM_UPD_REPLACED, 0, 0, RunState::Stalled,
       RunAction::None, u"failed", nullptr, u"failed", {0, 100, 1}},
      {"unknown message", RunState::Checking, kWmUser + 4103, 1, 1, RunState::Checking,
       RunAction::None, nullptr, nullptr, nullptr, {0, 100, 0}},
      // Notices out of their stage (another program may post them) change nothing.
      {"downloads done while ready", RunState::Ready, WM_UPD_DOWNLOADS_DONE, 0, 0, RunState::Ready,
       RunAction::None, nullptr, nullptr, nullptr, {0, 100, 0}},
      {"no update while downloading", RunState::Downloading, WM_UPD_NO_UPDATE, 0, 0,
       RunState::Downloading, RunAction::None, nullptr, nullptr, nullptr, {0, 100, 0}},
      {"replaced while downloading", RunState::Downloading, WM_UPD_REPLACED, 1, 0, RunState::Downloading,
       RunAction::None, nullptr, nullptr, nullptr, {0, 100, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowFixture f;
    f.DriveTo(c.from);
    SetCurrentFileName(u"b.dll");
    const UpdateScreen before = f.flow.Screen();
    const size_t logged = f.flow.LogInOrderAdded().size();

    EXPECT_EQ(f.flow.OnNotice(c.message, c.wParam, c.lParam, 0), c.action);
    EXPECT_STREQ(RunStateName(f.flow.State()), RunStateName(c.state));
    const UpdateScreen& after = f.flow.Screen();
    EXPECT_EQ(U8(after.status), U8(c.status ? Text(c.status) : before.status));
    EXPECT_EQ(U8(after.fileCount), U8(c.fileCount ? Text(c.fileCount) : before.fileCount));
    const std::vector<Text>& log = f.flow.LogInOrderAdded();
    if (c.logged) {
      ASSERT_EQ(log.size(), logged + 1);
      EXPECT_EQ(U8(log.back()), "10:20:30 " + U8(c.logged));
    } else {
      EXPECT_EQ(log.size(), logged);
    }
    EXPECT_EQ(after.filesBar.high, c.filesBar.high);
    EXPECT_EQ(after.filesBar.position, c.filesBar.position);
  }
}

// The speed divides the kilobytes since the last notice by the whole seconds
// since it (at least one); the percent is cut to an integer and needs a length.
TEST(UpdateRunFlowTest, ProgressShowsSpeedAndPercent) {
  FlowFixture f;
  f.DriveTo(RunState::Downloading);
  SetCurrentFileName(u"a.dll");
  UpdateRunFlow& flow = f.flow;
  const auto progress = [&](std::uintptr_t bytes, std::intptr_t length, std::uint32_t now) {
    flow.OnNotice(WM_UPD_PROGRESS, bytes, length, now);
    return flow.Screen();
  };

  UpdateScreen s = progress(0, 409600, 5000);  // the header: the clock starts
  EXPECT_EQ(s.fileBar, (BarState{0, 100, 0}));
  EXPECT_EQ(U8(s.speed), "");

  s = progress(102400, 409600, 5400);  // 100 KB within a second: divided by one
  EXPECT_EQ(U8(s.speed), "100 KB/s");
  EXPECT_EQ(s.fileBar.position, 25);
  EXPECT_EQ(U8(s.status), "a.dll 25%");

  s = progress(409599, 409600, 15400);  // ten seconds later; 99.99 % is cut
  EXPECT_EQ(U8(s.speed), "29 KB/s");
  EXPECT_EQ(s.fileBar.position, 99);
  s = progress(409600, 409600, 15500);  // the end
  EXPECT_EQ(s.fileBar.position, 100);
  EXPECT_EQ(U8(s.status), "a.dll 100%");

  // Next file, without a length: speed as usual, no percent (bar and status stay).
  flow.OnNotice(WM_UPD_FILE_START, 1, 2, 15600);
  s = progress(0, 0, 15600);
  EXPECT_EQ(s.fileBar, (BarState{0, 100, 0}));
  s = progress(4096, 0, 16900);  // 1.4 s since the last counted notice: one second
  EXPECT_EQ(U8(s.speed), "4 KB/s");
  EXPECT_EQ(s.fileBar.position, 0);
  EXPECT_EQ(U8(s.status), "add a.dll");

  // Across a long gap, and across the wrap of the tick count.
  s = progress(4096 + 60 * 1024 * 20, 0, 76900);  // 60 s
  EXPECT_EQ(U8(s.speed), "20 KB/s");
  FlowFixture g;
  g.DriveTo(RunState::Downloading);
  g.flow.OnNotice(WM_UPD_PROGRESS, 0, 100, 0xFFFFF000u);
  g.flow.OnNotice(WM_UPD_PROGRESS, 6 * 1024, 0, 0x00000800u);  // 6,144 ms later
  EXPECT_EQ(U8(g.flow.Screen().speed), "1 KB/s");
  // More bytes than announced fills the bar, no further.
  g.flow.OnNotice(WM_UPD_PROGRESS, 300, 100, 0x00001000u);
  EXPECT_EQ(g.flow.Screen().fileBar.position, 100);
}

// The update thread may already be on a later file when the window handles
// a file start: the texts name the file the notice was posted for.
TEST(UpdateRunFlowTest, FileTextsNameTheFileOfTheNotice) {
  FlowFixture f;
  f.DriveTo(RunState::Downloading);
  SetCurrentFileName(u"b.dll");  // the thread moved on
  f.flow.OnNotice(WM_UPD_FILE_START, 0, 2, 0, u"a.dll");
  EXPECT_EQ(U8(f.flow.Screen().status), "add a.dll");
  EXPECT_EQ(U8(f.flow.LogInOrderAdded().back()), "10:20:30 add a.dll");
  f.flow.OnNotice(WM_UPD_PROGRESS, 0, 10, 0);
  f.flow.OnNotice(WM_UPD_PROGRESS, 5, 10, 100);
  EXPECT_EQ(U8(f.flow.Screen().status), "a.dll 50%");
}

// Which controls each state enables; Cancel only goes while files are replaced.
TEST(UpdateRunFlowTest, StatesEnableTheirControls) {
  struct Case {
    RunState state;
    bool list, update, cancel;
  } cases[] = {
      {RunState::Checking, false, false, true}, {RunState::Stopped, false, false, true},
      {RunState::Ready, true, true, true},      {RunState::Downloading, false, false, true},
      {RunState::Stalled, false, false, true},  {RunState::Replacing, false, false, false},
      {RunState::Done, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RunStateName(c.state));
    FlowFixture f;
    f.DriveTo(c.state);
    ASSERT_EQ(f.flow.State(), c.state);
    EXPECT_EQ(f.flow.Screen().serverListEnabled, c.list);
    EXPECT_EQ(f.flow.Screen().updateEnabled, c.update);
    EXPECT_EQ(f.flow.Screen().cancelEnabled, c.cancel);
  }
}

TEST(UpdateRunFlowTest, StartTextsKeepBuiltInsWhenMissing) {
  FlowFixture f;
  f.flow.Start(u"1.5.0.1");
  const UpdateScreen& s = f.flow.Screen();
  EXPECT_EQ(U8(s.caption), "Updater");
  EXPECT_EQ(U8(s.updateButton), "Go");
  EXPECT_EQ(U8(s.cancelButton), "Stop");
  EXPECT_EQ(U8(s.serverHeading), "Servers:");
  EXPECT_EQ(U8(s.localVersion), "Local 1.5.0.1");
  EXPECT_EQ(U8(s.serverVersion), "Server asking");

  // No language file at all: every start text stays the dialog's own.
  ManualClock clock;
  UpdateRunFlow bare([](TextView) { return Text(); }, clock);
  bare.Start(u"1.5.0.1");
  for (const Text* t :
       {&bare.Screen().caption, &bare.Screen().updateButton, &bare.Screen().cancelButton,
        &bare.Screen().serverHeading, &bare.Screen().localVersion, &bare.Screen().serverVersion})
    EXPECT_EQ(U8(*t), "");
  // 1007 needs both its texts at start.
  UpdateRunFlow half(
      [](TextView key) { return key == kServerVersion ? Text(u"Server %s") : Text(); }, clock);
  half.Start(u"1");
  EXPECT_EQ(U8(half.Screen().serverVersion), "");
  // The server version, once read, is shown even without the "asking" text.
  half.OnServerVersion(u"1.6");
  EXPECT_EQ(U8(half.Screen().serverVersion), "Server 1.6");
}

TEST(UpdateRunFlowTest, ServerListSelectsTheLastAndUpdateUsesTheSelection) {
  FlowFixture f;
  f.flow.Start(u"1");
  f.flow.OnServersListed(
      {{u"north", u"http://n/d.xml"}, {u"east", u"http://e/d.xml"}, {u"south", u"http://s/d.xml"}});
  EXPECT_EQ(f.flow.State(), RunState::Ready);
  ASSERT_EQ(f.flow.Screen().servers.size(), 3u);
  EXPECT_EQ(U8(f.flow.Screen().servers[2]), "south");
  EXPECT_EQ(f.flow.Screen().selectedServer, 2);
  EXPECT_EQ(U8(f.flow.LogInOrderAdded().back()), "10:20:30 3 servers");

  f.flow.OnServerSelected(7);  // out of range: ignored
  EXPECT_EQ(f.flow.Screen().selectedServer, 2);
  f.flow.OnServerSelected(1);
  std::optional<CUpdateServer> chosen = f.flow.OnUpdatePressed();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(U8(chosen->UpdateXmlUrl), "http://e/d.xml");
  EXPECT_EQ(U8(f.flow.LogInOrderAdded().back()), "10:20:30 via east");
  EXPECT_FALSE(f.flow.OnUpdatePressed());  // a second press does nothing

  // An empty list stops the run with its own log line.
  FlowFixture none;
  none.flow.Start(u"1");
  none.flow.OnServersListed({});
  EXPECT_EQ(none.flow.State(), RunState::Stopped);
  EXPECT_EQ(none.flow.Screen().selectedServer, -1);
  EXPECT_EQ(U8(none.flow.LogInOrderAdded().back()), "10:20:30 no servers (0)");
  EXPECT_FALSE(none.flow.OnUpdatePressed());
}

// The log list sorts as text, so lines after midnight go before the
// evening's; the list's last line is the one selected.
TEST(UpdateRunFlowTest, LogLinesSortAcrossMidnight) {
  ManualClock clock(UtcSecondsOf(2026, 12, 13, 23, 59, 58));
  UpdateRunFlow flow(TestLookup, clock);
  flow.Start(u"1");
  flow.OnNotice(WM_UPD_LINKING, 0, 0, 0);
  clock.Advance(5);
  flow.OnNotice(WM_UPD_VERSION_FAILED, 0, 0, 0);
  clock.Advance(7 * 3600 + 5 * 60 + 6);
  EXPECT_EQ(U8(flow.LogLine(u"x")), "07:05:09 x");

  ASSERT_EQ(flow.LogLines().size(), 2u);
  EXPECT_EQ(U8(flow.LogLines()[0]), "00:00:03 no version");
  EXPECT_EQ(U8(flow.LogLines()[1]), "23:59:58 linking");
  EXPECT_EQ(flow.SelectedLogLine(), 1);
  EXPECT_EQ(U8(flow.LogInOrderAdded()[0]), "23:59:58 linking");
}

// Every state closes at once except Replacing, which closes when the
// replacement ends (without the final message box); closing happens once.
TEST(UpdateRunFlowTest, ClosingRules) {
  for (RunState state : {RunState::Checking, RunState::Stopped, RunState::Ready,
                         RunState::Downloading, RunState::Stalled, RunState::Done}) {
    SCOPED_TRACE(RunStateName(state));
    FlowFixture f;
    f.DriveTo(state);
    EXPECT_EQ(f.flow.OnCloseRequested(), RunAction::Close);
    EXPECT_EQ(f.flow.State(), RunState::Closed);
    EXPECT_EQ(f.flow.OnCloseRequested(), RunAction::None);
    const Text status = f.flow.Screen().status;
    EXPECT_EQ(f.flow.OnNotice(WM_UPD_DOWNLOADS_DONE, 1, 1, 0), RunAction::None);  // late notices
    EXPECT_EQ(f.flow.Screen().status, status);
  }

  for (std::uintptr_t inPlace : {1u, 0u}) {
    FlowFixture f;
    f.DriveTo(RunState::Replacing);
    EXPECT_EQ(f.flow.OnCloseRequested(), RunAction::None);
    EXPECT_EQ(f.flow.State(), RunState::Replacing);
    EXPECT_EQ(f.flow.OnNotice(WM_UPD_REPLACED, inPlace, 0, 0), RunAction::Close);
    EXPECT_EQ(f.flow.State(), RunState::Closed);
  }

  FlowFixture done;
  done.DriveTo(RunState::Replacing);
  EXPECT_EQ(done.flow.OnNotice(WM_UPD_REPLACED, 1, 0, 0), RunAction::ShowFinalMessage);
  EXPECT_EQ(U8(done.flow.FinalMessageTexts().text), "Updated");
  EXPECT_EQ(U8(done.flow.FinalMessageTexts().caption), "Info");
  EXPECT_EQ(done.flow.OnFinalMessageAnswered(true), RunAction::Close);
  // A WM_CLOSE handled while the box was up closed the window already.
  FlowFixture early;
  early.DriveTo(RunState::Done);
  early.flow.OnCloseRequested();
  EXPECT_EQ(early.flow.OnFinalMessageAnswered(true), RunAction::None);
}

TEST(UpdateRunFlowTest, CommandLineAndRestart) {
  const char16_t own[] = u"C:\\Program Files\\Kavrel\\Renewick.exe";
  struct Case {
    const char16_t* full;
    const char16_t* commandLine;
  } cases[] = {
      // The client's start: the whole command line is the client's name.
      {u"kavrel.exe", u"kavrel.exe"},
      {u"  kavrel.exe -x ", u"kavrel.exe -x"},
      {u"\"C:\\K\\kavrel.exe\"", u"\"C:\\K\\kavrel.exe\""},
      // A shell or console start: the updater's own name comes first.
      {u"\"C:\\Program Files\\Kavrel\\Renewick.exe\" kavrel.exe", u"kavrel.exe"},
      {u"renewick.exe kavrel.exe", u"kavrel.exe"},
      {u"C:\\K\\RENEWICK\t  kavrel.exe -x  ", u"kavrel.exe -x"},
      // Started without arguments: nothing to open, not the updater again.
      {u"\"C:\\K\\Renewick.exe\"", u""},
      {u"Renewick.exe", u""},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(UpdaterCommandLine(c.full, own)), U8(c.commandLine)) << U8(c.full);

  std::optional<ShellOpenRequest> request = RestartRequest(u"kavrel.exe", u"C:\\K");
  ASSERT_TRUE(request);
  EXPECT_EQ(U8(request->verb), "open");
  EXPECT_EQ(U8(request->target), "kavrel.exe");
  EXPECT_EQ(U8(request->parameters), "");
  EXPECT_EQ(U8(request->workingFolder), "C:\\K");
  EXPECT_EQ(request->show, ShowState::Normal);
  EXPECT_FALSE(RestartRequest(u"", u"C:\\K"));
}

// A second start raises the running updater's window and ends; with the
// marker held but no such window it runs a window of its own.
TEST(UpdateRunFlowTest, SecondStartRaisesTheRunningWindow) {
  FakeInstanceSeam instances;
  instances.claim = InstanceClaim::AlreadyRunning;
  instances.windowsByCaption[u"Updater"] = 77;
  EXPECT_TRUE(RaiseRunningUpdater(instances, u"Updater"));
  EXPECT_EQ(instances.broughtForward, std::vector<NativeWindow>{77});
  EXPECT_EQ(U8(instances.claimed.at(0)), "kavrel_renewick");

  EXPECT_FALSE(RaiseRunningUpdater(instances, u"Other caption"));
  instances.claim = InstanceClaim::First;
  EXPECT_FALSE(RaiseRunningUpdater(instances, u"Updater"));  // the first start
  instances.claim = InstanceClaim::Failed;
  EXPECT_FALSE(RaiseRunningUpdater(instances, u"Updater"));
  EXPECT_EQ(instances.broughtForward.size(), 1u);
}

}  // namespace
}  // namespace kavrel
