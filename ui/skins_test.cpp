// The skin files the client ships: each builds cleanly and has the named
// controls its window looks up, of the kinds the window uses.
#include <gtest/gtest.h>

#include <string>

#include "common/platform/files.h"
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
    CControlManagerUI::SetResourcePath(
        AsciiToText(std::string(KAVREL_SOURCE_DIR) + "/install/skin/Default/"));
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
        {u"savepwdstore nosavepwdstore changesavebtnstore savepwdapp nosavepwdapp changesavebtnapp "
         u"loginbtnstore "
         u"loginbtnapp cancelbtnstore cancelbtnapp closebtn regbtnstore findbtnstore",
         u"ButtonUI"},
        {u"errmsg", u"LabelUI"}}},
      {u"AuthDlg.xml",
       {{u"regagreement errmsg", u"LabelUI"},
        {u"noreadbut readbut authbut cancel closebtn", u"ButtonUI"}}},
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
    std::unique_ptr<CControlUI> root = builder.Create(skin.file, &manager);
    ASSERT_NE(root, nullptr) << TextToUtf8(builder.LastError());
    ASSERT_TRUE(manager.AttachDialog(std::move(root)));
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

// Symbol marks that the fonts of a Korean viewer's system (the Gulim and
// Nanum families) do not have and draw as empty boxes: the ballot boxes, the
// dingbats (check marks, crosses) and the small triangles. Skins draw such
// marks as pictures, and the toolkit draws its own as shapes.
bool IsMissingSymbol(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kMissing[] = {
      {0x25B4, 0x25B5}, {0x25B8, 0x25B9}, {0x25BE, 0x25BF}, {0x25C2, 0x25C3},  // small triangles
      {0x2610, 0x2612},                                                        // ballot boxes
      {0x2700, 0x27BF},                                                        // dingbats
  };
  for (const Range& r : kMissing) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

// Every character of a skin file, its character references resolved.
std::u32string SkinCharacters(const std::string& utf8) {
  std::u32string out;
  const Text text = Utf8ToText(utf8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, u"&#") == 0) {
      const size_t end = text.find(u';', i);
      const bool hex = i + 2 < text.size() && (text[i + 2] == u'x' || text[i + 2] == u'X');
      if (end != Text::npos) {
        const std::string digits =
            TextToUtf8(text.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2)));
        out.push_back(static_cast<char32_t>(std::stoul(digits, nullptr, hex ? 16 : 10)));
        i = end;
        continue;
      }
    }
    out.push_back(text[i]);  // the marks in question are all in the BMP
  }
  return out;
}

TEST_F(ShippedSkins, NoTextUsesASymbolTheSystemFontsLack) {
  for (const char* file :
       {"MainUI.xml", "LoginSkin.xml", "AuthDlg.xml", "AppSkin.xml", "AboutDlgSkin.xml",
        "AdSend.xml", "ForcedUpgradeSkin.xml", "TrayMenuSkin.xml", "UserChannelPanel.xml"}) {
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(
        AsciiToText(std::string(KAVREL_SOURCE_DIR) + "/install/skin/Default/" + file), bytes))
        << file;
    for (char32_t c : SkinCharacters(bytes)) {
      EXPECT_FALSE(IsMissingSymbol(c)) << file << ": U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

}  // namespace
}  // namespace kavrel
