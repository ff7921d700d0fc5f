#include "ui/list.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "ui/combo.h"
#include "ui/testing/control_fixture.h"

namespace kavrel {
namespace {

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

// The wheel scrolls the list under the mouse, from its rows and its scroll
// bar as from the list itself, three rows a notch; over anything outside a
// list it goes nowhere.
TEST_F(UiFixture, TheWheelScrollsTheListUnderTheMouse) {
  Load(
      u"<VerticalLayout><List name='a' height='100' itemheight='20'/>"
      u"<List name='b' height='100' itemheight='20'/><Edit name='off'/></VerticalLayout>");
  auto* a = Find<CListUI>(u"a");
  auto* b = Find<CListUI>(u"b");
  for (CListUI* list : {a, b}) {
    for (int i = 0; i < 12; ++i) list->Add(new CListLabelElementUI());
  }
  manager.UpdateLayout();
  const UiPoint aRow{10, 50}, bRow{10, 150}, off{10, 250};
  const UiPoint aBar = Centre(a->GetVerticalScrollBar());
  ASSERT_EQ(manager.FindControl(aBar), a->GetVerticalScrollBar());
  struct Case {
    UiPoint at;
    int delta;
    bool taken;
    int aScroll, bScroll;  // afterwards
  };
  const Case cases[] = {
      {aRow, -120, true, 60, 0},    {aBar, -120, true, 120, 0}, {bRow, -240, true, 120, 120},
      {off, -120, false, 120, 120}, {bRow, 120, true, 120, 60}, {aRow, 360, true, 0, 60},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    EXPECT_EQ(manager.Wheel(c.at, c.delta), c.taken);
    EXPECT_EQ(a->GetBody()->GetScrollPos(), c.aScroll);
    EXPECT_EQ(b->GetBody()->GetScrollPos(), c.bScroll);
  }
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

}  // namespace
}  // namespace kavrel
