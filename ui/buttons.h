// Labels, texts, push buttons and option (check or radio) buttons.
#pragma once

#include "ui/control.h"

namespace kavrel {

class CLabelUI : public CControlUI {
 public:
  CLabelUI() { mouseEnabled_ = true; }
  TextView GetClass() const override { return u"LabelUI"; }
};

// "TextUI": a label the caption hit test treats as part of the caption's
// controls (a click on it never drags the window).
class CTextUI : public CLabelUI {
 public:
  TextView GetClass() const override { return u"TextUI"; }
};

class CButtonUI : public CLabelUI {
 public:
  CButtonUI() { textAlign_ = kAlignCenter | kAlignVCenter | kAlignSingleLine; }
  TextView GetClass() const override { return u"ButtonUI"; }
  void SetNormalImage(const UiImage& i) {
    normalImage_ = i;
    Invalidate();
  }
  void SetHotImage(const UiImage& i) {
    hotImage_ = i;
    Invalidate();
  }
  void SetPushedImage(const UiImage& i) {
    pushedImage_ = i;
    Invalidate();
  }
  void SetDisabledImage(const UiImage& i) {
    disabledImage_ = i;
    Invalidate();
  }
  void SetHotBkColor(UiColor c) {
    hotBkColor_ = c;
    Invalidate();
  }
  bool IsPushed() const { return pushed_; }
  // What a click does: sends "click".
  virtual void Activate();

  bool SetAttribute(TextView name, TextView value) override;
  void DoEvent(UiEvent& event) override;

 protected:
  void PaintStatusImage(UiCanvas& canvas) override;
  UiImage normalImage_, hotImage_, pushedImage_, disabledImage_;
  UiColor hotBkColor_ = 0;
  bool pushed_ = false;
};

// A check or radio button. Options sharing a group name are exclusive: a
// click selects one and clears the others; an option without a group
// toggles.
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  TextView GetClass() const override { return u"OptionUI"; }
  const Text& GetGroup() const { return group_; }
  void SetGroup(TextView group);
  bool IsSelected() const { return selected_; }
  // A change sends "selectchanged" from the option that became selected (or,
  // without a group, from the toggled option).
  void Selected(bool selected);
  void SetSelectedImage(const UiImage& i) {
    selectedImage_ = i;
    Invalidate();
  }
  void SetSelectedBkColor(UiColor c) {
    selectedBkColor_ = c;
    Invalidate();
  }
  void Activate() override;
  bool SetAttribute(TextView name, TextView value) override;
  void SetManager(CControlManagerUI* manager, CControlUI* parent) override;

 protected:
  void PaintStatusImage(UiCanvas& canvas) override;

 private:
  Text group_;
  bool selected_ = false;
  UiImage selectedImage_;
  UiColor selectedBkColor_ = 0;
};

}  // namespace kavrel
