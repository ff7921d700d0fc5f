#include "client/app/player_host.h"

#include <windows.h>
#include <ole2.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/app/testing/fake_service.h"
#include "client/app/testing/recording_player.h"
#include "common/platform/files.h"
#include "common/platform/program_folder.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "player/player_clsid.h"

namespace kavrel {
namespace {

using Calls = std::vector<std::string>;

// A visible parent window with COM initialised, the recording player
// registered, and a service whose viewer can sign in. The ready wait's
// sleeps are counted, never slept.
class PlayerHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    player = std::make_unique<RecordingPlayerClass>(log);
    ASSERT_TRUE(player->Registered());
    parent = ::CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    service.Start("<groups/>");
    host = MakeHost(kRecordingPlayerClsid);
    logoPage = TextToUtf8(ProgramFolder()) + "logo.html";
  }
  void TearDown() override {
    host.reset();
    if (::IsWindow(parent)) ::DestroyWindow(parent);
    player.reset();
    ::OleUninitialize();
  }

  std::unique_ptr<PlayerHost> MakeHost(const CLSID& clsid, Text manifest = PlayerManifestPath()) {
    auto made = std::make_unique<PlayerHost>(service.session(), service.catalog(), clsid,
                                             std::move(manifest));
    made->SetSleeper([this](unsigned ms) {
      ++sleeps;
      slept += ms;
    });
    return made;
  }

  // Where the control's window is, in the parent's client coordinates.
  RECT RectInParent(PlayerHost& made) const {
    RECT rect;
    ::GetWindowRect(made.Control().GetHWND(), &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  Calls Configuration(bool withAccount) const {
    Calls calls{"115 '" + logoPage + "'", "61 'en_US'"};
    if (withAccount) {
      calls.insert(calls.end(),
                   {"81 'http://pa/pcForceAuth.action'", "41 'viewer'", "51 'secret'"});
    }
    calls.push_back("112");
    return calls;
  }

  RecordingPlayerLog log;
  std::unique_ptr<RecordingPlayerClass> player;
  FakeService service;
  HWND parent = nullptr;
  std::unique_ptr<PlayerHost> host;
  std::string logoPage;
  int sleeps = 0;
  unsigned slept = 0;
};

// Creation configures the control in the given order, with the account only
// when asked and a viewer is signed in, then starts it and shows the child
// window "TiverbPlayer".
TEST_F(PlayerHostTest, CreationConfiguresInOrder) {
  struct Case {
    const char* what;
    bool signIn;
    bool withAccount;
    bool accountCalls;
  };
  for (const Case& c : {Case{"no account asked", true, false, false},
                        Case{"account asked, nobody signed in", false, true, false},
                        Case{"account asked and signed in", true, true, true}}) {
    SCOPED_TRACE(c.what);
    if (c.signIn) {
      ASSERT_TRUE(service.SignIn());
    }
    auto made = MakeHost(kRecordingPlayerClsid);
    log.calls.clear();
    EXPECT_EQ(made->CreateControl(parent, RECT{2, 25, 583, 500}, c.withAccount), 1);
    Calls expected = Configuration(c.accountCalls);
    expected.push_back("105 1");
    EXPECT_EQ(log.calls, expected);
    HWND window = made->Control().GetHWND();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(::GetParent(window), parent);
    wchar_t name[32] = {};
    ::GetWindowTextW(window, name, 32);
    EXPECT_STREQ(name, L"TiverbPlayer");
    EXPECT_TRUE(::IsWindowVisible(window));
    Text error;
    if (c.signIn) service.session().Logout(error);
    service.session().ForgetSignIn();
  }
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(sleeps, 0);
}

// The ready wait: no sleep when the first answer is 1, n sleeps of 10 ms
// when it comes after n polls, and 500 sleeps (5000 ms) and result 0 when it
// never comes or comes only on the poll that reaches 5000 ms; the control is
// shown in every case.
TEST_F(PlayerHostTest, ReadyWaitPollsEveryTenMillisecondsUpToFiveSeconds) {
  struct Case {
    int readyAfterPolls;
    int result;
    int sleeps;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{37, 1, 37}, Case{499, 1, 499},
                        Case{500, 0, 500}, Case{-1, 0, 500}}) {
    SCOPED_TRACE(c.readyAfterPolls);
    log.readyAfterPolls = c.readyAfterPolls;
    log.calls.clear();
    sleeps = 0;
    slept = 0;
    EXPECT_EQ(host->CreateControl(parent, RECT{0, 0, 100, 100}, false), c.result);
    EXPECT_EQ(sleeps, c.sleeps);
    EXPECT_EQ(slept, 10u * c.sleeps);
    EXPECT_EQ(log.ReadyQueries(), c.sleeps + 1);
    EXPECT_TRUE(::IsWindowVisible(host->Control().GetHWND()));
  }
}

// At the main window's creation the ready flag takes the result only when
// a viewer is signed in; the control is then hidden in its place.
TEST_F(PlayerHostTest, MainWindowStartTakesReadinessOnlyWithAnAccount) {
  host->StartIn(parent);
  EXPECT_EQ(host->Ready(), 0);
  EXPECT_EQ(host->Parent(), parent);
  EXPECT_FALSE(::IsWindowVisible(host->Control().GetHWND()));
  EXPECT_EQ(log.WithoutQueries(), Configuration(false));

  ASSERT_TRUE(service.SignIn());
  log.calls.clear();
  auto signedIn = MakeHost(kRecordingPlayerClsid);
  signedIn->StartIn(parent);
  EXPECT_EQ(signedIn->Ready(), 1);
  EXPECT_EQ(log.WithoutQueries(), Configuration(true));
  const RECT rect = RectInParent(*signedIn);
  EXPECT_EQ(rect.left, 2);
  EXPECT_EQ(rect.top, 25);
  EXPECT_EQ(rect.right - rect.left, 581);
  EXPECT_EQ(rect.bottom - rect.top, 475);
}

// Started signed out, the first play after a sign-in re-creates the control
// with the account where the layout had put it, then plays; a ready host
// plays without re-creation. Both stop the previous stream first.
TEST_F(PlayerHostTest, PlayRecreatesWithTheAccountWhenNotReady) {
  host->StartIn(parent);
  host->Control().Move(RECT{10, 40, 410, 340});
  ASSERT_TRUE(service.SignIn());
  service.session().SetTvCode(u"K1");
  log.calls.clear();

  host->Play(u"rtmp://127.0.0.1/live/news", u"News");
  Calls expected{"101", "11 ''", "21 ''", "destroyed"};
  for (const std::string& c : Configuration(true)) expected.push_back(c);
  expected.insert(expected.end(), {"11 'rtmp://127.0.0.1/live/news'", "21 'News'", "100"});
  EXPECT_EQ(log.WithoutQueries(), expected);
  EXPECT_EQ(host->Ready(), 1);
  const RECT rect = RectInParent(*host);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 40);
  EXPECT_EQ(rect.right, 410);
  EXPECT_EQ(rect.bottom, 340);

  log.calls.clear();
  host->Play(u"rtmp://127.0.0.1/live/sport", u"Sport");
  EXPECT_EQ(log.calls, (Calls{"101", "11 ''", "21 ''", "11 'rtmp://127.0.0.1/live/sport'",
                              "21 'Sport'", "100"}));
  EXPECT_EQ(log.alive, 1);
}

// Stopping forgets the session's current channel (the pulse then names
// none) and clears the stream and the name.
TEST_F(PlayerHostTest, StopClearsTheSessionChannel) {
  host->StartIn(parent);
  ASSERT_TRUE(service.SignIn());
  service.session().SetTvCode(u"K1");
  service.session().SetClassifyCode(u"C1");
  log.calls.clear();
  host->Stop();
  EXPECT_EQ(log.calls, (Calls{"101", "11 ''", "21 ''"}));
  service.http.ClearRecords();
  service.Answer(u"pcPluse.action", "<r><status>0</status><time>0</time></r>");
  Text error;
  service.session().Pulse(error);
  ASSERT_EQ(service.http.RequestedUrls().size(), 1u);
  EXPECT_EQ(service.http.RequestedUrls()[0],
            u"http://tv.test/pcPluse.action?terminal=2&uuid=U1&tvcode=&classifycode=");
}

// The state query passes the selector and its answer.
TEST_F(PlayerHostTest, StateQueryAnswersTheControl) {
  host->StartIn(parent);
  log.busyAnswer = 7;
  EXPECT_EQ(host->QueryState(kPlayerStateBusy), 7);
  EXPECT_EQ(host->QueryState(kPlayerStateReady), 1);
  EXPECT_EQ(host->QueryState(3), 0);
}

// Freeing while a channel plays stops the player before the control goes;
// destroying the host after Free calls nothing more.
TEST_F(PlayerHostTest, FreeingStopsBeforeDestroying) {
  ASSERT_TRUE(service.SignIn());
  host->StartIn(parent);
  host->Play(u"rtmp://x", u"X");
  log.calls.clear();
  host->Free();
  EXPECT_EQ(log.calls, (Calls{"101", "destroyed"}));
  EXPECT_EQ(host->Control().GetHWND(), nullptr);
  host.reset();
  EXPECT_EQ(log.calls, (Calls{"101", "destroyed"}));

  // The host's destructor frees too.
  auto other = MakeHost(kRecordingPlayerClsid);
  other->StartIn(parent);
  log.calls.clear();
  other.reset();
  EXPECT_EQ(log.calls, (Calls{"101", "destroyed"}));
  EXPECT_EQ(log.alive, 0);
}

// The main window closing while a channel plays takes the control's window
// with it: the player is stopped before the control goes.
TEST_F(PlayerHostTest, ParentClosingStopsThePlayerFirst) {
  ASSERT_TRUE(service.SignIn());
  host->StartIn(parent);
  host->Play(u"rtmp://x", u"X");
  log.calls.clear();
  ::DestroyWindow(parent);
  EXPECT_EQ(log.calls, (Calls{"101", "destroyed"}));
  host->Free();
  EXPECT_EQ(log.calls, (Calls{"101", "destroyed"}));
}

// A player class that is not installed: creation waits its full 5000 ms and
// answers 0, the client goes on without video, and every play tries the
// creation again (with its wait) without failing.
TEST_F(PlayerHostTest, MissingPlayerClassLeavesTheClientWithoutVideo) {
  CLSID missing;
  ASSERT_TRUE(ParseClsid(u"{0BADC0DE-0000-4000-8000-00000000F00D}", missing));
  auto without = MakeHost(missing);
  ASSERT_TRUE(service.SignIn());
  without->StartIn(parent);
  EXPECT_EQ(without->Ready(), 0);
  EXPECT_EQ(sleeps, 500);
  EXPECT_EQ(without->Control().GetHWND(), nullptr);
  for (int play = 1; play <= 2; ++play) {
    sleeps = 0;
    without->Play(u"rtmp://x", u"X");
    EXPECT_EQ(sleeps, 500) << play;
    EXPECT_EQ(without->Ready(), 0);
  }
  EXPECT_EQ(without->QueryState(kPlayerStateBusy), 0);
  without->Stop();
  without->Free();
  EXPECT_EQ(log.created, 0);
}

// Our own player control needs no registration: the host creates it
// through the activation context of its manifest, the DLL beside it. Without
// the manifest, or with the manifest away from the DLL, the class is looked
// up in the registry, which does not have it. The context is active only
// for the creation.
TEST_F(PlayerHostTest, CreatesOurPlayerThroughItsManifestWithoutRegistration) {
  ScopedTempFolder elsewhere("kavrel_player_host");
  std::string manifest;
  ASSERT_TRUE(ReadFileBytes(Utf8ToText(KAVREL_PLAYER_MANIFEST), manifest));
  ASSERT_TRUE(WriteFileBytes(elsewhere.File("kavrel_player.manifest"), manifest));
  struct Case {
    const char* what;
    Text manifest;
    int ready;
  };
  for (const Case& c :
       {Case{"manifest beside the DLL", Utf8ToText(KAVREL_PLAYER_MANIFEST), 1},
        Case{"no manifest", elsewhere.File("absent.manifest"), 0},
        Case{"manifest without the DLL", elsewhere.File("kavrel_player.manifest"), 0}}) {
    SCOPED_TRACE(c.what);
    auto made = MakeHost(player::kPlayerClsid, c.manifest);
    EXPECT_EQ(made->CreateControl(parent, RECT{0, 0, 320, 240}, false), c.ready);
    EXPECT_EQ(made->Control().IsCreated(), c.ready == 1);
    EXPECT_EQ(made->QueryState(kPlayerStateReady), c.ready);

    COleControlHost direct;
    EXPECT_FALSE(direct.Create(parent, RECT{0, 0, 10, 10}, player::kPlayerClsid));
    EXPECT_EQ(direct.LastResult(), REGDB_E_CLASSNOTREG)
        << "the player's class is registered in this prefix";
    made->Free();
  }
}

// Another player's class (here the recording stand-in, registered for the
// process) is created as registered whatever the manifest says: none, a
// broken file, the player's manifest listing only our class, or one that
// lists this very class with a DLL that is not there.
TEST_F(PlayerHostTest, OtherClassesAreCreatedAsRegisteredWhateverTheManifest) {
  ScopedTempFolder folder("kavrel_player_host");
  ASSERT_TRUE(WriteFileBytes(folder.File("broken.manifest"), "not a manifest"));
  ASSERT_TRUE(WriteFileBytes(
      folder.File("listing.manifest"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
      "  <assemblyIdentity type=\"win32\" name=\"Kavrel.Test.Recording\" version=\"1.0.0.0\"/>\n"
      "  <file name=\"recording_player.dll\">\n"
      "    <comClass clsid=\"{1A5B4511-E91E-4D3E-B922-CEFE31A0DCE0}\" "
      "threadingModel=\"Apartment\"/>\n"
      "  </file>\n"
      "</assembly>\n"));
  struct Case {
    const char* what;
    Text manifest;
  };
  for (const Case& c :
       {Case{"no manifest", folder.File("absent.manifest")},
        Case{"broken manifest", folder.File("broken.manifest")},
        Case{"the player's manifest", Utf8ToText(KAVREL_PLAYER_MANIFEST)},
        Case{"manifest listing the class, DLL missing", folder.File("listing.manifest")}}) {
    SCOPED_TRACE(c.what);
    const int before = log.created;
    auto made = MakeHost(kRecordingPlayerClsid, c.manifest);
    EXPECT_EQ(made->CreateControl(parent, RECT{0, 0, 100, 100}, false), 1);
    EXPECT_TRUE(made->Control().IsCreated());
    EXPECT_EQ(log.created, before + 1);
  }
}

// The build's class identifier parses (a broken setting would leave the
// client without video) and is our own player control's unless the build
// chose another.
TEST(PlayerClassId, BuildSettingParses) {
  CLSID parsed;
  ASSERT_TRUE(ParseClsid(FromWide(PlayerClassIdText()), parsed))
      << TextToUtf8(FromWide(PlayerClassIdText()));
  EXPECT_TRUE(::IsEqualGUID(parsed, PlayerClassId()));
  EXPECT_FALSE(::IsEqualGUID(parsed, CLSID_NULL));
#ifdef KAVREL_PLAYER_CLSID
  EXPECT_EQ(FromWide(PlayerClassIdText()), AsciiToText(KAVREL_PLAYER_CLSID));
#else
  EXPECT_TRUE(::IsEqualGUID(PlayerClassId(), player::kPlayerClsid));
#endif
}

}  // namespace
}  // namespace kavrel
