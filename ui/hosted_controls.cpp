/*
 * Keeps ActiveX placeholders registered with the manager they belong to and lets each kind ask for
 * its own host through RequestHost. On a change of manager, and on destruction, the host is
 * released before the placeholder is unregistered. Changing the class identifier while attached
 * releases the host and asks again. SyncHost passes the placeholder's rectangle and its visibility
 * in the tree to the host.
 */
#include "ui/hosted_controls.h"

#include "ui/control_attributes.h"
#include "ui/manager.h"

namespace kavrel {

CActiveXUI::~CActiveXUI() {
  // The hosted control goes before the placeholder leaves its manager.
  host_.reset();
  if (manager_) manager_->RemoveActiveX(this);
}

void CActiveXUI::SetClsid(TextView clsid) {
  // Setting the same identifier again keeps the current host instead of destroying and recreating
  // it.
  if (clsid_ == clsid) return;
  clsid_ = Text(clsid);
  if (manager_) {
    // The old host goes before the new request, so a class that cannot be created leaves no host
    // rather than the old one.
    host_.reset();
    RequestHost(*manager_);
  }
}

void CActiveXUI::RequestHost(CControlManagerUI& manager) { manager.CreateActiveXHost(this); }

bool CActiveXUI::SetAttribute(TextView name, TextView value) {
  if (name == u"clsid") {
    SetClsid(value);
    return true;
  }
  return CControlUI::SetAttribute(name, value);
}

void CActiveXUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  CControlManagerUI* old = manager_;
  // Only a real change of manager drops the host. A call with the same manager, such as a move to
  // another parent, keeps both the host and the registration.
  if (old && old != manager) {
    // The host is a child of the old manager's window.
    host_.reset();
    old->RemoveActiveX(this);
  }
  CControlUI::SetManager(manager, parent);
  // Registers only with a new, non-null manager, so repeated calls never add the placeholder
  // twice.
  if (manager && manager != old) manager->AddActiveX(this);
}

void CActiveXUI::SetHost(std::unique_ptr<IActiveXHostUI> host) {
  // A new host is placed at once rather than waiting for the next layout.
  host_ = std::move(host);
  SyncHost();
}

bool CActiveXUI::IsShownInTree() const {
  // Any hidden ancestor, such as an unselected tab page, hides the host even while the placeholder
  // itself is visible.
  for (const CControlUI* c = this; c; c = c->GetParent()) {
    if (!c->IsVisible()) return false;
  }
  return true;
}

void CActiveXUI::SyncHost() {
  if (host_) host_->Place(pos_, IsShownInTree());
}

// The class identifier of the platform's web browser control.
CWebBrowserUI::CWebBrowserUI() { SetClsid(u"{8856F961-340A-11D0-A96B-00C04FD705A2}"); }

bool CWebBrowserUI::SetAttribute(TextView name, TextView value) {
  if (name == u"homepage") {
    homePage_ = Text(value);
    return true;
  }
  return CActiveXUI::SetAttribute(name, value);
}

// Web browsers ask for a browser host in place of the plain ActiveX one, including when the
// identifier changes.
void CWebBrowserUI::RequestHost(CControlManagerUI& manager) { manager.CreateWebBrowserHost(this); }

}  // namespace kavrel
