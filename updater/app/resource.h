// Resource ids of renewick.exe, shared by renewick.rc and the C++ code.
// Plain macros only: the resource compiler reads this file too.
#pragma once

// The updater window's dialog template, its icon and its picture.
#define IDD_UPDATE_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_PICTURE 130
// "Windows sockets could not be started", shown when start-up fails.
#define IDS_SOCKET_FAILED 103

// The window's built-in caption: kept when the language file has no caption,
// and then the caption a second start looks for.
#define RENEWICK_BUILTIN_CAPTION "zorv_renewick"

// Control ids (the run flow names them too: updater/run_flow.h).
#define IDC_LOG_LIST 1000
#define IDC_SERVER_COMBO 1001
#define IDC_FILE_BAR 1002
#define IDC_FILES_BAR 1003
#define IDC_PICTURE 1004
#define IDC_FILE_COUNT 1005
#define IDC_LOCAL_VERSION 1006
#define IDC_SERVER_VERSION 1007
#define IDC_STATUS 1008
#define IDC_SPEED 1009
#define IDC_SERVER_HEADING 1010
