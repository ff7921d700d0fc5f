#pragma once

#include <cstddef>

#include "ui/buttons.h"

namespace kavrel {

// A one-line edit box. Typing sends "textchanged", Enter sends "return". A
// hint text shows in the hint colour while the box is empty; in password
// mode every character shows as the password character.
class CEditUI : public CLabelUI, public ITextInputUI {
 public:
  CEditUI();
  TextView GetClass() const override { return u"EditUI"; }
  bool WantsFocus() const override { return true; }
  ITextInputUI* GetTextInput() override { return this; }
  void SetText(TextView text) override;
  const Text& GetHintText() const { return hintText_; }
  void SetHintText(TextView t) {
    hintText_ = Text(t);
    Invalidate();
  }
  bool IsPasswordMode() const { return password_; }
  void SetPasswordMode(bool p) {
    password_ = p;
    Invalidate();
  }
  void SetPasswordChar(char16_t c) {
    passwordChar_ = c;
    Invalidate();
  }
  int GetMaxChar() const { return maxChar_; }
  void SetMaxChar(int n) { maxChar_ = n < 0 ? 0 : n; }
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r) { readOnly_ = r; }
  // The text as it is drawn (password characters in password mode).
  Text DisplayText() const;
  // The caret: a position between characters, 0 .. text length. A click
  // puts it at the character boundary nearest to the click.
  size_t GetCaret() const { return caret_; }
  void SetCaret(size_t caret);
  // Horizontal scroll of the text so the caret stays inside the box.
  int GetScrollX() const { return scrollX_; }
  // Where the caret is drawn (client coordinates, one pixel wide); the
  // window system puts the input method's composition there.
  UiRect GetCaretRect() const override;
  // Types `text` at the caret as if it was typed, in one change: control
  // characters (line breaks of a pasted text) are left out and the box
  // keeps its maximum length. Sends one "textchanged" when anything was
  // inserted; false when nothing was (read-only, full, nothing printable).
  bool InsertText(TextView text) override;

  bool SetAttribute(TextView name, TextView value) override;
  void DoEvent(UiEvent& event) override;

 protected:
  void PaintText(UiCanvas& canvas) override;

 private:
  Text hintText_;
  UiColor hintColor_ = 0xFF9A9A9Au;
  bool password_ = false;
  char16_t passwordChar_ = u'*';
  int maxChar_ = 255;
  bool readOnly_ = false;
  size_t caret_ = 0;
  int scrollX_ = 0;

  // Pixel offset of the caret from the start of the drawn text.
  int CaretOffset() const;
  void KeepCaretVisible();
  size_t CaretFromPoint(int x) const;
};

}  // namespace kavrel
