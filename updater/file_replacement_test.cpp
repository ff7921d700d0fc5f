#include "updater/file_replacement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/platform/program_folder.h"
#include "common/platform/scope_exit.h"
#include "common/platform/testing/child_process.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "updater/durable_files.h"
#include "updater/path_folders.h"

namespace kavrel {
namespace {

// An installation at version 1.0 with downloads for version 2.0:
//   kavrel.exe    old -> new
//   renewick.exe  old -> new, with a stale renewick.exe_bak in the way
//   skin/new.xml  none -> new (its folder does not exist yet)
class ReplacementTest : public ::testing::Test {
 protected:
  struct Installed {
    Text relative;
    std::string oldBytes;  // empty: no old file
    std::string newBytes;
  };

  void SetUp() override { NewInstallation(); }

  // A fresh installation in a scratch folder of its own; the one before goes.
  void NewInstallation() {
    scratch_ = std::make_unique<ScopedTempFolder>("kavrel_replace");
    root_ = scratch_->Path().substr(0, scratch_->Path().size() - 1);
    CreatePathFolders(root_ + u"/update/");
    // Large enough that a copy takes many blocks.
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 / 5);
    files_ = {{u"kavrel.exe", "old kavrel", "new kavrel " + big},
              {u"renewick.exe", "old renewick", "new renewick"},
              {WithNativeSeparators(u"skin/new.xml"), "", "<new/>"}};
    for (const Installed& f : files_) {
      if (!f.oldBytes.empty()) {
        ASSERT_TRUE(WriteFileBytes(Path(f.relative), f.oldBytes));
      }
    }
    ASSERT_TRUE(WriteFileBytes(Path(u"renewick.exe_bak"), "stale"));
    ASSERT_TRUE(SetProfileText(Path(u"update.ini"), u"version", u"softwareversion", u"1.0"));
    WriteDownloads();
  }

  Text Path(const Text& relative) const { return root_ + Text(1, PathSeparator()) + relative; }
  Text Download(size_t i) const {
    return Path(Text(u"update") + PathSeparator() + u"d" + Text(1, u'0' + i));
  }

  void WriteDownloads() {
    for (size_t i = 0; i < files_.size(); ++i) {
      if (!FileExists(Download(i))) {
        ASSERT_TRUE(WriteFileBytes(Download(i), files_[i].newBytes));
      }
    }
  }
  std::vector<Replacement> Plan() const {
    std::vector<Replacement> plan;
    for (size_t i = 0; i < files_.size(); ++i)
      plan.push_back({Download(i), Path(files_[i].relative)});
    return plan;
  }
  std::string Read(const Text& relative) const {
    std::string bytes;
    if (!ReadFileBytes(Path(relative), bytes)) return "<missing>";
    return bytes;
  }
  Text InstalledVersion() const {
    return GetProfileText(Path(u"update.ini"), u"version", u"softwareversion", u"");
  }

  // Every file old and version 1.0, or every file new and version 2.0; and
  // nothing of the replacement left behind.
  void ExpectWhollyOldOrNew(bool expectNew) {
    for (const Installed& f : files_) {
      SCOPED_TRACE(TextToUtf8(f.relative));
      const std::string now = Read(f.relative);
      if (expectNew)
        EXPECT_TRUE(now == f.newBytes);
      else
        EXPECT_EQ(now, f.oldBytes.empty() ? "<missing>" : f.oldBytes);
      EXPECT_FALSE(FileExists(Path(f.relative) + u"_new"));
    }
    EXPECT_EQ(InstalledVersion(), expectNew ? u"2.0" : u"1.0");
    EXPECT_FALSE(FileExists(ReplacementJournalPath(root_)));
    // The first-attempt backup is deleted; the one made where a stale backup
    // was in the way stays, as it always has.
    EXPECT_FALSE(FileExists(Path(u"kavrel.exe_bak")));
  }

  ReplacementSetup Setup() const {
    ReplacementSetup setup;
    setup.programFolder = root_;
    setup.version = u"2.0";
    return setup;
  }

  std::unique_ptr<ScopedTempFolder> scratch_;
  Text root_;  // the installation's folder, without a final separator
  std::vector<Installed> files_;
};

TEST_F(ReplacementTest, ReplacesEveryFileAndRecordsTheVersion) {
  ASSERT_TRUE(ReplaceInstalledFiles(Plan(), Setup()));
  ExpectWhollyOldOrNew(true);
  EXPECT_EQ(Read(u"renewick.exe_bak"), "old renewick");
  EXPECT_EQ(GetProfileText(Path(u"update.ini"), u"deletefilepath", u"file0", u"none"), u"none");
}

// A failure at any file, before or after others were moved in, gives every
// destination its old file back and records nothing.
TEST_F(ReplacementTest, AFailureAnywhereRestoresEveryFile) {
  struct Case {
    const char* name;
    size_t failing;  // which entry cannot be put in place
    bool byFolder;   // its destination is taken by a folder (else its download is missing)
  } cases[] = {{"first download missing", 0, false},
               {"last download missing", 2, false},
               {"last destination taken after two moved in", 2, true},
               {"middle destination taken", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstallation();
    std::vector<Replacement> plan = Plan();
    if (c.byFolder) {
      plan[c.failing].destination = Path(u"taken");
      CreatePathFolders(Path(u"taken") + PathSeparator() + u"x");
      ASSERT_TRUE(WriteFileBytes(Path(u"taken") + PathSeparator() + u"x", "x"));
    } else {
      ASSERT_TRUE(DeleteFileAt(plan[c.failing].download));
    }
    EXPECT_FALSE(ReplaceInstalledFiles(plan, Setup()));
    if (c.byFolder) files_.erase(files_.begin() + static_cast<long>(c.failing));
    ExpectWhollyOldOrNew(false);
    // The downloads that were staged are back in the update folder.
    for (size_t i = 0; i < plan.size(); ++i) {
      if (i != c.failing) {
        EXPECT_TRUE(FileExists(plan[i].download)) << i;
      }
    }
  }
}

// The crash test: the replacement runs in a child process that is killed at
// one step after another (before and after every rename, copy and delete).
// After each kill, the recovery must leave the whole old or the whole new
// installation, and a following run must complete.
TEST_F(ReplacementTest, KilledAtEveryStepTheRecoveryLeavesOldOrNew) {
  ChildStart start;
  start.program = ProgramFolder() + u"kavrel_replacement_crash_child" +
                  (PathSeparator() == u'\\' ? u".exe" : u"");
  ASSERT_TRUE(FileExists(start.program)) << TextToUtf8(start.program);
  for (const char16_t* mode : {u"rename", u"copy"}) {
    int points = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE(TextToUtf8(mode) + " step " + std::to_string(step));
      NewInstallation();
      start.arguments = {root_, Utf8ToText(std::to_string(step)), mode};
      for (const Replacement& r : Plan()) {
        start.arguments.push_back(r.download);
        start.arguments.push_back(r.destination);
      }
      const int status = RunChildToEnd(start, std::chrono::minutes(2));
      if (status == 0) break;  // ran to its end without reaching the step
      ASSERT_EQ(status, kKilledExitCode);
      ++points;
      // Never two installed files missing at once: the client and the
      // updater cannot both be gone, so one is there to run the recovery.
      int missing = 0;
      for (const Installed& f : files_)
        missing += !f.oldBytes.empty() && !FileExists(Path(f.relative));
      EXPECT_LE(missing, 1);

      const RecoveryResult result = RecoverReplacement(root_);
      ASSERT_NE(result, RecoveryResult::kFailed);
      ASSERT_NE(result, RecoveryResult::kBusy);
      const bool isNew = result == RecoveryResult::kFinished || InstalledVersion() == u"2.0";
      ExpectWhollyOldOrNew(isNew);
      if (HasFailure()) return;

      // The next run completes from whatever the recovery left.
      for (size_t i = 0; i < files_.size(); ++i) DeleteFileAt(Download(i));
      WriteDownloads();
      EXPECT_TRUE(ReplaceInstalledFiles(Plan(), Setup()));
      ExpectWhollyOldOrNew(true);
      if (HasFailure()) return;
    }
    EXPECT_GE(points, 14) << TextToUtf8(mode);
    std::printf("%s: %d crash points\n", TextToUtf8(mode).c_str(), points);
  }
}

// A journal that a crash cut short while it was written: nothing had been
// touched, so the recovery only removes it. A journal claimed by a running
// replacement is left alone.
TEST_F(ReplacementTest, RecoveryOfCutAndClaimedJournals) {
  const Text journal = ReplacementJournalPath(root_);
  ASSERT_TRUE(WriteFileBytes(journal, "kavrel replacement journal 1\nversion\t2.0\nfile\to-\t" +
                                          TextToUtf8(Path(u"kavrel.exe")) + "\t"));
  EXPECT_EQ(RecoverReplacement(root_), RecoveryResult::kRolledBack);
  EXPECT_FALSE(FileExists(journal));
  ExpectWhollyOldOrNew(false);
  EXPECT_EQ(RecoverReplacement(root_), RecoveryResult::kNothingToDo);

  JournalFile claimed;
  ASSERT_TRUE(claimed.Create(journal));
  EXPECT_EQ(RecoverReplacement(root_), RecoveryResult::kBusy);
  EXPECT_FALSE(ReplaceInstalledFiles(Plan(), Setup()));
  EXPECT_TRUE(claimed.Remove());
  EXPECT_TRUE(ReplaceInstalledFiles(Plan(), Setup()));
  ExpectWhollyOldOrNew(true);
}

// A download on another volume (tmpfs natively; under Wine a folder of
// another Linux file system is another volume too) cannot be renamed into
// place: it is copied beside its destination and flushed, then renamed.
TEST_F(ReplacementTest, DownloadsOnAnotherVolumeAreCopiedBesideTheirDestination) {
  const Text otherVolume = PathSeparator() == u'\\' ? Text(u"Z:\\dev\\shm") : Text(u"/dev/shm");
  if (!FolderExists(otherVolume)) GTEST_SKIP() << "no second volume";
  const Text folder =
      otherVolume + PathSeparator() + u"kavrel_replace_" +
      Utf8ToText(std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  ASSERT_TRUE(CreateFolder(folder));
  // The scratch folders of the test's own are on the first volume.
  const ScopeExit removeFolder([&folder] { DeleteFolderTree(folder); });
  std::vector<Replacement> plan = Plan();
  for (size_t i = 0; i < plan.size(); ++i) {
    const Text moved = folder + PathSeparator() + Utf8ToText(std::to_string(i));
    ASSERT_TRUE(MoveFileTo(plan[i].download, moved));
    plan[i].download = moved;
  }
  const Text probe = Path(u"probe");
  if (RenameOnVolume(plan[0].download, probe)) {
    RenameOnVolume(probe, plan[0].download);
    GTEST_SKIP() << "the two folders share a volume";
  }
  ASSERT_TRUE(ReplaceInstalledFiles(plan, Setup()));
  ExpectWhollyOldOrNew(true);
  for (const Replacement& r : plan) EXPECT_FALSE(FileExists(r.download));
}

TEST(DurableFilesTest, ReadsOnlyTheHeadAndRenamesWithoutOverwriting) {
  ScopedTempFolder scratch("kavrel_durable");
  const Text folder = scratch.Path().substr(0, scratch.Path().size() - 1);
  const Text a = folder + PathSeparator() + u"a", b = folder + PathSeparator() + u"b";
  ASSERT_TRUE(WriteFileBytes(a, "0123456789"));
  std::string head;
  EXPECT_TRUE(ReadFileHead(a, 4, head));
  EXPECT_EQ(head, "0123");
  EXPECT_TRUE(ReadFileHead(a, 50, head));
  EXPECT_EQ(head, "0123456789");
  EXPECT_FALSE(ReadFileHead(b, 4, head));

  ASSERT_TRUE(WriteFileBytes(b, "b"));
  EXPECT_FALSE(RenameOnVolume(a, b));
  EXPECT_FALSE(CopyToDisk(a, b));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(b, bytes));
  EXPECT_EQ(bytes, "b");
  ASSERT_TRUE(DeleteFileAt(b));
  EXPECT_TRUE(CopyToDisk(a, b));
  ASSERT_TRUE(ReadFileBytes(b, bytes));
  EXPECT_EQ(bytes, "0123456789");
  ASSERT_TRUE(DeleteFileAt(b));
  EXPECT_TRUE(RenameOnVolume(a, b));
  EXPECT_FALSE(FileExists(a));
}

}  // namespace
}  // namespace kavrel
