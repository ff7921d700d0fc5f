/*
 * Tests CDialogBuilder from end to end: a full skin loaded from test data, structural faults that
 * must give null and an error, small faults turned into warnings, caller-made tags, first-value
 * handling of repeated attributes, and StartTagAttributeNames. Most cases build from inline text
 * and then look at the tree through manager.FindControl or root->Find.
 */
#include "ui/builder.h"

#include <gtest/gtest.h>

#include "ui/manager.h"

namespace kavrel {
namespace {

Text TestData(const char* name) {
  // The source directory is fixed at build time, so the test data is found whatever the working
  // directory is.
  return AsciiToText(std::string(KAVREL_SOURCE_DIR) + "/ui/testdata/" + name);
}

TEST(DialogBuilder, BuildsEveryKindWithItsClassAndTheWindowAttributes) {
  CControlManagerUI manager;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root = builder.Create(TestData("small.xml"), &manager);
  ASSERT_NE(root, nullptr) << TextToUtf8(builder.LastError());
  // The tree must be attached before the manager can find controls by name.
  ASSERT_TRUE(manager.AttachDialog(std::move(root)));
  EXPECT_TRUE(builder.Warnings().empty());

  struct Case {
    const char16_t* name;
    const char16_t* cls;
  };
  // Each name must resolve to a control of exactly this class. This covers built-in tags nested at
  // several levels.
  const Case cases[] = {
      {u"root", u"VerticalLayoutUI"}, {u"caption", u"HorizontalLayoutUI"},
      {u"title", u"TextUI"},          {u"closebtn", u"ButtonUI"},
      {u"video", u"ContainerUI"},     {u"types", u"ComboUI"},
      {u"-1", u"ListLabelElementUI"}, {u"channels", u"ListUI"},
      {u"user", u"EditUI"},           {u"o1", u"OptionUI"},
      {u"player", u"ActiveXUI"},      {u"iewnd", u"WebBrowserUI"},
  };
  for (const Case& c : cases) {
    CControlUI* control = manager.FindControl(c.name);
    ASSERT_NE(control, nullptr) << TextToUtf8(c.name);
    EXPECT_EQ(control->GetClass(), c.cls) << TextToUtf8(c.name);
  }
  EXPECT_EQ(manager.FindControl(u"title")->GetText(), u"\uCE74\uBC14\uB810 TV");
  EXPECT_EQ(manager.FindControl(u"closebtn")->GetToolTip(), u"Close");
  EXPECT_EQ(manager.FindControl(u"closebtn")->GetFixedWidth(), 30);
  EXPECT_EQ(dynamic_cast<CListUI*>(manager.FindControl(u"channels"))->GetListInfo().itemHeight, 29);
  EXPECT_TRUE(dynamic_cast<COptionUI*>(manager.FindControl(u"o1"))->IsSelected());

  // Each window attribute in the skin must reach its manager setter.
  EXPECT_EQ(manager.GetInitSize(), (UiSize{500, 400}));
  EXPECT_EQ(manager.GetCaptionRect(), (UiRect{0, 0, 0, 30}));
  EXPECT_EQ(manager.GetSizeBox(), (UiRect{4, 5, 6, 7}));
  EXPECT_EQ(manager.GetRoundCorner(), (UiSize{3, 3}));
  EXPECT_EQ(manager.GetMinInfo(), (UiSize{320, 240}));
  // Two Font children give fonts 0 and 1, in document order.
  ASSERT_EQ(manager.GetFontCount(), 2);
  EXPECT_TRUE(manager.GetFont(0).bold);
  EXPECT_EQ(manager.GetFont(0).size, 13);
  EXPECT_EQ(manager.GetFont(-1).face, u"Tahoma");  // the default font
}

// Each case fails at a different stage, and each must leave LastError non-empty.
TEST(DialogBuilder, BrokenStructureFailsTheBuild) {
  struct Case {
    const char* what;
    Text skin;
  };
  Text deep = u"<Window>";
  // Five more levels than kMaxDepth allows. The call for the children of Container number 64 is
  // the first to fail.
  for (int i = 0; i < CDialogBuilder::kMaxDepth + 5; ++i) deep += u"<Container>";
  for (int i = 0; i < CDialogBuilder::kMaxDepth + 5; ++i) deep += u"</Container>";
  deep += u"</Window>";
  // "no root control" fails because Font is skipped under Window. "only unknown controls" fails
  // because Gadget is skipped with a warning. In both cases the holder stays empty.
  const Case cases[] = {
      {"empty", u""},
      {"not XML", u"hello"},
      {"unclosed", u"<Window><VerticalLayout></Window>"},
      {"two top elements", u"<Window><Control/></Window><Window/>"},
      {"no Window", u"<Skin><Control/></Skin>"},
      {"no root control", u"<Window><Font name='x'/></Window>"},
      {"only unknown controls", u"<Window><Gadget/></Window>"},
      {"too deep", deep},
  };
  for (const Case& c : cases) {
    CControlManagerUI manager;
    CDialogBuilder builder;
    EXPECT_EQ(builder.CreateFromText(c.skin, &manager), nullptr) << c.what;
    EXPECT_FALSE(builder.LastError().empty()) << c.what;
  }
  CDialogBuilder builder;
  // Create quotes the resolved path, so the error names the missing file.
  EXPECT_EQ(builder.Create(TestData("no-such-skin.xml"), nullptr), nullptr);
  EXPECT_NE(builder.LastError().find(u"no-such-skin.xml"), Text::npos);
}

TEST(DialogBuilder, SmallFaultsSkipThePieceAndAreListed) {
  CControlManagerUI manager;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(
      builder.CreateFromText(u"<Window size='wide,1' caption='0,0,0,25'>"
                             u"<VerticalLayout name='root'>"
                             u"  <Gadget name='g'><Button name='inside'/></Gadget>"
                             u"  <Button name='b' width='12px' height='20' colour='red' "
                             u"bkimage=\"file='x.png\" visible='nope'>"
                             u"    <Label name='child'/>"
                             u"  </Button>"
                             u"</VerticalLayout></Window>",
                             &manager));
  ASSERT_NE(root, nullptr) << TextToUtf8(builder.LastError());
  // The seven warnings: size='wide,1'; Gadget unknown; four refused Button attributes
  // (width='12px', colour, the broken bkimage, visible='nope'); and Label inside a Button, which
  // holds no children.
  EXPECT_EQ(builder.Warnings().size(), 7u);
  auto* b = root->Find([](CControlUI* c) { return c->GetName() == u"b"; });
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetFixedWidth(), 0);
  EXPECT_EQ(b->GetFixedHeight(), 20);
  EXPECT_TRUE(b->IsVisible());
  EXPECT_TRUE(b->GetBkImage().empty());
  // 'inside' is never built because Gadget's whole subtree is skipped. 'child' is never built
  // because its parent holds no children.
  EXPECT_EQ(root->Find([](CControlUI* c) {
    return c->GetName() == u"inside" || c->GetName() == u"child";
  }),
            nullptr);
  // A failed size leaves the default, while the valid caption is still applied.
  EXPECT_EQ(manager.GetInitSize(), (UiSize{0, 0}));
  EXPECT_EQ(manager.GetCaptionRect(), (UiRect{0, 0, 0, 25}));
}

// Splash is unknown to the table, so only the caller's factory can make it. The manager is null
// here.
TEST(DialogBuilder, CustomTagsComeFromTheCaller) {
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(
      builder.CreateFromText(u"<Window><Splash name='s'/></Window>", nullptr,
                             [](TextView tag) -> std::unique_ptr<CControlUI> {
                               return tag == u"Splash" ? std::make_unique<CLabelUI>() : nullptr;
                             }));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), u"s");
}

// A control's attributes arrive once per name, in the order written, with
// the first value of a repeated name and references decoded.
TEST(DialogBuilder, AttributesComeInOrderWithTheirFirstValue) {
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(
      builder.CreateFromText(u"<Window><Button name='b' text=\"Tom &amp; Jerry&#33;\" name='again' "
                             u"tooltip='t' width='30'/></Window>",
                             nullptr));
  ASSERT_NE(root, nullptr) << TextToUtf8(builder.LastError());
  EXPECT_TRUE(builder.Warnings().empty());
  // The first name wins and 'again' is dropped. The reader decodes the entity and character
  // references.
  EXPECT_EQ(root->GetName(), u"b");
  EXPECT_EQ(root->GetText(), u"Tom & Jerry!");
  EXPECT_EQ(root->GetToolTip(), u"t");
  EXPECT_EQ(root->GetFixedWidth(), 30);

  // The window's own attributes likewise, a bad second value unread.
  CControlManagerUI manager;
  // The builder is reused: warnings from the first build are cleared. The later size values are
  // never parsed, so 'x' gives no warning.
  root = builder.CreateFromText(
      u"<Window size='50,60' caption='0,0,0,9' size='70,80' size='x'><Control/></Window>",
      &manager);
  ASSERT_NE(root, nullptr) << TextToUtf8(builder.LastError());
  EXPECT_TRUE(builder.Warnings().empty());
  EXPECT_EQ(manager.GetInitSize(), (UiSize{50, 60}));
  EXPECT_EQ(manager.GetCaptionRect(), (UiRect{0, 0, 0, 9}));
}

TEST(DialogBuilder, AttributeNamesOfAStartTag) {
  // Covers a name-like text inside a quoted value, an attribute with no value, spaces around '='
  // and a repeated name.
  auto names = StartTagAttributeNames(
      u"<Button name=\"a b\" text='x=\"1\"' float visible = 'true' name='again' />");
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], u"name");
  EXPECT_EQ(names[1], u"text");
  EXPECT_EQ(names[2], u"float");
  EXPECT_EQ(names[3], u"visible");
  EXPECT_TRUE(StartTagAttributeNames(u"<a").empty());
  // An unterminated value still counts its name once.
  EXPECT_EQ(StartTagAttributeNames(u"<a b='unterminated>").size(), 1u);
}

}  // namespace
}  // namespace kavrel
