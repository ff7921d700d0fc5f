#include "ui/combo.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/list.h"
#include "ui/testing/control_fixture.h"

namespace kavrel {
namespace {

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
  // The rows show the selection.
  EXPECT_TRUE(static_cast<CListElementUI*>(combo->GetItemAt(0))->IsSelected());
  EXPECT_FALSE(static_cast<CListElementUI*>(combo->GetItemAt(1))->IsSelected());
  combo->RemoveAll();
  EXPECT_EQ(combo->GetText(), u"");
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

}  // namespace
}  // namespace kavrel
