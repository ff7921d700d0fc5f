#include "ui/controls.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "ui/builder.h"
#include "ui/manager.h"

namespace kavrel {
namespace {

struct Recorded {
  Text type;
  CControlUI* sender;
  std::uintptr_t wParam;
};

class RecordingSink : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    seen.push_back({msg.sType, msg.pSender, msg.wParam});
    if (onNotify) onNotify(msg);
  }
  Text Types() const {
    Text t;
    for (const auto& r : seen) t += (t.empty() ? u"" : u" ") + r.type;
    return t;
  }
  std::vector<Recorded> seen;
  std::function<void(TNotifyUI&)> onNotify;
};

// A manager with one skin built from text, sized 400 x 300.
class UiFixture : public ::testing::Test {
 protected:
  void Load(const char16_t* body) {
    Text skin = u"<Window size=\"400,300\">" + Text(body) + u"</Window>";
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root = builder.CreateFromText(skin, &manager);
    ASSERT_NE(root, nullptr) << TextToUtf8(builder.LastError());
    manager.SetClientSize({400, 300});
    ASSERT_TRUE(manager.AttachDialog(std::move(root)));
    manager.AddNotifier(&sink);
  }
  template <typename T = CControlUI>
  T* Find(const char16_t* name) {
    auto* c = dynamic_cast<T*>(manager.FindControl(name));
    EXPECT_NE(c, nullptr) << TextToUtf8(name);
    return c;
  }
  static UiPoint Centre(CControlUI* c) {
    const UiRect& r = c->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Click(CControlUI* c) {
    UiPoint p = Centre(c);  // the press may delete the control
    manager.MouseDown(p);
    manager.MouseUp(p);
  }
  void DoubleClick(CControlUI* c) {
    Click(c);
    manager.DoubleClick(Centre(c));
    manager.MouseUp(Centre(c));
  }

  CControlManagerUI manager;
  RecordingSink sink;
};

TEST_F(UiFixture, VerticalAndHorizontalLayoutShareWhatFixedSizesLeave) {
  Load(
      u"<VerticalLayout name='root' inset='10,10,10,10' childpadding='5'>"
      u"  <Control name='top' height='30'/>"
      u"  <HorizontalLayout name='row'>"
      u"    <Control name='left' width='100' padding='2,0,3,0'/>"
      u"    <Control name='fill'/>"
      u"    <Control name='capped' maxwidth='50'/>"
      u"    <Control name='hidden' visible='false' width='1000'/>"
      u"  </HorizontalLayout>"
      u"  <Control name='bottom' height='40' width='60'/>"
      u"  <Control name='floater' float='true' pos='5,6,25,16'/>"
      u"</VerticalLayout>");
  EXPECT_EQ(Find(u"top")->GetPos(), (UiRect{10, 10, 390, 40}));
  // 280 high inside the inset: 30 + 40 fixed, two paddings of 5 -> 200 left.
  EXPECT_EQ(Find(u"row")->GetPos(), (UiRect{10, 45, 390, 245}));
  EXPECT_EQ(Find(u"bottom")->GetPos(), (UiRect{10, 250, 70, 290}));
  EXPECT_EQ(Find(u"left")->GetPos(), (UiRect{12, 45, 112, 245}));
  // 380 - 105 = 275 shared by two; the capped one keeps 50.
  EXPECT_EQ(Find(u"fill")->GetPos(), (UiRect{115, 45, 252, 245}));
  EXPECT_EQ(Find(u"capped")->GetPos().Width(), 50);
  EXPECT_EQ(Find(u"floater")->GetPos(), (UiRect{5, 6, 25, 16}));
}

// Both stacks are one routine over an axis: a skin and its mirror image
// (widths for heights, left for top) must give mirrored rectangles, with
// fixed sizes, limits, padding and child padding all in play.
TEST(StackLayouts, AHorizontalStackIsTheMirrorOfAVerticalOne) {
  struct Child {
    const char16_t* vertical;    // attributes in the vertical stack
    const char16_t* horizontal;  // the same, mirrored
  };
  const Child children[] = {
      {u"height='30' padding='1,2,3,4'", u"width='30' padding='2,1,4,3'"},
      {u"width='50' minheight='100'", u"height='50' minwidth='100'"},
      {u"maxheight='40' maxwidth='120'", u"maxwidth='40' maxheight='120'"},
      {u"", u""},
      {u"height='500' maxheight='20' minwidth='300'", u"width='500' maxwidth='20' minheight='300'"},
  };
  auto layOut = [&](const char16_t* tag, bool mirrored, CControlManagerUI& manager) {
    Text skin = u"<Window><" + Text(tag) + (mirrored ? u" inset='6,5,8,7'" : u" inset='5,6,7,8'") +
                u" childpadding='4'>";
    for (size_t i = 0; i < std::size(children); ++i) {
      skin += u"<Control name='c" + Text(1, char16_t(u'0' + i)) + u"' " +
              (mirrored ? children[i].horizontal : children[i].vertical) + u"/>";
    }
    skin += u"</" + Text(tag) + u"></Window>";
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root = builder.CreateFromText(skin, &manager);
    ASSERT_NE(root, nullptr);
    manager.SetClientSize(mirrored ? UiSize{300, 400} : UiSize{400, 300});
    ASSERT_TRUE(manager.AttachDialog(std::move(root)));
  };
  CControlManagerUI vertical, horizontal;
  layOut(u"VerticalLayout", false, vertical);
  layOut(u"HorizontalLayout", true, horizontal);
  for (size_t i = 0; i < std::size(children); ++i) {
    const Text name = u"c" + Text(1, char16_t(u'0' + i));
    const UiRect v = vertical.FindControl(name)->GetPos();
    const UiRect h = horizontal.FindControl(name)->GetPos();
    EXPECT_EQ(v.Width(), h.Height()) << i;
    EXPECT_EQ(v.Height(), h.Width()) << i;
    EXPECT_EQ(v.top, h.left) << i;
    EXPECT_EQ(v.left, h.top) << i;
  }
  // And the vertical stack itself: 286 high inside the inset; 30 and the
  // capped 20 fixed, 6 of padding and 16 between children leave 214 for
  // three shares of 71, 71 and 72: the first raised to its minimum, the
  // second capped.
  EXPECT_EQ(vertical.FindControl(u"c0")->GetPos(), (UiRect{6, 8, 390, 38}));
  EXPECT_EQ(vertical.FindControl(u"c1")->GetPos(), (UiRect{5, 46, 55, 146}));
  EXPECT_EQ(vertical.FindControl(u"c2")->GetPos(), (UiRect{5, 150, 125, 190}));
  EXPECT_EQ(vertical.FindControl(u"c3")->GetPos(), (UiRect{5, 194, 393, 266}));
  EXPECT_EQ(vertical.FindControl(u"c4")->GetPos(), (UiRect{5, 270, 393, 290}));
}

TEST_F(UiFixture, ApplicationPositionsSurviveRelayout) {
  Load(
      u"<VerticalLayout><Control name='a'/><Container name='b'><Control "
      u"name='inner'/></Container></VerticalLayout>");
  Find(u"b")->SetPos(UiRect{300, 10, 350, 60});
  EXPECT_EQ(Find(u"inner")->GetPos(), (UiRect{300, 10, 350, 60}));
  manager.SetClientSize({800, 600});
  manager.UpdateLayout();
  EXPECT_EQ(Find(u"a")->GetPos(), (UiRect{0, 0, 800, 600}));
  EXPECT_EQ(Find(u"b")->GetPos(), (UiRect{300, 10, 350, 60}));
  EXPECT_EQ(Find(u"inner")->GetPos(), (UiRect{300, 10, 350, 60}));
}

TEST_F(UiFixture, FindByPointReturnsTheDeepestVisibleControl) {
  Load(
      u"<HorizontalLayout name='root'><Button name='b' width='50'/><Text name='t' visible='false' "
      u"width='50'/>"
      u"<Label name='l'/></HorizontalLayout>");
  EXPECT_EQ(manager.FindControl(UiPoint{10, 10}), Find(u"b"));
  EXPECT_EQ(manager.FindControl(UiPoint{60, 10}), Find(u"l"));
  EXPECT_EQ(Find(u"b")->GetClass(), u"ButtonUI");
  EXPECT_EQ(Find(u"t")->GetClass(), u"TextUI");
  EXPECT_EQ(manager.FindControl(UiPoint{500, 10}), nullptr);
}

// Two float containers over one rectangle: the upper one, when it takes no
// mouse, lets clicks beside its own children through to the lower one's.
TEST_F(UiFixture, ContainersWithoutMouseLetPointsThrough) {
  Load(
      u"<Container name='root'>"
      u"<Container name='lower' float='true' pos='0,0,200,100'><Button name='under' float='true' "
      u"pos='0,0,50,50'/>"
      u"</Container>"
      u"<Container name='upper' float='true' pos='0,0,200,100' mouse='false'>"
      u"<Button name='over' float='true' pos='100,0,150,50'/></Container></Container>");
  EXPECT_EQ(manager.FindControl(UiPoint{10, 10}), Find(u"under"));
  EXPECT_EQ(manager.FindControl(UiPoint{110, 10}), Find(u"over"));
  EXPECT_EQ(manager.FindControl(UiPoint{10, 80}), Find(u"lower"));
  Find(u"upper")->SetMouseEnabled(true);
  EXPECT_EQ(manager.FindControl(UiPoint{10, 10}), Find(u"upper"));
}

TEST_F(UiFixture, ButtonClicksOnlyWhenReleasedOverIt) {
  Load(
      u"<HorizontalLayout><Button name='ok'/><Button name='off' "
      u"enabled='false'/></HorizontalLayout>");
  CControlUI* ok = Find(u"ok");
  Click(ok);
  ASSERT_EQ(sink.Types(), u"click");
  EXPECT_EQ(sink.seen[0].sender, ok);

  manager.MouseDown(Centre(ok));
  manager.MouseUp(UiPoint{399, 299});  // dragged off the button
  Click(Find(u"off"));
  EXPECT_EQ(sink.Types(), u"click");

  DoubleClick(ok);  // each press of a double click is a click
  EXPECT_EQ(sink.Types(), u"click click click");
}

TEST_F(UiFixture, OptionGroupsStayExclusive) {
  Load(
      u"<HorizontalLayout>"
      u"<Option name='a' group='g' selected='true'/><Option name='b' group='g'/><Option name='c' "
      u"group='g'/>"
      u"<Option name='free'/></HorizontalLayout>");
  auto* a = Find<COptionUI>(u"a");
  auto* b = Find<COptionUI>(u"b");
  auto* c = Find<COptionUI>(u"c");
  EXPECT_TRUE(a->IsSelected());
  Click(b);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  ASSERT_EQ(sink.Types(), u"click selectchanged");
  EXPECT_EQ(sink.seen[1].sender, b);

  // Clicking the selected one again changes nothing.
  sink.seen.clear();
  Click(b);
  EXPECT_EQ(sink.Types(), u"click");

  c->Selected(true);
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(sink.seen.back().sender, c);

  auto* free = Find<COptionUI>(u"free");
  Click(free);
  Click(free);
  EXPECT_FALSE(free->IsSelected());
  EXPECT_TRUE(c->IsSelected());
  EXPECT_EQ(sink.Types(), u"click selectchanged click selectchanged click selectchanged");
}

TEST_F(UiFixture, TabLayoutShowsOnePage) {
  Load(
      u"<TabLayout name='tabs' selectedid='1'><Control name='p0'/><Control name='p1'/><Control "
      u"name='p2'/></TabLayout>");
  auto* tabs = Find<CTabLayoutUI>(u"tabs");
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_TRUE(Find(u"p1")->IsVisible());
  EXPECT_FALSE(Find(u"p0")->IsVisible());
  EXPECT_TRUE(tabs->SelectItem(2));
  EXPECT_FALSE(Find(u"p1")->IsVisible());
  EXPECT_TRUE(Find(u"p2")->IsVisible());
  EXPECT_FALSE(tabs->SelectItem(3));
  EXPECT_EQ(tabs->GetCurSel(), 2);
  manager.UpdateLayout();
  EXPECT_EQ(Find(u"p2")->GetPos(), (UiRect{0, 0, 400, 300}));
}

TEST_F(UiFixture, EditTypingReturnAndPassword) {
  Load(
      u"<VerticalLayout><Edit name='e' height='24' maxchar='4' hinttext='ID'/><Edit name='p' "
      u"password='true' height='24'/>"
      u"</VerticalLayout>");
  auto* e = Find<CEditUI>(u"e");
  EXPECT_EQ(e->GetHintText(), u"ID");
  EXPECT_FALSE(manager.Char(u'x'));  // nothing has the focus yet
  Click(e);
  EXPECT_TRUE(e->IsFocused());
  for (char16_t ch : Text(u"ab\u3131cd")) manager.Char(ch);
  EXPECT_EQ(e->GetText(), u"ab\u3131c");  // capped at four characters
  manager.KeyDown(UiKey::kBack);
  EXPECT_EQ(e->GetText(), u"ab\u3131");
  manager.Char(u'\r');  // control characters type nothing
  manager.KeyDown(UiKey::kReturn);
  EXPECT_EQ(sink.Types(), u"textchanged textchanged textchanged textchanged textchanged return");
  EXPECT_EQ(sink.seen.back().sender, e);

  auto* p = Find<CEditUI>(u"p");
  p->SetText(u"s3cret");
  EXPECT_EQ(p->DisplayText(), u"******");
  EXPECT_EQ(p->GetText(), u"s3cret");
}

// The caret sits between characters: clicks choose the nearest boundary,
// typing and deleting work there, and a long text scrolls to keep the caret
// inside the box. (Without a window system each character of the default
// 12-pixel font is 6 pixels wide.)
TEST_F(UiFixture, EditCaretFollowsClicksKeysAndScrolls) {
  Load(
      u"<HorizontalLayout><Edit name='e' width='200' textpadding='4,0,4,0'/>"
      u"<Edit name='narrow' width='40' textpadding='4,0,4,0'/><Control/></HorizontalLayout>");
  auto* e = Find<CEditUI>(u"e");
  e->SetText(u"abcdef");
  EXPECT_EQ(e->GetCaret(), 6u);
  const int text0 = e->GetPos().left + 4;
  struct Case {
    int x;
    size_t caret;
  };
  for (const Case& c :
       {Case{text0 + 13, 2}, Case{text0 + 16, 3}, Case{text0 - 3, 0}, Case{text0 + 190, 6}}) {
    manager.MouseDown(UiPoint{c.x, 10});
    manager.MouseUp(UiPoint{c.x, 10});
    EXPECT_EQ(e->GetCaret(), c.caret) << c.x;
  }
  manager.MouseDown(UiPoint{text0 + 13, 10});
  manager.Char(u'X');
  EXPECT_EQ(e->GetText(), u"abXcdef");
  manager.KeyDown(UiKey::kLeft);
  manager.KeyDown(UiKey::kDelete);
  EXPECT_EQ(e->GetText(), u"abcdef");
  manager.KeyDown(UiKey::kHome);
  manager.KeyDown(UiKey::kBack);  // nothing before the caret
  manager.Char(u'>');
  EXPECT_EQ(e->GetText(), u">abcdef");
  EXPECT_EQ(e->GetCaret(), 1u);

  // 32 pixels of text area: five characters and the caret fit.
  auto* narrow = Find<CEditUI>(u"narrow");
  Click(narrow);
  for (char16_t ch : Text(u"0123456789")) manager.Char(ch);
  EXPECT_EQ(narrow->GetScrollX(), 60 - 31);
  manager.KeyDown(UiKey::kHome);
  EXPECT_EQ(narrow->GetScrollX(), 0);
  EXPECT_EQ(narrow->GetCaretRect().left, narrow->GetPos().left + 4);
  // A click in the scrolled box counts from the scrolled text.
  manager.KeyDown(UiKey::kEnd);
  EXPECT_EQ(narrow->GetCaretRect().left, narrow->GetPos().left + 4 + 31);
  manager.MouseDown(UiPoint{narrow->GetPos().left + 4 + 1, 10});
  EXPECT_EQ(narrow->GetCaret(), 5u);  // 29 + 1 pixels into the text
}

TEST_F(UiFixture, MultilineTextBreaksFromTheTop) {
  Load(
      u"<VerticalLayout><Label name='m' align='center' multiline='true'/><Label "
      u"name='s'/></VerticalLayout>");
  EXPECT_EQ(Find(u"m")->GetTextAlign(), unsigned(kAlignCenter));
  EXPECT_EQ(Find(u"s")->GetTextAlign(), unsigned(kAlignLeft | kAlignVCenter | kAlignSingleLine));
}

// Pasted text goes in at the caret in one change, without control
// characters and within the box's maximum length.
TEST_F(UiFixture, EditInsertsPastedText) {
  Load(
      u"<VerticalLayout><Edit name='e' height='24' maxchar='8'/><Edit name='ro' height='24' "
      u"readonly='true'/>"
      u"</VerticalLayout>");
  auto* e = Find<CEditUI>(u"e");
  e->SetText(u"ab");
  e->SetCaret(1);
  EXPECT_TRUE(e->InsertText(u"12\r\n34\t56789"));
  EXPECT_EQ(e->GetText(), u"a123456b");
  EXPECT_EQ(e->GetCaret(), 7u);
  EXPECT_EQ(sink.Types(), u"textchanged");
  EXPECT_FALSE(e->InsertText(u"x"));  // full
  EXPECT_FALSE(Find<CEditUI>(u"ro")->InsertText(u"x"));
  EXPECT_FALSE(e->InsertText(u"\r\n"));
  EXPECT_EQ(sink.Types(), u"textchanged");
}

// Tab walks the controls that take the keyboard in tree order, skipping
// hidden pages and disabled boxes, and wraps around both ways.
TEST_F(UiFixture, TabMovesTheFocusInTreeOrder) {
  Load(
      u"<VerticalLayout><Edit name='id' height='20'/><Button name='b' height='20'/>"
      u"<Edit name='off' height='20' enabled='false'/>"
      u"<TabLayout height='40'><Edit name='pwd'/><Edit name='hidden'/></TabLayout>"
      u"<List name='list'/></VerticalLayout>");
  std::vector<Text> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(manager.FocusNext());
    seen.push_back(manager.GetFocus()->GetName());
  }
  EXPECT_EQ(seen, (std::vector<Text>{u"id", u"pwd", u"list", u"id"}));
  ASSERT_TRUE(manager.FocusNext(true));
  EXPECT_EQ(manager.GetFocus()->GetName(), u"list");
}

// "selectedid" picks the skin's row once it is added, without a
// notification; rows inserted above keep the same row selected.
TEST_F(UiFixture, ComboSelectedIdAndInsertedRows) {
  Load(
      u"<VerticalLayout><Combo name='c' selectedid='1'><ListLabelElement text='All'/>"
      u"<ListLabelElement text='News'/><ListLabelElement text='Sport'/></Combo>"
      u"<Combo name='far' selectedid='5'><ListLabelElement text='One'/></Combo></VerticalLayout>");
  auto* c = Find<CComboUI>(u"c");
  EXPECT_EQ(c->GetCurSel(), 1);
  EXPECT_EQ(c->GetText(), u"News");
  EXPECT_TRUE(static_cast<CListElementUI*>(c->GetItemAt(1))->IsSelected());
  EXPECT_FALSE(static_cast<CListElementUI*>(c->GetItemAt(2))->IsSelected());
  EXPECT_EQ(Find<CComboUI>(u"far")->GetCurSel(), -1);
  EXPECT_EQ(sink.Types(), u"");

  auto* row = new CListLabelElementUI();
  row->SetText(u"First");
  ASSERT_TRUE(c->AddAt(row, 0));
  EXPECT_EQ(c->GetCurSel(), 2);
  EXPECT_EQ(c->GetText(), u"News");
  EXPECT_FALSE(row->IsSelected());
  c->RemoveAll();
  c->Add(new CListLabelElementUI());
  c->Add(new CListLabelElementUI());
  EXPECT_EQ(c->GetCurSel(), -1);  // the skin's wish was used up
}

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
                unsigned align) override {
    texts.emplace_back(text);
    drawn.push_back({Text(text), rect, color, font, align});
  }
  void PushClip(const UiRect&) override {}
  void PopClip() override {}
  std::vector<Text> texts;
  std::vector<Drawn> drawn;
  std::vector<Fill> fills;
};

// The combo box's drop-down mark is drawn as a triangle of pixel rows in its
// text colour at the right end, not as a font glyph (the fonts of a Korean
// system lack it and show a box): the only text drawn is the selection.
TEST_F(UiFixture, ComboDrawsItsDropDownMarkAsATriangle) {
  Load(
      u"<VerticalLayout><Combo name='c' float='true' pos='10,20,110,42' selectedid='0' "
      u"textcolor='#FF112233'>"
      u"<ListLabelElement text='All'/></Combo></VerticalLayout>");
  RecordingCanvas canvas;
  Find<CComboUI>(u"c")->Paint(canvas, UiRect{0, 0, 400, 300});
  EXPECT_EQ(canvas.texts, std::vector<Text>{u"All"});
  std::vector<UiRect> rows;
  for (const RecordingCanvas::Fill& f : canvas.fills) {
    if (f.color == 0xFF112233u) rows.push_back(f.rect);
  }
  ASSERT_EQ(rows.size(), 4u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].Width(), static_cast<int>(7 - 2 * i));  // narrowing downwards
    EXPECT_EQ(rows[i].Height(), 1);
    EXPECT_EQ(rows[i].left + rows[i].right, rows[0].left + rows[0].right);  // one centre
    if (i > 0) {
      EXPECT_EQ(rows[i].top, rows[i - 1].bottom);
    }
    // Inside the box's right end, vertically in its middle.
    EXPECT_GE(rows[i].left, 110 - 14);
    EXPECT_LE(rows[i].right, 110 - 2);
    EXPECT_GE(rows[i].top, 27);
    EXPECT_LE(rows[i].bottom, 35);
  }
}

class Columns : public IListCallbackUI {
 public:
  Text GetItemText(CControlUI* item, int index, int subItem) override {
    return AsciiToText(std::to_string(index) + ":" + std::to_string(subItem) + ":" +
                       std::to_string(item->GetTag()));
  }
};

TEST_F(UiFixture, ListSelectsClicksPagesAndClears) {
  Load(
      u"<VerticalLayout><List name='list' height='100' "
      u"itemheight='20'/><Control/></VerticalLayout>");
  auto* list = Find<CListUI>(u"list");
  for (int i = 0; i < 12; ++i) {
    auto* row = new CListLabelElementUI();
    row->SetText(AsciiToText("row " + std::to_string(i)));
    list->Add(row);
  }
  manager.UpdateLayout();
  ASSERT_EQ(list->GetItemCount(), 12);
  CControlUI* row1 = list->GetItem(1);
  EXPECT_EQ(row1->GetParent()->GetParent(), list);

  Click(row1);
  ASSERT_EQ(sink.Types(), u"itemselect itemclick");
  EXPECT_EQ(sink.seen[0].sender, list);
  EXPECT_EQ(sink.seen[0].wParam, 1u);
  EXPECT_EQ(sink.seen[1].sender, row1);
  EXPECT_EQ(list->GetCurSel(), 1);

  sink.seen.clear();
  DoubleClick(list->GetItem(2));
  EXPECT_EQ(sink.Types(), u"itemselect itemclick itemdoubleclick");
  EXPECT_EQ(sink.seen.back().sender, list->GetItem(2));

  // 12 rows of 20 in a body of 100 (less nothing: scroll bar beside it).
  list->PageDown();
  EXPECT_EQ(list->GetBody()->GetScrollPos(), 100);
  EXPECT_EQ(list->GetVerticalScrollBar()->GetScrollRange(), 140);
  list->PageDown();
  EXPECT_EQ(list->GetBody()->GetScrollPos(), 140);
  EXPECT_EQ(manager.FindControl(UiPoint{10, 5}), list->GetItem(7));
  list->PageUp();
  list->PageUp();
  EXPECT_EQ(list->GetBody()->GetScrollPos(), 0);

  // Selecting a row below the view scrolls it in.
  EXPECT_TRUE(list->SelectItem(9));
  EXPECT_EQ(list->GetItem(9)->GetPos().bottom, list->GetBody()->GetPos().bottom);
  EXPECT_FALSE(list->SelectItem(12));
  EXPECT_EQ(list->GetCurSel(), 9);

  list->GetVerticalScrollBar()->SetFixedWidth(0);
  manager.UpdateLayout();
  EXPECT_EQ(list->GetBody()->GetPos().Width(), 400);

  list->RemoveAll();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(list->GetBody()->GetScrollPos(), 0);
}

TEST_F(UiFixture, CallbackRowsAskTheCallbackForEachColumn) {
  Load(u"<VerticalLayout><List name='list' columns='100,220'/></VerticalLayout>");
  auto* list = Find<CListUI>(u"list");
  Columns columns;
  list->SetTextCallback(&columns);
  auto* row = new CListTextElementUI();
  row->SetTag(77);
  list->Add(new CListTextElementUI());
  list->Add(row);
  EXPECT_EQ(row->GetColumnText(1), u"1:1:77");
  EXPECT_EQ(row->GetText(), u"1:0:77");
  list->SetTextCallback(nullptr);
  row->SetColumnText(1, u"plain");
  EXPECT_EQ(row->GetColumnText(1), u"plain");
  EXPECT_EQ(row->GetColumnText(5), u"");
}

TEST_F(UiFixture, SinkMayClearTheListWhileItsRowIsClicked) {
  Load(u"<VerticalLayout><List name='list'/></VerticalLayout>");
  auto* list = Find<CListUI>(u"list");
  list->Add(new CListLabelElementUI());
  manager.UpdateLayout();
  sink.onNotify = [list](TNotifyUI& msg) {
    if (msg.sType == u"itemselect") list->RemoveAll();
  };
  Click(list->GetItem(0));
  EXPECT_EQ(sink.Types(), u"itemselect");
  EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(UiFixture, ComboSelectsAndReportsFromItself) {
  Load(
      u"<VerticalLayout><Combo name='combo' dropboxsize='0,200'>"
      u"<ListLabelElement name='-1' text='All'/><ListLabelElement "
      u"text='News'/></Combo></VerticalLayout>");
  auto* combo = Find<CComboUI>(u"combo");
  EXPECT_EQ(combo->GetDropBoxSize(), (UiSize{0, 200}));
  ASSERT_EQ(combo->GetItemCount(), 2);
  EXPECT_EQ(manager.FindControl(u"-1"), combo->GetItemAt(0));
  EXPECT_TRUE(combo->SelectItem(1));
  EXPECT_EQ(combo->GetText(), u"News");
  ASSERT_EQ(sink.Types(), u"itemselect");
  EXPECT_EQ(sink.seen[0].sender, combo);
  // A click on a drop-down row selects it (the window system routes it there).
  UiEvent press;
  press.type = UiEvent::kButtonDown;
  combo->GetItemAt(0)->DoEvent(press);
  EXPECT_EQ(combo->GetCurSel(), 0);
  combo->RemoveAll();
  EXPECT_EQ(combo->GetText(), u"");
}

// Lists and combo boxes read one set of item attributes: every one of them
// reaches the rows' look of both, and a value that does not parse is
// refused by both and leaves the look as it was.
TEST_F(UiFixture, ListsAndCombosShareTheItemAttributes) {
  const char16_t* items =
      u" itemheight='31' itemtextcolor='#FF010203' itembkcolor='#FF040506'"
      u" itemhotbkcolor='#FF070809' itemselectedbkcolor='#FF0A0B0C'"
      u" itemselectedtextcolor='#FF0D0E0F' itemfont='2' itemalign='right' columns='30,40'";
  Load((u"<VerticalLayout><List name='list'" + Text(items) + u"/><Combo name='combo'" +
        Text(items) + u"/></VerticalLayout>")
           .c_str());
  for (CControlUI* owner : {manager.FindControl(u"list"), manager.FindControl(u"combo")}) {
    ASSERT_NE(owner, nullptr);
    SCOPED_TRACE(TextToUtf8(owner->GetName()));
    const UiListInfo& info = dynamic_cast<IListOwnerUI*>(owner)->GetListInfo();
    EXPECT_EQ(info.itemHeight, 31);
    EXPECT_EQ(info.itemTextColor, 0xFF010203u);
    EXPECT_EQ(info.itemBkColor, 0xFF040506u);
    EXPECT_EQ(info.hotBkColor, 0xFF070809u);
    EXPECT_EQ(info.selectedBkColor, 0xFF0A0B0Cu);
    EXPECT_EQ(info.selectedTextColor, 0xFF0D0E0Fu);
    EXPECT_EQ(info.itemFont, 2);
    EXPECT_EQ(info.itemAlign & (kAlignCenter | kAlignRight), unsigned{kAlignRight});
    EXPECT_EQ(info.columnWidths, (std::vector<int>{30, 40}));
    for (const char16_t* bad : {u"itemalign", u"columns", u"itemtextcolor", u"itemheight"}) {
      EXPECT_FALSE(owner->SetAttribute(bad, u"nonsense")) << TextToUtf8(bad);
    }
    EXPECT_EQ(info.itemTextColor, 0xFF010203u);
    EXPECT_EQ(info.itemHeight, 31);
    EXPECT_EQ(info.itemAlign & (kAlignCenter | kAlignRight), unsigned{kAlignRight});
    EXPECT_EQ(info.columnWidths, (std::vector<int>{30, 40}));
  }
}

// The rows of a combo box draw in its item alignment and columns, as a
// list's rows do: the drop-down window lays them out and paints them.
TEST_F(UiFixture, ComboRowsDrawInTheItemAlignmentAndColumns) {
  Load(
      u"<VerticalLayout><Combo name='combo' itemalign='center' columns='30,40'"
      u" itemtextcolor='#FF102030'>"
      u"<ListTextElement name='row'/></Combo></VerticalLayout>");
  auto* row = Find<CListTextElementUI>(u"row");
  ASSERT_NE(row, nullptr);
  row->SetColumnText(0, u"7");
  row->SetColumnText(1, u"News");
  row->Arrange(UiRect{0, 0, 200, 22});
  RecordingCanvas canvas;
  row->Paint(canvas, UiRect{0, 0, 200, 22});
  ASSERT_EQ(canvas.drawn.size(), 2u);
  // Each column's cell, less the row's text padding of 4 each side.
  EXPECT_EQ(canvas.drawn[0].text, u"7");
  EXPECT_EQ(canvas.drawn[0].rect, (UiRect{4, 0, 26, 22}));
  EXPECT_EQ(canvas.drawn[1].text, u"News");
  EXPECT_EQ(canvas.drawn[1].rect, (UiRect{34, 0, 66, 22}));
  for (const RecordingCanvas::Drawn& d : canvas.drawn) {
    EXPECT_EQ(d.align & (kAlignCenter | kAlignRight), unsigned{kAlignCenter});
    EXPECT_EQ(d.color, 0xFF102030u);
  }
}

// A row draws in its owner's look for its state without taking that look
// over as its own: its text colour, font and alignment stay what the skin
// or the application gave it, and a later owner's look is not hidden by an
// earlier paint.
TEST_F(UiFixture, PaintingARowLeavesItsOwnAttributesAsTheyWere) {
  Load(
      u"<VerticalLayout><List name='list' itemtextcolor='#FF111111'"
      u" itemselectedtextcolor='#FF222222' itemfont='1' itemalign='right'>"
      u"<ListLabelElement name='plain' text='a' textcolor='#FF333333' align='center'/>"
      u"<ListLabelElement name='ownfont' text='b' font='0'/>"
      u"</List></VerticalLayout>");
  auto* list = Find<CListUI>(u"list");
  auto* plain = Find<CListElementUI>(u"plain");
  auto* ownFont = Find<CListElementUI>(u"ownfont");
  ASSERT_TRUE(list && plain && ownFont);
  const UiColor colourBefore = plain->GetTextColor();
  const unsigned alignBefore = plain->GetTextAlign();
  const int fontBefore = plain->GetFont();
  list->SelectItem(0);
  RecordingCanvas selected;
  list->Paint(selected, UiRect{0, 0, 400, 300});
  ASSERT_EQ(selected.drawn.size(), 2u);
  EXPECT_EQ(selected.drawn[0].color, 0xFF222222u);
  EXPECT_EQ(selected.drawn[0].font, 1);
  EXPECT_EQ(selected.drawn[0].align & (kAlignCenter | kAlignRight), unsigned{kAlignRight});
  EXPECT_EQ(selected.drawn[1].color, 0xFF111111u);
  EXPECT_EQ(selected.drawn[1].font, 0);  // the row's own font comes first
  EXPECT_EQ(plain->GetTextColor(), colourBefore);
  EXPECT_EQ(plain->GetTextAlign(), alignBefore);
  EXPECT_EQ(plain->GetFont(), fontBefore);
  EXPECT_EQ(ownFont->GetFont(), 0);
  // The list's font changes after the first paint: the row follows it.
  list->GetListInfo().itemFont = 2;
  list->SelectItem(1);
  RecordingCanvas later;
  list->Paint(later, UiRect{0, 0, 400, 300});
  ASSERT_EQ(later.drawn.size(), 2u);
  EXPECT_EQ(later.drawn[0].color, 0xFF111111u);
  EXPECT_EQ(later.drawn[0].font, 2);
  EXPECT_EQ(later.drawn[1].color, 0xFF222222u);
}

// A window system that hosts every class identifier but "{missing}" and
// records where its hosts were placed.
struct HostLog {
  std::vector<Text> clsids;
  std::vector<std::pair<UiRect, bool>> places;
  int destroyed = 0;
};

class FakeHost : public IActiveXHostUI {
 public:
  explicit FakeHost(HostLog& log) : log_(log) {}
  ~FakeHost() override { ++log_.destroyed; }
  void Place(const UiRect& rect, bool visible) override { log_.places.push_back({rect, visible}); }

 private:
  HostLog& log_;
};

class HostingManager : public CControlManagerUI {
 public:
  void CreateActiveXHost(CActiveXUI* control) override {
    log.clsids.push_back(control->GetClsid());
    if (control->GetClsid() != u"{missing}") control->SetHost(std::make_unique<FakeHost>(log));
  }
  HostLog log;
};

// Hosted controls follow their placeholder: its rectangle after each layout,
// hidden with a hidden tab page, and released with the placeholder.
TEST(ActiveXPlaceholder, HostFollowsLayoutAndVisibilityAndGoesWithThePlaceholder) {
  HostingManager manager;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root = builder.CreateFromText(
      u"<Window><TabLayout name='tabs'>"
      u"<VerticalLayout><Control height='10'/><ActiveX name='player' "
      u"clsid='{good}'/></VerticalLayout>"
      u"<ActiveX name='none' clsid='{missing}'/></TabLayout></Window>",
      &manager);
  ASSERT_NE(root, nullptr);
  manager.SetClientSize({200, 100});
  ASSERT_TRUE(manager.AttachDialog(std::move(root)));
  ASSERT_EQ(manager.log.clsids, (std::vector<Text>{u"{good}", u"{missing}"}));
  auto* player = static_cast<CActiveXUI*>(manager.FindControl(u"player"));
  auto* none = static_cast<CActiveXUI*>(manager.FindControl(u"none"));
  ASSERT_NE(player->GetHost(), nullptr);
  EXPECT_EQ(none->GetHost(), nullptr);
  ASSERT_FALSE(manager.log.places.empty());
  EXPECT_EQ(manager.log.places.back().first, (UiRect{0, 10, 200, 100}));
  EXPECT_TRUE(manager.log.places.back().second);

  // The placeholder itself stays visible; its page is hidden.
  static_cast<CTabLayoutUI*>(manager.FindControl(u"tabs"))->SelectItem(1);
  manager.UpdateLayout();
  EXPECT_FALSE(manager.log.places.back().second);
  EXPECT_TRUE(player->IsVisible());

  manager.SetClientSize({300, 150});
  static_cast<CTabLayoutUI*>(manager.FindControl(u"tabs"))->SelectItem(0);
  manager.UpdateLayout();
  EXPECT_EQ(manager.log.places.back().first, (UiRect{0, 10, 300, 150}));
  EXPECT_TRUE(manager.log.places.back().second);

  // A new class identifier replaces the hosted control.
  player->SetClsid(u"{other}");
  EXPECT_EQ(manager.log.destroyed, 1);
  EXPECT_EQ(manager.log.clsids.back(), u"{other}");

  static_cast<CContainerUI*>(player->GetParent())->Remove(player);
  EXPECT_EQ(manager.log.destroyed, 2);
  EXPECT_EQ(manager.GetActiveXControls(), (std::vector<CActiveXUI*>{none}));
}

}  // namespace
}  // namespace kavrel
