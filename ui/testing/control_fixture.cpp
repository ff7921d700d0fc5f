/*
 * Implements the portable test kit. Load wraps a body in a 400 x 300 Window skin, builds it from
 * text, attaches it and registers the recording sink. Click and DoubleClick feed mouse events
 * straight to the manager at a control's centre.
 */
#include "ui/testing/control_fixture.h"

#include <memory>

#include "ui/builder.h"

namespace kavrel {

void RecordingSink::Notify(TNotifyUI& msg) {
  seen.push_back({msg.sType, msg.pSender, msg.wParam});
  if (onNotify) onNotify(msg);
}

Text RecordingSink::Types() const {
  Text t;
  // Types are joined by single spaces with no leading space, e.g. "click" then "select" gives
  // "click select".
  for (const auto& r : seen) t += (t.empty() ? u"" : u" ") + r.type;
  return t;
}

void UiFixture::Load(const char16_t* body) {
  Text skin = u"<Window size=\"400,300\">" + Text(body) + u"</Window>";
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root = builder.CreateFromText(skin, &manager);
  ASSERT_NE(root, nullptr) << TextToUtf8(builder.LastError());
  // The client size is set before attaching, so the tree starts with the 400 x 300 area.
  manager.SetClientSize({400, 300});
  ASSERT_TRUE(manager.AttachDialog(std::move(root)));
  manager.AddNotifier(&sink);
}

UiPoint UiFixture::Centre(CControlUI* c) {
  const UiRect& r = c->GetPos();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void UiFixture::Click(CControlUI* c) {
  UiPoint p = Centre(c);  // the press may delete the control
  manager.MouseDown(p);
  manager.MouseUp(p);
}

void UiFixture::DoubleClick(CControlUI* c) {
  Click(c);
  // The centre is read again after the first click.
  manager.DoubleClick(Centre(c));
  manager.MouseUp(Centre(c));
}

void RecordingCanvas::DrawText(TextView text, const UiRect& rect, UiColor color, int font,
                               unsigned align) {
  texts.emplace_back(text);
  drawn.push_back({Text(text), rect, color, font, align});
}

}  // namespace kavrel
