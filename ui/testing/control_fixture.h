// Test kit of the portable control tree: a manager holding one skin built
// from text, a notification sink that records what the controls sent and a
// canvas that records what they drew. Portable; only tests use it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/platform/text.h"
#include "ui/manager.h"

namespace kavrel {

struct Recorded {
  Text type;
  CControlUI* sender;
  std::uintptr_t wParam;
};

class RecordingSink : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override;
  // The types seen so far, separated by spaces.
  Text Types() const;
  std::vector<Recorded> seen;
  std::function<void(TNotifyUI&)> onNotify;
};

// A manager with one skin built from text, sized 400 x 300.
class UiFixture : public ::testing::Test {
 protected:
  // `body` goes inside the skin's Window element.
  void Load(const char16_t* body);
  template <typename T = CControlUI>
  T* Find(const char16_t* name) {
    auto* c = dynamic_cast<T*>(manager.FindControl(name));
    EXPECT_NE(c, nullptr) << TextToUtf8(name);
    return c;
  }
  static UiPoint Centre(CControlUI* c);
  void Click(CControlUI* c);
  void DoubleClick(CControlUI* c);

  CControlManagerUI manager;
  RecordingSink sink;
};

// What a control drew: every text and every filled rectangle.
class RecordingCanvas : public UiCanvas {
 public:
  struct Fill {
    UiRect rect;
    UiColor color;
  };
  void FillRect(const UiRect& rect, UiColor color) override { fills.push_back({rect, color}); }
  void FrameRect(const UiRect&, UiColor, int) override {}
  bool DrawImage(const UiImage&, const UiRect&) override { return true; }
  struct Drawn {
    Text text;
    UiRect rect;
    UiColor color;
    int font;
    unsigned align;
  };
  void DrawText(TextView text, const UiRect& rect, UiColor color, int font,
                unsigned align) override;
  void PushClip(const UiRect&) override {}
  void PopClip() override {}
  std::vector<Text> texts;
  std::vector<Drawn> drawn;
  std::vector<Fill> fills;
};

}  // namespace kavrel
