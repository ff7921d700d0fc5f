// CPictureEx: a static-control window that shows a picture file and
// animates a GIF of several frames (Windows only).
//
// Load reads the file whole into memory and decodes every frame with GDI+
// into plain pixels, with the frame delays of the GIF; nothing keeps the
// file open. Draw paints a still picture once; for more frames it starts a
// worker thread that steps through them after each frame's delay and paints
// only this control's own window. Transparent pixels show the background
// colour. The thread is stopped and joined before the picture changes,
// when the window is destroyed (also with its parent) and when the object
// goes.
//
// Threads: every operation runs on the thread of the window; the worker
// reads only the decoded frames, which do not change while it runs.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "common/platform/text.h"
#include "ui/window_wnd.h"

namespace kavrel {

class CPictureEx : public CWindowWnd {
 public:
  // Limits of what Load accepts; larger pictures fail to load.
  static constexpr int kMaxSide = 4096;
  static constexpr std::size_t kMaxFrames = 1024;
  static constexpr std::size_t kMaxPixelBytes = 64u << 20;
  // GIF delays are in hundredths of a second; 0 and 1 mean "as fast as the
  // viewer likes" and show each frame for this long instead.
  static constexpr int kDefaultDelayMs = 100;

  CPictureEx();
  ~CPictureEx() override;

  // A child static control of `parent` (the object owns the window).
  bool Create(HWND parent, const RECT& rect, UINT id,
              DWORD style = WS_CHILD | WS_VISIBLE | SS_CENTER);
  // Takes over an existing static control, e.g. a dialog's; it is given
  // back when the object goes.
  bool Attach(HWND control);

  // Reads and decodes a picture file (PNG, BMP, GIF, ...). False, with no
  // picture left, when the file is missing, empty, not a picture or too
  // large. A running animation stops first.
  bool Load(const Text& path);
  bool LoadFromMemory(const void* data, std::size_t size);
  // Forgets the picture (the animation stops).
  void UnLoad();

  // Starts showing the picture: the animation thread for several frames,
  // else one paint. False without a picture or a window.
  bool Draw();
  // Stops and joins the animation thread; the frame shown stays.
  void Stop();

  bool IsLoaded() const { return !frames_.empty(); }
  bool IsAnimating() const { return worker_.joinable(); }
  std::size_t GetFrameCount() const { return frames_.size(); }
  // Display time of each frame, in milliseconds.
  const std::vector<int>& GetFrameDelays() const { return delays_; }
  std::size_t GetCurrentFrame() const { return current_.load(); }
  SIZE GetSize() const { return SIZE{width_, height_}; }
  // Frames the worker has painted since Draw.
  std::uint64_t GetPaintedFrames() const { return painted_.load(); }

  // Colour behind transparent pixels and around the picture (default: the
  // dialog face colour).
  void SetBkColor(COLORREF color);

  // Window operations.
  void Show(bool show);
  void Move(const RECT& rect);

  // Paints the current frame into `dc` over the window's client
  // rectangle, as the window does; nothing without a window.
  void PaintTo(HDC dc) const;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelPictureEx"; }
  const wchar_t* GetSuperClassName() const override { return L"STATIC"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // Paints `frame` over the client area of `wnd` (this control's window).
  void PaintFrame(HDC dc, HWND wnd, std::size_t frame) const;

  int width_ = 0;
  int height_ = 0;
  // 32-bit ARGB pixels, top-down rows, one vector per frame.
  std::vector<std::vector<std::uint32_t>> frames_;
  std::vector<int> delays_;
  std::atomic<std::size_t> current_{0};
  std::atomic<std::uint64_t> painted_{0};
  std::atomic<COLORREF> bkColor_;

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};

}  // namespace kavrel
