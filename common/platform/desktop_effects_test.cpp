// The effect seams against the real system: processes and the shell start
// programs in the folder asked for, the instance marker tells the first
// claimant from later ones, and (Windows) windows are found and the tray
// record is what the system expects.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/platform/effects.h"
#include "common/platform/testing/scoped_temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "common/platform/win32/notify_icon_data.h"
#endif

namespace kavrel {
namespace {

namespace fs = std::filesystem;

// Polls every 50 ms on the steady clock, because the started program runs on its own and the test
// only sees its effect on disk.
bool AppearsWithin(const fs::path& p, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A program that makes a folder named by its last argument, relative to its
// working folder, with the command line (argv[0] included) it needs for that.
struct FolderMaker {
  Text program;
  Text commandLinePrefix;  // followed by the folder name
  Text parametersPrefix;   // for the shell: followed by the folder name
};

// On Windows mkdir is a command of cmd.exe, taken from the system folder; elsewhere /bin/mkdir is
// run directly.
FolderMaker MakeFolderProgram() {
#ifdef _WIN32
  wchar_t system[MAX_PATH] = {};
  ::GetSystemDirectoryW(system, MAX_PATH);
  // The command line repeats "cmd.exe" as argv[0], while the shell parameters start after the
  // program, since the shell names the program itself.
  return {FromWide(system) + u"\\cmd.exe", u"cmd.exe /c mkdir ", u"/c mkdir "};
#else
  // The shell's parameters need no prefix here, as mkdir takes the folder name as its first
  // parameter.
  return {u"/bin/mkdir", u"mkdir ", u""};
#endif
}

TEST(ProcessStarterTest, StartsTheProgramInTheWorkingFolderWithItsCommandLine) {
  ScopedTempFolder dir("kavrel_effects");
  FolderMaker maker = MakeFolderProgram();
  // "made" is relative, so it lands in the temp folder only if the working folder is passed on;
  // Start returning true shows only that the program started.
  ASSERT_TRUE(
      SystemProcessStarter().Start({maker.program, maker.commandLinePrefix + u"made", dir.Path()}));
  // Twenty seconds leaves room for a slow start before the folder must be there.
  EXPECT_TRUE(AppearsWithin(fs::path(dir.File("made")), std::chrono::seconds(20)));
}

TEST(ProcessStarterTest, AMissingProgramIsAFailure) {
  ScopedTempFolder dir("kavrel_effects");
  // A name inside a fresh temp folder that nothing has created, so the program cannot exist.
  EXPECT_FALSE(SystemProcessStarter().Start({dir.File("no-such-program.exe"), u"", u""}));
}

TEST(ShellTest, OpensAProgramWithItsParametersInTheWorkingFolder) {
  ScopedTempFolder dir("kavrel_effects");
  FolderMaker maker = MakeFolderProgram();
  ShellOpenRequest request;
  request.target = maker.program;
  request.parameters = maker.parametersPrefix + u"opened";
  request.workingFolder = dir.Path();
  // Hidden keeps a console window from appearing during the test.
  request.show = ShowState::Hidden;
  // Open returns a result code, which ShellOpenSucceeded turns into success or failure.
  EXPECT_TRUE(ShellOpenSucceeded(SystemShell().Open(request)));
  EXPECT_TRUE(AppearsWithin(fs::path(dir.File("opened")), std::chrono::seconds(20)));
}

// 32 is the boundary: it and everything below are errors, 33 is the first success.
TEST(ShellTest, ResultCodesOfThirtyTwoOrLessAreErrors) {
  EXPECT_FALSE(ShellOpenSucceeded(0));
  EXPECT_FALSE(ShellOpenSucceeded(2));
  EXPECT_FALSE(ShellOpenSucceeded(32));
  EXPECT_TRUE(ShellOpenSucceeded(33));
}

TEST(InstanceSeamTest, TheFirstClaimIsFirstAndLaterOnesFindItRunning) {
  // The name carries the steady clock's count, so earlier runs and other tests do not already hold
  // the marker.
  Text name =
      u"KavrelEffectsTest" +
      AsciiToText(std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  EXPECT_EQ(SystemInstanceSeam().Claim(name), InstanceClaim::First);
  // A second and third claim from the same process still find the marker taken.
  EXPECT_EQ(SystemInstanceSeam().Claim(name), InstanceClaim::AlreadyRunning);
  EXPECT_EQ(SystemInstanceSeam().Claim(name), InstanceClaim::AlreadyRunning);
}

#ifndef _WIN32
// Show is expected to return the answer that commits to nothing: Ok when it is the only button,
// otherwise Cancel where offered, else No.
TEST(MessageBoxesTest, WithoutAViewerTheAnswerChangesNothing) {
  struct Case {
    MessageButtons buttons;
    MessageAnswer answer;
  };
  for (Case c : {Case{MessageButtons::Ok, MessageAnswer::Ok},
                 Case{MessageButtons::OkCancel, MessageAnswer::Cancel},
                 Case{MessageButtons::YesNo, MessageAnswer::No},
                 Case{MessageButtons::YesNoCancel, MessageAnswer::Cancel}}) {
    MessageBoxRequest request{u"text", u"caption", MessageIcon::Error, c.buttons, kNoWindow};
    EXPECT_EQ(SystemMessageBoxes().Show(request), c.answer);
  }
}
#endif

#ifdef _WIN32
// A plain top-level window for the searches.
struct TopWindow {
  // The system "STATIC" class needs no registration; the window is visible and top-level, with no
  // owner.
  explicit TopWindow(const wchar_t* caption) {
    window = ::CreateWindowExW(0, L"STATIC", caption, WS_OVERLAPPED | WS_VISIBLE, 10, 10, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  }
  // Destroying in the destructor removes the window even when an ASSERT leaves the test early.
  ~TopWindow() { ::DestroyWindow(window); }
  // The seams take windows as NativeWindow, an integer form of the handle.
  NativeWindow Ref() const { return reinterpret_cast<NativeWindow>(window); }
  HWND window;
};

TEST(InstanceSeamTest, FindsTopLevelWindowsByPropertyAndByExactCaption) {
  TopWindow marked(L"some other program");
  TopWindow titled(L"Kavrel effects caption");
  ASSERT_TRUE(marked.window && titled.window);
  ::SetPropW(marked.window, L"KavrelEffectsMarker", reinterpret_cast<HANDLE>(1));
  InstanceSeam& seam = SystemInstanceSeam();
  EXPECT_EQ(seam.FindWindowWithProperty(u"KavrelEffectsMarker"), marked.Ref());
  EXPECT_EQ(seam.FindWindowWithProperty(u"KavrelEffectsNobody"), kNoWindow);
  EXPECT_EQ(seam.FindWindowWithCaption(u"Kavrel effects caption"), titled.Ref());
  // A caption that only begins the window's caption finds nothing: matching is exact.
  EXPECT_EQ(seam.FindWindowWithCaption(u"Kavrel effects"), kNoWindow);
  ::RemovePropW(marked.window, L"KavrelEffectsMarker");
}

TEST(InstanceSeamTest, BringingForwardRestoresAMinimisedWindow) {
  TopWindow window(L"Kavrel minimised");
  ::ShowWindow(window.window, SW_MINIMIZE);
  // Asserted first, so a later pass cannot come from a window that was never minimised.
  ASSERT_TRUE(::IsIconic(window.window));
  SystemInstanceSeam().BringForward(window.Ref());
  EXPECT_FALSE(::IsIconic(window.window));
}

// Each text is longer than its NOTIFYICONDATAW buffer (128, 64 and 256 characters), so the record
// must cut it to leave room for the terminator.
TEST(TrayIconTest, TheRecordCarriesEveryFieldAndCutsLongTexts) {
  TrayIconFields f;
  f.owner = 0x1234;
  f.id = 130;
  f.flags = kTrayMessage | kTrayIcon | kTrayTip | kTrayInfo;
  f.callbackMessage = 1124;
  f.icon = 0x5678;
  f.tip = Text(200, u'T');
  f.balloonTitle = Text(100, u'H');
  f.balloonText = Text(300, u'B');
  f.balloonTimeoutMs = 10000;
  f.balloonIcon = kBalloonInformation;
  NOTIFYICONDATAW data = ToNotifyIconData(f);
  EXPECT_EQ(data.cbSize, kNotifyIconDataSize);
  // The record's size depends on the pointer width, and both sizes are pinned here.
  EXPECT_EQ(data.cbSize, sizeof(void*) == 4 ? 952u : 968u);
  EXPECT_EQ(reinterpret_cast<NativeWindow>(data.hWnd), 0x1234u);
  EXPECT_EQ(data.uID, 130u);
  // The four kTray flags must arrive as the system's NIF_MESSAGE, NIF_ICON, NIF_TIP and NIF_INFO
  // bits, which together are 0x17.
  EXPECT_EQ(data.uFlags, 0x17u);
  EXPECT_EQ(data.uCallbackMessage, 1124u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data.hIcon), 0x5678u);
  EXPECT_EQ(FromWide(data.szTip), Text(127, u'T'));
  EXPECT_EQ(FromWide(data.szInfoTitle), Text(63, u'H'));
  EXPECT_EQ(FromWide(data.szInfo), Text(255, u'B'));
  EXPECT_EQ(data.uTimeout, 10000u);
  EXPECT_EQ(data.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
}

// Runs against the real notification area, so the owner must be a live window.
TEST(TrayIconTest, AnIconIsAddedChangedAndDeleted) {
  TopWindow owner(L"tray owner");
  TrayIconFields f;
  f.owner = owner.Ref();
  f.id = 130;
  f.flags = kTrayMessage | kTrayIcon | kTrayTip;
  f.callbackMessage = 1124;
  // The stock application icon needs no resource in the test binary.
  f.icon = reinterpret_cast<std::uintptr_t>(::LoadIconW(nullptr, IDI_APPLICATION));
  f.tip = u"Kavrel";
  TrayIconSeam& tray = SystemTrayIcon();
  ASSERT_TRUE(tray.Notify(TrayCommand::Add, f));
  // Adding kTrayInfo makes the next Modify show a balloon with the new title and text.
  f.flags |= kTrayInfo;
  f.balloonTitle = u"title";
  f.balloonText = u"text";
  EXPECT_TRUE(tray.Notify(TrayCommand::Modify, f));
  EXPECT_TRUE(tray.Notify(TrayCommand::Delete, f));
  // After Delete the id no longer names an icon, so the system refuses the change.
  EXPECT_FALSE(tray.Notify(TrayCommand::Modify, f)) << "a deleted icon cannot be changed";
}
#endif

}  // namespace
}  // namespace kavrel
