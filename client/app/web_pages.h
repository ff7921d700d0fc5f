// Opening the service's web pages in the system browser: the register, lost
// password and account pages (login_form.h decides their addresses), used
// by the login window and the main window's account buttons.
//
// A page opens through the shell seam as the browser program "iexplore.exe"
// with the address as its parameter; when the shell refuses that, the
// address itself is opened (the system's default browser). A page whose
// base setting is empty shows "WND_BUT_NOHOMEURL" in an error message box.
// User-interface thread.
#pragma once

#include "client/service/login_form.h"
#include "common/platform/effects.h"
#include "common/platform/text.h"

namespace kavrel {

// "open" on the browser program with `address`, or on the address itself
// when the shell answers an error.
void OpenWebPage(Shell& shell, const Text& address, NativeWindow owner = kNoWindow);

// Opens `page` or shows why it cannot; nothing for WebPageStatus::kNothing.
void OpenServicePage(const Effects& effects, const WebPage& page, NativeWindow owner = kNoWindow);

}  // namespace kavrel
