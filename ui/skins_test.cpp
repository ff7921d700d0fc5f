// The skin files the client ships: each builds cleanly and has the named
// controls its window looks up, of the kinds the window uses.
#include <gtest/gtest.h>

#include <string>

#include "ui/builder.h"
#include "ui/manager.h"

namespace kavrel {
namespace {

struct Named {
  const char16_t* names;  // separated by spaces
  const char16_t* cls;
};

struct Skin {
  const char16_t* file;
  std::vector<Named> controls;
};

std::vector<Text> Split(const char16_t* names) {
  std::vector<Text> out;
  Text all = names;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(u' ', start);
    if (end == Text::npos) end = all.size();
    if (end > start) out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

class ShippedSkins : public ::testing::Test {
 protected:
  void SetUp() override {
    CControlManagerUI::SetResourcePath(AsciiToText(std::string(KAVREL_SOURCE_DIR) + "/install/skin/Default/"));
  }
  void TearDown() override { CControlManagerUI::SetResourcePath(u""); }
};

TEST_F(ShippedSkins, EveryWindowFindsItsNamedControls) {
  const Skin skins[] = {
      {u"TrayMenuSkin.xml", {{u"aboutbtn appsbtn upgradebtn restorebtn closebtn", u"ButtonUI"}}},
      {u"AboutDlgSkin.xml", {{u"closebtn homepage", u"ButtonUI"}}},
      {u"ForcedUpgradeSkin.xml", {{u"closebtn upgradebtn", u"ButtonUI"}}},
      {u"AppSkin.xml", {{u"closebtn", u"ButtonUI"}, {u"iewnd", u"WebBrowserUI"}}},
      {u"AdSend.xml", {{u"BtnClose", u"ButtonUI"}, {u"iewnd", u"WebBrowserUI"}}},
      {u"LoginSkin.xml",
       {{u"logintab", u"TabLayoutUI"},
        {u"storelogin applogin", u"OptionUI"},
        {u"ideditstore pwdeditstore ideditapp pwdeditapp", u"EditUI"},
        {u"savepwdstore nosavepwdstore changesavebtnstore savepwdapp nosavepwdapp changesavebtnapp loginbtnstore "
         u"loginbtnapp cancelbtnstore cancelbtnapp closebtn regbtnstore findbtnstore",
         u"ButtonUI"},
        {u"errmsg", u"LabelUI"}}},
      {u"AuthDlg.xml",
       {{u"regagreement errmsg", u"LabelUI"}, {u"noreadbut readbut authbut cancel closebtn", u"ButtonUI"}}},
      {u"UserChannelPanel.xml",
       {{u"channellist", u"ListUI"},
        {u"search sort closebtn", u"ButtonUI"},
        {u"keyword", u"EditUI"},
        {u"typelist", u"ComboUI"},
        {u"totalnum", u"LabelUI"}}},
  };
  for (const Skin& skin : skins) {
    SCOPED_TRACE(TextToUtf8(skin.file));
    CControlManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skin.file, &manager);
    ASSERT_NE(root, nullptr) << TextToUtf8(builder.LastError());
    ASSERT_TRUE(manager.AttachDialog(root));
    for (const Text& w : builder.Warnings()) ADD_FAILURE() << TextToUtf8(w);
    EXPECT_GT(manager.GetInitSize().cx, 0);
    EXPECT_GT(manager.GetInitSize().cy, 0);
    for (const Named& n : skin.controls) {
      for (const Text& name : Split(n.names)) {
        CControlUI* control = manager.FindControl(name);
        ASSERT_NE(control, nullptr) << TextToUtf8(name);
        EXPECT_EQ(control->GetClass(), n.cls) << TextToUtf8(name);
      }
    }
  }
}

// The start states the windows build on: of each pair of indicator buttons
// one shows, the authorise button waits for the agreement, the login tabs
// start on the store account.
TEST_F(ShippedSkins, PairedIndicatorsStartWithOneShown) {
  CControlManagerUI login;
  CDialogBuilder builder;
  ASSERT_TRUE(login.AttachDialog(builder.Create(u"LoginSkin.xml", &login)));
  for (const char16_t* tab : {u"store", u"app"}) {
    EXPECT_FALSE(login.FindControl(u"savepwd" + Text(tab))->IsVisible());
    EXPECT_TRUE(login.FindControl(u"nosavepwd" + Text(tab))->IsVisible());
  }
  EXPECT_EQ(static_cast<CTabLayoutUI*>(login.FindControl(u"logintab"))->GetCurSel(), 0);
  EXPECT_TRUE(static_cast<COptionUI*>(login.FindControl(u"storelogin"))->IsSelected());

  CControlManagerUI auth;
  ASSERT_TRUE(auth.AttachDialog(builder.Create(u"AuthDlg.xml", &auth)));
  EXPECT_TRUE(auth.FindControl(u"noreadbut")->IsVisible());
  EXPECT_FALSE(auth.FindControl(u"readbut")->IsVisible());
  EXPECT_FALSE(auth.FindControl(u"authbut")->IsEnabled());
}

}  // namespace
}  // namespace kavrel
