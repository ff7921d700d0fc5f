# The channel column, the play flow's visible part and the account area.
kavrel_library(kavrel_channel_column
  SOURCES channel_column.cpp
  LIBS kavrel_player_host kavrel_app_rules kavrel_stats kavrel_ui kavrel_service kavrel_format kavrel_text_table)

kavrel_test(kavrel_channel_column_test
  SOURCES channel_column_test.cpp
  LIBS kavrel_channel_column kavrel_login_windows kavrel_app_testing kavrel_platform_testing
  WIN_ONLY)

# The viewer's way to a channel against the service emulator program.
kavrel_test(kavrel_watch_emulator_test
  SOURCES watch_emulator_test.cpp
  LIBS kavrel_channel_column kavrel_login_windows kavrel_app_testing kavrel_ui_testing kavrel_emulator_harness
       kavrel_json
  WIN_ONLY)
