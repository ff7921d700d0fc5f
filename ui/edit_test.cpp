#include "ui/edit.h"

#include <gtest/gtest.h>

#include "ui/testing/control_fixture.h"

namespace kavrel {
namespace {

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

// Pastes and the input method's composition reach the focused control only
// when it takes typed text.
TEST_F(UiFixture, OnlyAFocusedEditBoxIsTheTextInput) {
  Load(
      u"<VerticalLayout><Edit name='e' height='24'/><List name='list' height='40'/>"
      u"<Button name='b' height='24'/></VerticalLayout>");
  EXPECT_EQ(manager.GetFocusedTextInput(), nullptr);  // nothing has the focus
  auto* e = Find<CEditUI>(u"e");
  Click(e);
  ITextInputUI* input = manager.GetFocusedTextInput();
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->InsertText(u"ab"));
  EXPECT_EQ(e->GetText(), u"ab");
  EXPECT_EQ(input->GetCaretRect(), e->GetCaretRect());
  Find(u"list")->SetFocus();
  EXPECT_EQ(manager.GetFocusedTextInput(), nullptr);
  EXPECT_EQ(Find(u"b")->GetTextInput(), nullptr);
}

}  // namespace
}  // namespace kavrel
