#include <windows.h>
#include <gtest/gtest.h>

#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/platform/testing/child_process.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/platform/win32/unique_handle.h"
#include "updater/update_files.h"

namespace kavrel {
namespace {

Text Here() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  Text path = FromWide(buffer, n);
  return path.substr(0, path.find_last_of(u"\\/") + 1);
}

// A running program is replaced: its old executable can be moved to its
// backup but not deleted while it runs, so the backup is recorded under
// [deletefilepath] and deleted by the next start once the program has ended.
TEST(UpdateFilesLockTest, BackupOfARunningProgramIsDeletedAtTheNextStart) {
  ScopedTempFolder scratch("kavrel_lock");
  const Text root = scratch.Path().substr(0, scratch.Path().size() - 1);
  ASSERT_TRUE(CreateFolder(root + u"\\update"));
  const Text dest = root + u"\\Runner.exe";
  ASSERT_TRUE(CopyFileW(AsWide(Here() + u"kavrel_updater_sleeper.exe"), AsWide(dest), FALSE));
  ASSERT_TRUE(WriteFileBytes(root + u"\\update\\Runner.exe", "new program"));

  ChildProcess runner;
  ChildStart start;
  start.program = dest;
  ASSERT_TRUE(runner.Start(start)) << runner.Error();
  Sleep(500);

  CUpdateConfig config;
  config.Load(root);
  config.serverVersion = u"2.0";
  CUpdateFiles plan(config);
  plan.LoadEntries({{{u"FileName", u"Runner.exe"},
                     {u"ProductVersion", u"2.0"},
                     {u"URL", u"http://u/Runner.exe"}}});
  ASSERT_EQ(plan.Files().size(), 1u);
  plan.Files()[0]->downloadPath = root + u"\\update\\Runner.exe";

  EXPECT_TRUE(plan.ReplaceFiles());
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(dest, bytes));
  EXPECT_EQ(bytes, "new program");
  EXPECT_TRUE(FileExists(dest + u"_bak"));
  EXPECT_EQ(GetProfileText(config.SettingsPath(), u"deletefilepath", u"file0", u""),
            dest + u"_bak");

  runner.Kill();

  DeletePendingFiles(config.SettingsPath());
  EXPECT_FALSE(FileExists(dest + u"_bak"));
  EXPECT_EQ(GetProfileText(config.SettingsPath(), u"deletefilepath", u"file0", u"none"), u"none");
}

// A destination that a running program holds open without letting it be
// renamed: the replacement fails as a whole, so the files before it get
// their old content back and no version is recorded; once the file is
// released, the next run replaces everything.
TEST(UpdateFilesLockTest, AFileHeldOpenFailsTheWholeReplacement) {
  ScopedTempFolder scratch("kavrel_held");
  const Text root = scratch.Path().substr(0, scratch.Path().size() - 1);
  ASSERT_TRUE(CreateFolder(root + u"\\update"));
  const char16_t* names[] = {u"a.dll", u"held.dat", u"c.dll"};
  for (const char16_t* name : names) {
    ASSERT_TRUE(WriteFileBytes(root + u"\\" + name, "old"));
  }
  CUpdateConfig config;
  config.Load(root);
  config.installedVersion = u"1.0";
  config.serverVersion = u"2.0";
  SetProfileText(config.SettingsPath(), u"version", u"softwareversion", u"1.0");

  auto run = [&] {
    CUpdateFiles plan(config);
    std::vector<DescribedFile> described;
    for (const char16_t* name : names)
      described.push_back(
          {{u"FileName", name}, {u"ProductVersion", u"2.0"}, {u"URL", Text(u"http://u/") + name}});
    plan.LoadEntries(described);
    for (const auto& f : plan.Files()) {
      f->downloadPath = root + u"\\update\\" + f->fileName;
      if (!FileExists(f->downloadPath)) WriteFileBytes(f->downloadPath, "new");
    }
    return plan.ReplaceFiles();
  };
  auto contents = [&] {
    std::string all;
    for (const char16_t* name : names) {
      std::string bytes;
      ReadFileBytes(root + u"\\" + name, bytes);
      all += bytes + ",";
    }
    return all;
  };

  FileHandle held(CreateFileW(AsWide(root + u"\\held.dat"), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  EXPECT_FALSE(run());
  EXPECT_EQ(contents(), "old,old,old,");
  EXPECT_EQ(GetProfileText(config.SettingsPath(), u"version", u"softwareversion", u""), u"1.0");
  held.Reset();

  EXPECT_TRUE(run());
  EXPECT_EQ(contents(), "new,new,new,");
  EXPECT_EQ(GetProfileText(config.SettingsPath(), u"version", u"softwareversion", u""), u"2.0");
}

}  // namespace
}  // namespace kavrel
