/*
 * Draws the toolkit's canvas calls onto a GDI device context. Fully opaque fills and all text go
 * through GDI, while translucent fills and every picture go through GDI+. Colours arrive as
 * 0xAARRGGBB: alpha 0 draws nothing, and GDI calls receive only the RGB part. Fonts and bitmaps
 * come from the paint manager by index and by file. Clipping is a stack of saved DC states, so
 * each PopClip undoes the matching PushClip.
 */
#include "ui/gdi_canvas.h"

#include "common/platform/win32/unique_handle.h"
#include "ui/gdiplus.h"
#include "ui/paint_manager.h"

namespace kavrel {
namespace {

// Drops the alpha byte and reorders the rest for GDI; for example, 0xFF102030 gives red 0x10,
// green 0x20 and blue 0x30.
COLORREF ToColorRef(UiColor c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

void GdiCanvas::FillRect(const UiRect& r, UiColor c) {
  if ((c >> 24) == 0 || r.IsEmpty()) return;
  // Only alpha 0xFF can use a plain GDI brush; alphas 1 to 254 need GDI+ to blend with what is
  // already drawn.
  if ((c >> 24) == 0xFF) {
    GdiObject<HBRUSH> brush(::CreateSolidBrush(ToColorRef(c)));
    RECT rc{r.left, r.top, r.right, r.bottom};
    ::FillRect(dc_, &rc, brush.Get());
    return;
  }
  Gdiplus::Graphics g(dc_);
  // GDI+ reads the 32-bit value as ARGB, the same layout as UiColor, so no conversion is needed.
  Gdiplus::SolidBrush brush{Gdiplus::Color(c)};
  g.FillRectangle(&brush, r.left, r.top, r.Width(), r.Height());
}

void GdiCanvas::FrameRect(const UiRect& r, UiColor c, int width) {
  if (width <= 0) return;
  // The side bands cover only the rows between the top and bottom bands, so no pixel is filled
  // twice. A translucent frame would otherwise show darker corners. For example, width 2 on
  // {0,0,10,10} gives {0,0,10,2}, {0,8,10,10}, {0,2,2,8} and {8,2,10,8}.
  FillRect(UiRect{r.left, r.top, r.right, r.top + width}, c);
  FillRect(UiRect{r.left, r.bottom - width, r.right, r.bottom}, c);
  FillRect(UiRect{r.left, r.top + width, r.left + width, r.bottom - width}, c);
  FillRect(UiRect{r.right - width, r.top + width, r.right, r.bottom - width}, c);
}

bool GdiCanvas::DrawImage(const UiImage& image, const UiRect& dest) {
  Gdiplus::Bitmap* bitmap = manager_.GetImage(image.file);
  if (!bitmap || dest.IsEmpty()) return false;
  UiRect src = image.source;
  int iw = static_cast<int>(bitmap->GetWidth());
  int ih = static_cast<int>(bitmap->GetHeight());
  // An empty source means the whole picture. Any other source is cut to the bitmap's bounds, and
  // one lying wholly outside it draws nothing and returns false.
  if (src.IsEmpty()) src = UiRect{0, 0, iw, ih};
  src = src.Intersect(UiRect{0, 0, iw, ih});
  if (src.IsEmpty()) return false;
  Gdiplus::Graphics g(dc_);
  // Nearest-neighbour sampling with a half-pixel offset scales pictures without blur and keeps
  // their edges on whole pixels.
  g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  Gdiplus::Rect to(dest.left, dest.top, dest.Width(), dest.Height());
  g.DrawImage(bitmap, to, src.left, src.top, src.Width(), src.Height(), Gdiplus::UnitPixel);
  return true;
}

void GdiCanvas::DrawText(TextView text, const UiRect& r, UiColor c, int font, unsigned align) {
  if (text.empty() || r.IsEmpty() || (c >> 24) == 0) return;
  Text t(text);
  RECT rc{r.left, r.top, r.right, r.bottom};
  // DT_NOPREFIX draws '&' as itself instead of underlining the next character.
  UINT flags = DT_NOPREFIX;
  if (align & kAlignCenter) flags |= DT_CENTER;
  if (align & kAlignRight) flags |= DT_RIGHT;
  if (align & kAlignVCenter) flags |= DT_VCENTER;
  if (align & kAlignBottom) flags |= DT_BOTTOM;
  // GDI honours DT_VCENTER and DT_BOTTOM only on single-line text; multi-line text wraps at words
  // instead.
  if (align & kAlignSingleLine)
    flags |= DT_SINGLELINE;
  else
    flags |= DT_WORDBREAK;
  if (align & kAlignEndEllipsis) flags |= DT_END_ELLIPSIS;
  // The previous font is put back after drawing, so the caller's DC keeps its own selection.
  HGDIOBJ old = ::SelectObject(dc_, manager_.GetHFont(font));
  ::SetBkMode(dc_, TRANSPARENT);
  ::SetTextColor(dc_, ToColorRef(c));
  ::DrawTextW(dc_, AsWide(t), static_cast<int>(t.size()), &rc, flags);
  ::SelectObject(dc_, old);
}

void GdiCanvas::PushClip(const UiRect& r) {
  // Each push saves the DC state and then narrows the clip, so nested clips intersect. Restoring
  // the pushed state undoes this clip and any later ones.
  saved_.push_back(::SaveDC(dc_));
  ::IntersectClipRect(dc_, r.left, r.top, r.right, r.bottom);
}

void GdiCanvas::PopClip() {
  // A pop without a matching push does nothing.
  if (saved_.empty()) return;
  ::RestoreDC(dc_, saved_.back());
  saved_.pop_back();
}

}  // namespace kavrel
