# The sign-in windows and the service's web pages.
kavrel_library(kavrel_login_windows
  SOURCES login_windows.cpp web_pages.cpp
  LIBS kavrel_ui kavrel_service kavrel_text_table)

kavrel_test(kavrel_login_windows_test
  SOURCES login_windows_test.cpp
  LIBS kavrel_login_windows kavrel_app_testing kavrel_ui_testing
  WIN_ONLY)
