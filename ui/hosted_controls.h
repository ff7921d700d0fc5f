// Placeholders of hosted ActiveX controls and of the web browser.
#pragma once

#include <memory>

#include "ui/control.h"

namespace kavrel {

// What the window system attaches to an ActiveX placeholder: the container
// that holds the hosted control in a child window. The placeholder owns it.
class IActiveXHostUI {
 public:
  virtual ~IActiveXHostUI() = default;
  // Keeps the hosted control on the placeholder's rectangle (client
  // coordinates of the window) and shows or hides it.
  virtual void Place(const UiRect& rect, bool visible) = 0;
};

// Placeholder of a hosted ActiveX control. When the placeholder joins a
// manager that has a window, the manager makes the host for its class
// identifier (see CControlManagerUI::CreateActiveXHost); a class that cannot
// be created leaves the placeholder without a host, drawn as a plain
// control. After every layout the host follows the placeholder: its
// rectangle, and visible only while the placeholder and all its parents are.
class CActiveXUI : public CControlUI {
 public:
  ~CActiveXUI() override;
  TextView GetClass() const override { return u"ActiveXUI"; }
  const Text& GetClsid() const { return clsid_; }
  // A new class identifier replaces the hosted control of an attached
  // placeholder.
  void SetClsid(TextView clsid);
  bool SetAttribute(TextView name, TextView value) override;
  void SetManager(CControlManagerUI* manager, CControlUI* parent) override;

  // Asks `manager` for the host this kind of placeholder takes: a plain
  // hosted control (CControlManagerUI::CreateActiveXHost) or, for the web
  // browser, a browser (CreateWebBrowserHost).
  virtual void RequestHost(CControlManagerUI& manager);

  // Null while nothing is hosted.
  IActiveXHostUI* GetHost() const { return host_.get(); }
  void SetHost(std::unique_ptr<IActiveXHostUI> host);
  // Visible itself and inside visible parents.
  bool IsShownInTree() const;
  // Moves, shows or hides the host to match the placeholder.
  void SyncHost();

 private:
  Text clsid_;
  std::unique_ptr<IActiveXHostUI> host_;
};

class CWebBrowserUI : public CActiveXUI {
 public:
  CWebBrowserUI();
  TextView GetClass() const override { return u"WebBrowserUI"; }
  const Text& GetHomePage() const { return homePage_; }
  bool SetAttribute(TextView name, TextView value) override;
  void RequestHost(CControlManagerUI& manager) override;

 private:
  Text homePage_;
};

}  // namespace kavrel
