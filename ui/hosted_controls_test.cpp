#include "ui/hosted_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ui/builder.h"
#include "ui/layouts.h"
#include "ui/manager.h"

namespace kavrel {
namespace {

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

// A window system with a host of its own for web browsers.
class BrowserHostingManager : public HostingManager {
 public:
  void CreateWebBrowserHost(CWebBrowserUI* control) override {
    homePages.push_back(control->GetHomePage());
    HostingManager::CreateActiveXHost(control);
  }
  std::vector<Text> homePages;
};

// A web browser placeholder asks for a browser host, the others for a plain
// one, also when a new class identifier replaces the host; a window system
// without browser hosts hosts it as any other control.
TEST(ActiveXPlaceholder, AWebBrowserAsksForABrowserHost) {
  const Text skin =
      u"<Window><VerticalLayout><ActiveX name='player' clsid='{good}'/>"
      u"<WebBrowser name='web' homepage='about:blank'/></VerticalLayout></Window>";
  BrowserHostingManager manager;
  CDialogBuilder builder;
  ASSERT_TRUE(manager.AttachDialog(builder.CreateFromText(skin, &manager)));
  auto* player = static_cast<CActiveXUI*>(manager.FindControl(u"player"));
  auto* web = static_cast<CWebBrowserUI*>(manager.FindControl(u"web"));
  ASSERT_TRUE(player && web);
  EXPECT_EQ(manager.homePages, std::vector<Text>{u"about:blank"});
  EXPECT_EQ(manager.log.clsids.size(), 2u);
  EXPECT_NE(web->GetHost(), nullptr);
  web->SetClsid(u"{other}");
  EXPECT_EQ(manager.homePages.size(), 2u);
  player->SetClsid(u"{third}");
  EXPECT_EQ(manager.homePages.size(), 2u);
  EXPECT_EQ(manager.log.clsids.back(), u"{third}");

  HostingManager plain;
  ASSERT_TRUE(plain.AttachDialog(builder.CreateFromText(skin, &plain)));
  auto* plainWeb = static_cast<CWebBrowserUI*>(plain.FindControl(u"web"));
  ASSERT_NE(plainWeb, nullptr);
  EXPECT_NE(plainWeb->GetHost(), nullptr);
  EXPECT_EQ(plain.log.clsids.back(), plainWeb->GetClsid());
}

}  // namespace
}  // namespace kavrel
