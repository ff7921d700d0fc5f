/*
 * Buttons and options. CButtonUI adds state images and a hot background to the label, and tracks a
 * pushed flag from press to release. It fires Activate, which notifies "click", only on a release
 * inside its rect. COptionUI extends Activate to select or toggle. It keeps its place in the
 * manager's option-group registry in step with its manager and group. In a group, selecting one
 * option clears the others directly, without notifying them.
 */
#include "ui/buttons.h"

#include "ui/control_attributes.h"
#include "ui/manager.h"

namespace kavrel {

void CButtonUI::Activate() { Notify(u"click"); }

// Unknown names fall through to CLabelUI. A false answer there becomes a builder warning.
bool CButtonUI::SetAttribute(TextView name, TextView value) {
  if (name == u"normalimage")
    return ApplyImage(value, [this](const UiImage& i) { SetNormalImage(i); });
  if (name == u"hotimage") return ApplyImage(value, [this](const UiImage& i) { SetHotImage(i); });
  if (name == u"pushedimage")
    return ApplyImage(value, [this](const UiImage& i) { SetPushedImage(i); });
  if (name == u"disabledimage")
    return ApplyImage(value, [this](const UiImage& i) { SetDisabledImage(i); });
  if (name == u"hotbkcolor") return ApplyColor(value, [this](UiColor c) { SetHotBkColor(c); });
  return CLabelUI::SetAttribute(name, value);
}

void CButtonUI::DoEvent(UiEvent& event) {
  switch (event.type) {
    case UiEvent::kButtonDown:
    // A double click counts as a press, so the release after it activates again.
    case UiEvent::kDoubleClick:
      pushed_ = true;
      Invalidate();
      break;
    case UiEvent::kButtonUp:
      if (pushed_) {
        // State is reset and repaint requested before Activate, so nothing touches this control
        // after the handler.
        pushed_ = false;
        Invalidate();
        if (pos_.Contains(event.point)) Activate();  // may delete this control
      }
      break;
    default: CLabelUI::DoEvent(event);
  }
}

void CButtonUI::PaintStatusImage(UiCanvas& canvas) {
  if (hot_ && enabled_ && HasColor(hotBkColor_)) canvas.FillRect(pos_, hotBkColor_);
  // Priority: disabled, then pushed, then hot, then normal. Each state falls through when its
  // image is empty. Example: pushed and hot with only a hot image draws the hot image.
  const UiImage* image = &normalImage_;
  if (!enabled_ && !disabledImage_.empty()) {
    image = &disabledImage_;
  } else if (pushed_ && !pushedImage_.empty()) {
    image = &pushedImage_;
  } else if (hot_ && !hotImage_.empty()) {
    image = &hotImage_;
  }
  if (!image->empty()) canvas.DrawImage(*image, pos_);
}

COptionUI::~COptionUI() {
  // Leaving the group keeps the registry free of destroyed options.
  if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
}

void COptionUI::SetGroup(TextView group) {
  // Leaving the old name before renaming lets setting the same name again leave the membership
  // unchanged.
  if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
  group_ = Text(group);
  if (manager_ && !group_.empty()) manager_->AddOptionGroup(group_, this);
}

void COptionUI::Selected(bool selected) {
  // An unchanged value sends nothing, so clicking a selected grouped option only clicks.
  if (selected_ == selected) return;
  selected_ = selected;
  Invalidate();
  if (!group_.empty()) {
    if (!selected) return;  // the option selected in its place reports the change
    if (manager_) {
      if (const auto* members = manager_->GetOptionGroup(group_)) {
        for (COptionUI* other : *members) {
          if (other != this && other->selected_) {
            // The other options are cleared without Selected, so a change sends only one
            // "selectchanged".
            other->selected_ = false;
            other->Invalidate();
          }
        }
      }
    }
  }
  Notify(u"selectchanged");
}

void COptionUI::Activate() {
  // The manager is saved first because the click handler may delete this option. The tree search
  // then checks that it still exists.
  CControlManagerUI* manager = manager_;
  CButtonUI::Activate();
  // The click handler may have removed this option.
  if (manager && (!manager->GetRoot() ||
                  !manager->GetRoot()->Find([this](CControlUI* c) { return c == this; })))
    return;
  // A grouped option always selects; an ungrouped one toggles.
  Selected(group_.empty() ? !selected_ : true);
}

bool COptionUI::SetAttribute(TextView name, TextView value) {
  if (name == u"group") {
    SetGroup(value);
    return true;
  }
  if (name == u"selected") return ApplyBool(value, [this](bool b) { Selected(b); });
  if (name == u"selectedimage")
    return ApplyImage(value, [this](const UiImage& i) { SetSelectedImage(i); });
  if (name == u"selectedbkcolor")
    return ApplyColor(value, [this](UiColor c) { SetSelectedBkColor(c); });
  return CButtonUI::SetAttribute(name, value);
}

void COptionUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  // The same manager only passes through, so a move inside one tree does not register the option
  // again.
  if (manager_ == manager) {
    CButtonUI::SetManager(manager, parent);
    return;
  }
  if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
  CButtonUI::SetManager(manager, parent);
  if (manager_ && !group_.empty()) {
    manager_->AddOptionGroup(group_, this);
    // A skin may mark several options of one group selected: the last wins.
    if (selected_) {
      // Joining options are added in tree order, and each selected one clears the earlier ones
      // without repaint or notification.
      for (COptionUI* other : *manager_->GetOptionGroup(group_)) {
        if (other != this) other->selected_ = false;
      }
    }
  }
}

void COptionUI::PaintStatusImage(UiCanvas& canvas) {
  // The selected background goes down first. Without a selected image, the button's images are
  // drawn over it.
  if (selected_) {
    if (HasColor(selectedBkColor_)) canvas.FillRect(pos_, selectedBkColor_);
    if (!selectedImage_.empty()) {
      canvas.DrawImage(selectedImage_, pos_);
      return;
    }
  }
  CButtonUI::PaintStatusImage(canvas);
}

}  // namespace kavrel
