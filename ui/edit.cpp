/*
 * A one-line edit box built on the label. It keeps a caret index into text_ and a horizontal pixel
 * scroll, and maps between caret and pixels by measuring prefixes of the displayed text through
 * the manager. DoEvent sends clicks to CaretFromPoint, typed characters to InsertText, and editing
 * keys to erase or move the caret. After any caret change, KeepCaretVisible adjusts scrollX_ so
 * the caret stays inside the text area. PaintText then draws the text shifted left by scrollX_ and
 * clipped to the box, with the caret at GetCaretRect.
 */
#include "ui/edit.h"

#include <algorithm>

#include "ui/control_attributes.h"
#include "ui/manager.h"

namespace kavrel {

CEditUI::CEditUI() {
  bkColor_ = 0xFFFFFFFFu;
  textPadding_ = UiRect{4, 0, 4, 0};
}

void CEditUI::SetText(TextView text) {
  // A maxChar_ of 0 means no limit. Otherwise the text is cut in UTF-16 units: with a limit of 4,
  // "abcdef" becomes "abcd".
  CLabelUI::SetText(text.substr(0, maxChar_ > 0 ? static_cast<size_t>(maxChar_) : text.size()));
  // The caret goes to the end of the possibly shortened text.
  caret_ = text_.size();
  KeepCaretVisible();
}

void CEditUI::SetCaret(size_t caret) {
  caret_ = std::min(caret, text_.size());
  KeepCaretVisible();
  Invalidate();
}

int CEditUI::CaretOffset() const {
  // Without a manager nothing can be measured, so the offset is 0.
  if (!manager_ || caret_ == 0) return 0;
  return manager_->MeasureText(TextView(DisplayText()).substr(0, caret_), font_);
}

void CEditUI::KeepCaretVisible() {
  int width = pos_.Deflate(textPadding_).Width();
  // Worked example: a 40-pixel box with 4-pixel padding gives width 32. Ten 6-pixel characters put
  // the caret at 60, and 60 > 31, so scrollX_ becomes 29.
  int caret = CaretOffset();
  // One pixel for the caret itself at the right edge.
  if (caret - scrollX_ > width - 1) scrollX_ = caret - (width - 1);
  // Pressing Home brings the caret back to 0, which is below 29, so the scroll returns to 0.
  if (caret < scrollX_) scrollX_ = caret;
  if (scrollX_ < 0) scrollX_ = 0;
}

UiRect CEditUI::GetCaretRect() const {
  UiRect r = pos_.Deflate(textPadding_);
  int x = r.left + CaretOffset() - scrollX_;
  // Clamping keeps the drawn caret inside the text area.
  if (x >= r.right) x = r.right - 1;
  if (x < r.left) x = r.left;
  // The caret is inset 3 pixels top and bottom; max keeps bottom from rising above top in very
  // short boxes.
  return UiRect{x, r.top + 3, x + 1, std::max(r.top + 3, r.bottom - 3)};
}

bool CEditUI::InsertText(TextView text) {
  if (readOnly_) return false;
  if (caret_ > text_.size()) caret_ = text_.size();
  Text typed;
  for (char16_t ch : text) {
    // Characters below space and DEL are skipped, e.g. the CR, LF and tab of a pasted text.
    if (ch < 0x20 || ch == 0x7F) continue;
    // Characters already accepted count toward the limit. With "ab" and a limit of 8, pasting
    // "12\r\n34\t56789" adds "123456" and the caret moves to 7.
    if (maxChar_ > 0 && text_.size() + typed.size() >= static_cast<size_t>(maxChar_)) break;
    typed.push_back(ch);
  }
  if (typed.empty()) return false;
  text_.insert(caret_, typed);
  caret_ += typed.size();
  KeepCaretVisible();
  Invalidate();
  Notify(u"textchanged");
  return true;
}

size_t CEditUI::CaretFromPoint(int x) const {
  if (!manager_) return text_.size();
  // Converts the window x into a pixel position within the unscrolled text.
  int target = x - pos_.Deflate(textPadding_).left + scrollX_;
  Text shown = DisplayText();
  // The boundary nearest to the click: past a character's middle is after it.
  int previous = 0;
  for (size_t i = 1; i <= shown.size(); ++i) {
    int edge = manager_->MeasureText(TextView(shown).substr(0, i), font_);
    // Each midpoint is rounded up. With 6-pixel characters, a click at 13 fails against 3 and 9,
    // then passes against (12+18+1)/2 = 15, giving caret 2.
    if (target < (previous + edge + 1) / 2) return i - 1;
    previous = edge;
  }
  return shown.size();
}

Text CEditUI::DisplayText() const {
  // The mask has the same length as text_, so caret indices match both.
  if (password_) return Text(text_.size(), passwordChar_);
  return text_;
}

bool CEditUI::SetAttribute(TextView name, TextView value) {
  if (name == u"hinttext") {
    SetHintText(value);
    return true;
  }
  if (name == u"hintcolor") return ApplyColor(value, [this](UiColor c) { hintColor_ = c; });
  if (name == u"password") return ApplyBool(value, [this](bool b) { SetPasswordMode(b); });
  if (name == u"maxchar") return ApplyInt(value, [this](int v) { SetMaxChar(v); });
  if (name == u"readonly") return ApplyBool(value, [this](bool b) { SetReadOnly(b); });
  return CLabelUI::SetAttribute(name, value);
}

void CEditUI::DoEvent(UiEvent& event) {
  if (caret_ > text_.size()) caret_ = text_.size();
  // Any caret movement is detected after the switch and handled once.
  const size_t caretBefore = caret_;
  switch (event.type) {
    case UiEvent::kButtonDown:
    case UiEvent::kDoubleClick:
      SetFocus();
      caret_ = CaretFromPoint(event.point.x);
      Invalidate();
      break;
    case UiEvent::kSetFocus:
    case UiEvent::kKillFocus: Invalidate(); break;
    case UiEvent::kChar:
      // Control characters arrive as keys; only printable text is typed.
      InsertText(TextView(&event.ch, 1));
      break;
    case UiEvent::kKeyDown:
      switch (event.key) {
        // Return notifies even in read-only mode.
        case UiKey::kReturn: Notify(u"return"); break;
        case UiKey::kBack:
          if (!readOnly_ && caret_ > 0) {
            // The pre-decrement removes the character before the caret and moves the caret back
            // onto its place.
            text_.erase(--caret_, 1);
            Invalidate();
            Notify(u"textchanged");
          }
          break;
        case UiKey::kDelete:
          if (!readOnly_ && caret_ < text_.size()) {
            text_.erase(caret_, 1);
            Invalidate();
            Notify(u"textchanged");
          }
          break;
        case UiKey::kLeft:
          // Caret movement keys also work when read-only.
          if (caret_ > 0) --caret_;
          break;
        case UiKey::kRight:
          if (caret_ < text_.size()) ++caret_;
          break;
        case UiKey::kHome: caret_ = 0; break;
        case UiKey::kEnd: caret_ = text_.size(); break;
        default: break;
      }
      break;
    default: CLabelUI::DoEvent(event);
  }
  if (caret_ != caretBefore) {
    KeepCaretVisible();
    Invalidate();
  }
}

void CEditUI::PaintText(UiCanvas& canvas) {
  UiRect r = pos_.Deflate(textPadding_);
  if (text_.empty()) {
    if (!hintText_.empty() && !IsFocused())
      canvas.DrawText(hintText_, r, hintColor_, font_, textAlign_);
  } else {
    // The text scrolls left under the box so the caret stays visible; the
    // caret needs the text laid out from the left edge.
    KeepCaretVisible();
    unsigned align = (textAlign_ & ~(kAlignCenter | kAlignRight)) | kAlignSingleLine;
    // Only the left edge moves, and the clip below hides what scrolls past it.
    UiRect shifted{r.left - scrollX_, r.top, r.right, r.bottom};
    canvas.PushClip(r);
    // Dropping the end ellipsis keeps drawn characters at the positions the caret measures.
    canvas.DrawText(DisplayText(), shifted, EffectiveTextColor(), font_,
                    align & ~kAlignEndEllipsis);
    canvas.PopClip();
  }
  // The caret shows only while focused and editable.
  if (IsFocused() && !readOnly_) canvas.FillRect(GetCaretRect(), EffectiveTextColor());
}

}  // namespace kavrel
