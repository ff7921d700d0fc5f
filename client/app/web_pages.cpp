/*
 * Opens a web page through the shell: first the browser program with the address as its parameter,
 * then the address itself if that fails. OpenServicePage picks between opening the page, an error
 * box with the looked-up text, or nothing, according to the page's status.
 */
#include "client/app/web_pages.h"

#include "common/text/text_table.h"

namespace kavrel {

namespace {
constexpr char16_t kBrowserProgram[] = u"iexplore.exe";
constexpr char16_t kNoPageTextKey[] = u"WND_BUT_NOHOMEURL";
}  // namespace

void OpenWebPage(Shell& shell, const Text& address, NativeWindow owner) {
  ShellOpenRequest browser;
  browser.target = kBrowserProgram;
  browser.parameters = address;
  browser.owner = owner;
  // Only an open that the shell reports as failed falls through to opening the address directly.
  if (ShellOpenSucceeded(shell.Open(browser))) return;
  ShellOpenRequest direct;
  direct.target = address;
  direct.owner = owner;
  shell.Open(direct);
}

void OpenServicePage(const Effects& effects, const WebPage& page, NativeWindow owner) {
  switch (page.status) {
    case WebPageStatus::kOpen: OpenWebPage(*effects.shell, page.address, owner); return;
    case WebPageStatus::kNoBaseAddress: {
      MessageBoxRequest request;
      request.text = TextTable::Instance().Lookup(kNoPageTextKey);
      request.icon = MessageIcon::Error;
      request.owner = owner;
      effects.messageBoxes->Show(request);
      return;
    }
    case WebPageStatus::kNothing: return;
  }
}

}  // namespace kavrel
