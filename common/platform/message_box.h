// The message-box seam: a modal question or notice for the viewer.
//
// On Windows a message box blocks its caller in a modal loop until the viewer
// answers; tests replace the seam with a fake that records the request and
// answers at once (common/platform/testing/fake_effects.h). User-interface
// thread of the owner window only.
#pragma once

#include "common/platform/native_window.h"
#include "common/platform/text.h"

namespace kavrel {

enum class MessageIcon { None, Error, Warning, Information, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
  Text text;
  Text caption;  // empty: the system's default caption ("Error")
  MessageIcon icon = MessageIcon::Error;
  MessageButtons buttons = MessageButtons::Ok;
  NativeWindow owner = kNoWindow;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MessageAnswer Show(const MessageBoxRequest& request) = 0;
};

// The common case: an error notice with an OK button.
inline MessageAnswer ShowError(MessageBoxes& boxes, const Text& text,
                               NativeWindow owner = kNoWindow, const Text& caption = Text()) {
  return boxes.Show(
      MessageBoxRequest{text, caption, MessageIcon::Error, MessageButtons::Ok, owner});
}

// MessageBoxW on Windows. Elsewhere nobody can answer: the text goes to
// standard error and the answer is the one that changes nothing (Ok for an
// OK box, otherwise Cancel or No). Never destroyed.
MessageBoxes& SystemMessageBoxes();

}  // namespace kavrel
