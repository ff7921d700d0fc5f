/*
 * Writes each message box to standard error as "caption: text" and answers without asking anyone.
 */
#include <cstdio>

#include "common/platform/message_box.h"

namespace kavrel {
namespace {

class PosixMessageBoxes final : public MessageBoxes {
 public:
  MessageAnswer Show(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "%s%s%s\n", TextToUtf8(r.caption).c_str(), r.caption.empty() ? "" : ": ",
                 TextToUtf8(r.text).c_str());
    // With no one to ask, Ok boxes answer Ok, YesNo boxes answer No, and boxes offering Cancel
    // answer Cancel.
    switch (r.buttons) {
      case MessageButtons::Ok: return MessageAnswer::Ok;
      case MessageButtons::YesNo: return MessageAnswer::No;
      case MessageButtons::OkCancel:
      case MessageButtons::YesNoCancel: break;
    }
    return MessageAnswer::Cancel;
  }
};

}  // namespace

MessageBoxes& SystemMessageBoxes() {
  static auto* boxes = new PosixMessageBoxes();
  return *boxes;
}

}  // namespace kavrel
