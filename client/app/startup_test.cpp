// The single-instance rule of the start: the first client goes on; a later
// start raises the running client's window without a word, or tells the
// viewer when that window is not there yet; a marker that cannot be made is
// reported. Before all of that, an update that a crash interrupted is
// settled.
#include "client/app/startup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/testing/fake_service.h"
#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/platform/program_folder.h"
#include "common/platform/testing/fake_effects.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "updater/durable_files.h"
#include "updater/file_replacement.h"
#include "updater/path_folders.h"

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
      {"running client not found", InstanceClaim::AlreadyRunning, kNoWindow, false,
       u"APP_SINGLE_INSTANCE"},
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

// An installation at version 1.0 in a folder of its own, with the downloads
// of version 2.0 in its update folder, made the program's folder.
class InterruptedUpdateTest : public ::testing::Test {
 protected:
  struct File {
    Text relative;
    std::string oldBytes;
    std::string newBytes;
  };

  // A fresh installation in a scratch folder of its own; the one before goes.
  void NewInstallation() {
    scratch_ = std::make_unique<ScopedTempFolder>("kavrel_start_update");
    root_ = scratch_->Path();
    files_ = {{u"kavrel.exe", "old client", "new client"},
              {WithNativeSeparators(u"skin/Default/MainUI.xml"), "<old/>", "<new/>"},
              {WithNativeSeparators(u"languages/language.xml"), "old texts", "new texts"}};
    plan_.clear();
    for (size_t i = 0; i < files_.size(); ++i) {
      CreatePathFolders(root_ + files_[i].relative);
      ASSERT_TRUE(WriteFileBytes(root_ + files_[i].relative, files_[i].oldBytes));
      const Text download = WithNativeSeparators(root_ + u"update/d" + Text(1, u'0' + i));
      CreatePathFolders(download);
      ASSERT_TRUE(WriteFileBytes(download, files_[i].newBytes));
      plan_.push_back({download, root_ + files_[i].relative});
    }
    ASSERT_TRUE(SetProfileText(root_ + u"update.ini", u"version", u"softwareversion", u"1.0"));
    SetProgramFolder(root_);
  }
  void TearDown() override { SetProgramFolder(Text()); }

  // Runs the replacement and stops it dead at `step`, as a crash would: no
  // roll-back, the journal and every file left as they were at that moment.
  // False when the replacement finished before reaching `step`.
  bool CrashReplacementAt(int step) {
    struct Crash {};
    ReplacementSetup setup;
    setup.programFolder = root_.substr(0, root_.size() - 1);
    setup.version = u"2.0";
    int reached = 0;
    setup.onStep = [&] {
      if (++reached == step) throw Crash{};
    };
    try {
      ReplaceInstalledFiles(plan_, setup);
    } catch (const Crash&) {
      return true;
    }
    return false;
  }

  // A later start: it hands over to a running client at once.
  int StartAsLaterClient(FakeEffects& fakes) {
    fakes.instances.claim = InstanceClaim::AlreadyRunning;
    fakes.instances.windowsByProperty[kInstanceMarker] = 0x1234;
    return RunClient(::GetModuleHandleW(nullptr), fakes.AsEffects());
  }

  std::string Read(const Text& relative) const {
    std::string bytes;
    return ReadFileBytes(root_ + relative, bytes) ? bytes : "<missing>";
  }
  Text Version() const {
    return GetProfileText(root_ + u"update.ini", u"version", u"softwareversion", u"");
  }
  Text JournalPath() const { return ReplacementJournalPath(root_.substr(0, root_.size() - 1)); }

  FakeService service_;  // the language file the start reads its captions from
  std::unique_ptr<ScopedTempFolder> scratch_;
  Text root_;  // the installation's folder, with its final separator
  std::vector<File> files_;
  std::vector<Replacement> plan_;
};

// Whatever step of the update a crash cut, the next start of the client (a
// later start handing over included) leaves every installed file wholly old
// or wholly new, matching the recorded version, and no journal behind.
TEST_F(InterruptedUpdateTest, TheStartSettlesAnUpdateCutAtAnyStep) {
  int crashes = 0;
  bool sawOld = false, sawNew = false;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("crash at step " + std::to_string(step));
    NewInstallation();
    if (!CrashReplacementAt(step)) break;
    // The first step comes before the journal exists.
    crashes += FileExists(JournalPath());

    FakeEffects fakes;
    EXPECT_EQ(StartAsLaterClient(fakes), 0);
    EXPECT_EQ(fakes.instances.claimed, std::vector<Text>{kInstanceMarker});

    EXPECT_FALSE(FileExists(JournalPath()));
    const bool isNew = Version() == u"2.0";
    if (!isNew) {
      EXPECT_EQ(Version(), u"1.0");
    }
    (isNew ? sawNew : sawOld) = true;
    for (const File& f : files_) {
      EXPECT_EQ(Read(f.relative), isNew ? f.newBytes : f.oldBytes) << TextToUtf8(f.relative);
      EXPECT_FALSE(FileExists(root_ + f.relative + u"_new")) << TextToUtf8(f.relative);
    }
    if (HasFailure()) return;
  }
  EXPECT_GE(crashes, 10);
  // Crashes before the commit are rolled back, crashes after it finished.
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

// While the updater is replacing (its journal claimed by its process), a
// start of the client touches nothing and ends before the instance check:
// the updater starts the client itself when it is done.
TEST_F(InterruptedUpdateTest, AStartDuringAReplacementEndsAndTouchesNothing) {
  NewInstallation();
  JournalFile updaterJournal;
  CreatePathFolders(JournalPath());
  ASSERT_TRUE(updaterJournal.Create(JournalPath()));
  ASSERT_TRUE(updaterJournal.Append("kavrel replacement journal 1\n"));

  FakeEffects fakes;
  EXPECT_EQ(StartAsLaterClient(fakes), 0);
  EXPECT_TRUE(fakes.instances.claimed.empty());
  EXPECT_TRUE(fakes.instances.broughtForward.empty());
  EXPECT_TRUE(FileExists(JournalPath()));
  for (const File& f : files_) {
    EXPECT_EQ(Read(f.relative), f.oldBytes) << TextToUtf8(f.relative);
  }
  EXPECT_TRUE(updaterJournal.Remove());

  // Once the updater is done, a start goes on to the instance check.
  FakeEffects later;
  EXPECT_EQ(StartAsLaterClient(later), 0);
  EXPECT_EQ(later.instances.claimed, std::vector<Text>{kInstanceMarker});
}

}  // namespace
}  // namespace kavrel
