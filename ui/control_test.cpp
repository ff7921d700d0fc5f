#include "ui/control.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/testing/control_fixture.h"

namespace kavrel {
namespace {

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

// Sinks are listed once each and hear a notification in the order they were
// added; a sink that an earlier one removes while it handles a
// notification hears none of it.
TEST_F(UiFixture, SinksHearEachNotificationOnceInTheirOrder) {
  Load(u"<HorizontalLayout><Button name='b'/></HorizontalLayout>");
  RecordingSink second, third;
  EXPECT_FALSE(manager.AddNotifier(&sink));  // Load added it
  EXPECT_FALSE(manager.AddNotifier(nullptr));
  EXPECT_TRUE(manager.AddNotifier(&second));
  EXPECT_TRUE(manager.AddNotifier(&third));
  std::vector<const RecordingSink*> heard;
  sink.onNotify = [&](TNotifyUI&) { heard.push_back(&sink); };
  second.onNotify = [&](TNotifyUI&) {
    heard.push_back(&second);
    manager.RemoveNotifier(&third);
  };
  third.onNotify = [&](TNotifyUI&) { heard.push_back(&third); };
  Click(Find(u"b"));
  EXPECT_EQ(heard, (std::vector<const RecordingSink*>{&sink, &second}));
  EXPECT_FALSE(manager.RemoveNotifier(&third));
  EXPECT_TRUE(manager.RemoveNotifier(&sink));
  Click(Find(u"b"));
  EXPECT_EQ(heard, (std::vector<const RecordingSink*>{&sink, &second, &second}));
}

}  // namespace
}  // namespace kavrel
