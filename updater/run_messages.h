// The messages the updater's workers post to its window, beyond the download
// notices of update_notices.h. All lie at WM_USER + 4097 and above; the
// window handles each in its own thread, in the order they were posted.
#pragma once

#include "updater/update_notices.h"

namespace kavrel {

// The version check is about to ask the update server.
constexpr unsigned WM_UPD_LINKING = kWmUser + 4097;  // 5121
// The replacement ended. wParam: 1 when every file of the plan is in place,
// 0 when the replacement failed and put the old files back.
constexpr unsigned WM_UPD_REPLACED = kWmUser + 4105;  // 5129
// The installed version is current.
constexpr unsigned WM_UPD_NO_UPDATE = kWmUser + 4106;  // 5130
// The version file could not be fetched.
constexpr unsigned WM_UPD_VERSION_FAILED = kWmUser + 4107;  // 5131
// The server list could not be fetched.
constexpr unsigned WM_UPD_SERVERLIST_FAILED = kWmUser + 4108;  // 5132

// The version check hands its results over through VersionCheckResults
// (run_threads.h) and tells the window with these, so that no worker calls
// into a window.
// The server version was read; it waits in VersionCheckResults.
constexpr unsigned WM_UPD_SERVER_VERSION = kWmUser + 4109;  // 5133
// The server list was read; the servers wait in VersionCheckResults.
constexpr unsigned WM_UPD_SERVERS_LISTED = kWmUser + 4110;  // 5134

}  // namespace kavrel
