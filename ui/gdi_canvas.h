// GdiCanvas: the UiCanvas the paint manager and the combo drop-down draw the
// control tree with (Windows only). Opaque colours and texts go through GDI,
// colours with alpha and pictures through GDI+. Fonts and pictures come from
// the paint manager by index and file. Lives for one paint, on the window's
// thread; the DC stays the caller's.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/control.h"

namespace kavrel {

class CPaintManagerUI;

class GdiCanvas : public UiCanvas {
 public:
  GdiCanvas(HDC dc, CPaintManagerUI& manager) : dc_(dc), manager_(manager) {}

  void FillRect(const UiRect& r, UiColor c) override;
  void FrameRect(const UiRect& r, UiColor c, int width) override;
  bool DrawImage(const UiImage& image, const UiRect& dest) override;
  void DrawText(TextView text, const UiRect& r, UiColor c, int font, unsigned align) override;
  void PushClip(const UiRect& r) override;
  void PopClip() override;

 private:
  HDC dc_;
  CPaintManagerUI& manager_;
  std::vector<int> saved_;
};

}  // namespace kavrel
