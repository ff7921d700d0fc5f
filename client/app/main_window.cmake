# The main window, the start of the client and the program kavrel.exe with
# its resources (icon 130, version information, manifest).
kavrel_library(kavrel_main_window
  SOURCES main_window.cpp app_commands.cpp startup.cpp
  LIBS kavrel_channel_column kavrel_login_windows kavrel_player_host kavrel_app_rules kavrel_ads kavrel_stats
       kavrel_service kavrel_ui kavrel_file_replacement)
target_link_libraries(kavrel_main_window PUBLIC comctl32 ole32)

kavrel_program(kavrel WINDOWED
  SOURCES kavrel_main.cpp resources/kavrel.rc
  LIBS kavrel_main_window)

# The program's resources too: the window's icon 130 is checked.
kavrel_test(kavrel_main_window_test
  SOURCES main_window_test.cpp startup_test.cpp resources/kavrel.rc
  LIBS kavrel_main_window kavrel_app_testing kavrel_platform_testing kavrel_ui_testing
  WIN_ONLY)
