/*
 * Tests buttons and options through UiFixture. Load builds a skin into the fixture's manager, Find
 * looks a control up by name, Click and DoubleClick send mouse input, and sink records
 * notifications, compared as space-separated type lists.
 */
#include "ui/buttons.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/testing/control_fixture.h"

namespace kavrel {
namespace {

TEST_F(UiFixture, ButtonClicksOnlyWhenReleasedOverIt) {
  Load(
      u"<HorizontalLayout><Button name='ok'/><Button name='off' "
      u"enabled='false'/></HorizontalLayout>");
  CControlUI* ok = Find(u"ok");
  Click(ok);
  ASSERT_EQ(sink.Types(), u"click");
  EXPECT_EQ(sink.seen[0].sender, ok);

  manager.MouseDown(Centre(ok));
  // The release falls outside the button, so it is no longer pushed and sends no click. The
  // disabled button sends nothing.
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
  // Clicking b gives "click", then "selectchanged" from b. a is cleared without a notification of
  // its own.
  Click(b);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  ASSERT_EQ(sink.Types(), u"click selectchanged");
  EXPECT_EQ(sink.seen[1].sender, b);

  // Clicking the selected one again changes nothing.
  sink.seen.clear();
  Click(b);
  EXPECT_EQ(sink.Types(), u"click");

  // A direct Selected call notifies from c and clears b.
  c->Selected(true);
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(sink.seen.back().sender, c);

  auto* free = Find<COptionUI>(u"free");
  // The ungrouped option toggles on, then off, each time with "selectchanged", and leaves c
  // selected.
  Click(free);
  Click(free);
  EXPECT_FALSE(free->IsSelected());
  EXPECT_TRUE(c->IsSelected());
  EXPECT_EQ(sink.Types(), u"click selectchanged click selectchanged click selectchanged");
}

TEST_F(UiFixture, MultilineTextBreaksFromTheTop) {
  Load(
      u"<VerticalLayout><Label name='m' align='center' multiline='true'/><Label "
      u"name='s'/></VerticalLayout>");
  // A multiline label keeps only the written alignment, while a plain label gets left, vertical
  // centre and single line.
  EXPECT_EQ(Find(u"m")->GetTextAlign(), unsigned(kAlignCenter));
  EXPECT_EQ(Find(u"s")->GetTextAlign(), unsigned(kAlignLeft | kAlignVCenter | kAlignSingleLine));
}

// An option is in its group while it is in the tree, once however often it
// joins; the group goes with its last option.
TEST_F(UiFixture, AnOptionGroupGoesWithItsLastOption) {
  Load(
      u"<HorizontalLayout name='row'><Option name='a' group='g'/><Option name='b' group='g'/>"
      u"</HorizontalLayout>");
  auto* row = Find<CContainerUI>(u"row");
  auto* a = Find<COptionUI>(u"a");
  ASSERT_NE(manager.GetOptionGroup(u"g"), nullptr);
  EXPECT_EQ(manager.GetOptionGroup(u"g")->size(), 2u);
  // Setting the same group again keeps a single membership.
  a->SetAttribute(u"group", u"g");  // joining again changes nothing
  EXPECT_EQ(manager.GetOptionGroup(u"g")->size(), 2u);
  row->Remove(a);
  ASSERT_NE(manager.GetOptionGroup(u"g"), nullptr);
  EXPECT_EQ(*manager.GetOptionGroup(u"g"), std::vector<COptionUI*>{Find<COptionUI>(u"b")});
  // Removing the last member drops the group, so the lookup gives null.
  row->RemoveAll();
  EXPECT_EQ(manager.GetOptionGroup(u"g"), nullptr);
}

}  // namespace
}  // namespace kavrel
