// CUpdateDlg: the updater's window, a dialog from the template
// IDD_UPDATE_DIALOG of renewick.rc, over the decisions of UpdateRunFlow.
//
// The window shows what the run flow decides and routes to it the viewer's
// commands and the workers' messages (WM_UPD_*, run_messages.h). It starts
// the workers of run_threads.h on std::threads: VersionCheckThread at
// initialisation, UpdateThread when Update is pressed, ReplaceThread when
// every download is done. Workers only post to the window.
//
// Closing (Cancel, Escape, the close box, a posted WM_CLOSE, OK in the final
// message box) stops the update thread between two reads, closes the window
// and asks the shell to open the command line in the program folder, which
// starts the client again. While the replacement runs, Cancel is disabled
// and a close request waits for its end.
//
// Threads: every member runs on the thread that created the window. A
// worker that cannot end in time (the version check blocked on a silent
// server) is left to the end of the process; it holds its own share of what
// it uses, so it never touches a freed object.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include "common/platform/clock.h"
#include "common/platform/effects.h"
#include "common/platform/win32/unique_handle.h"
#include "common/platform/window_message_target.h"
#include "updater/run_flow.h"
#include "updater/run_threads.h"

namespace kavrel {

class CUpdateDlg {
 public:
  struct Options {
    Effects effects = SystemEffects();
    UpdateRunFlow::Lookup lookup;  // null: TextTable
    const Clock* clock = &SystemClock();
    Pause pause = SleepFor;  // the version check's pause
    DescriptionReader reader = ReadDescriptionWithPlatform;
  };

  // `config` (loaded) must outlive the window. `commandLine` is the program
  // to open when the window closes (may be empty: nothing is opened).
  CUpdateDlg(CUpdateConfig& config, Text commandLine, Options options);
  CUpdateDlg(CUpdateConfig& config, Text commandLine)
      : CUpdateDlg(config, std::move(commandLine), Options()) {}
  ~CUpdateDlg();
  CUpdateDlg(const CUpdateDlg&) = delete;
  CUpdateDlg& operator=(const CUpdateDlg&) = delete;

  // Runs the window modally until it closes (the program's way).
  INT_PTR DoModal(HINSTANCE instance, HWND owner = nullptr);
  // Creates the window modeless and shows it (tests pump its messages);
  // null on failure. The window destroys itself when it closes.
  HWND Create(HINSTANCE instance, HWND owner = nullptr);

  HWND window() const { return hwnd_; }
  const UpdateRunFlow& flow() const { return flow_; }

 private:
  // What the worker threads share with the window; each thread holds a
  // share, so a thread left running at exit never uses a freed object.
  struct Workers {
    explicit Workers(HWND window) : window(window), target(this->window) {}
    WindowMessageTarget window;
    FileStartNames target;  // the window, with the name of each file start
    VersionCheckResults results;
    std::atomic<bool> stop{false};
    std::atomic<bool> updateEnded{false};
    std::unique_ptr<CUpdateFiles> plan;
  };

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnPaint();
  INT_PTR OnControlColour(HDC dc, HWND control);
  void OnCommand(WPARAM wParam);
  void OnUpdatePressed();
  void Perform(RunAction action);
  void RequestClose();
  void Close();
  void StopUpdateThread();
  // Copies what changed in the flow's screen onto the controls.
  void Show();

  CUpdateConfig& config_;
  const Text commandLine_;
  Options options_;
  UpdateRunFlow flow_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
  // Outlive the window, which is destroyed in the destructor's body.
  IconHandle bigIcon_;
  IconHandle smallIcon_;
  GdiObject<HBRUSH> whiteBrush_;

  std::shared_ptr<Workers> workers_;
  std::thread versionThread_;
  std::thread updateThread_;
  std::thread replaceThread_;

  // What the controls show now, to change only what differs.
  UpdateScreen shown_;
  bool shownOnce_ = false;
  size_t logShown_ = 0;
};

}  // namespace kavrel
