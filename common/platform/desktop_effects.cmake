# The effect seams windows use (process start, shell open, message boxes,
# single-instance marker, tray icon); their fakes are in testing/.
if(KAVREL_WINDOWS)
  target_sources(kavrel_platform PRIVATE win32/process_start_win.cpp win32/shell_open_win.cpp
    win32/message_box_win.cpp win32/single_instance_win.cpp win32/tray_icon_win.cpp)
  target_link_libraries(kavrel_platform PUBLIC shell32 user32)
else()
  target_sources(kavrel_platform PRIVATE posix/process_start_posix.cpp posix/shell_open_posix.cpp
    posix/message_box_posix.cpp posix/single_instance_posix.cpp posix/tray_icon_posix.cpp)
endif()

kavrel_test(kavrel_desktop_effects_test SOURCES desktop_effects_test.cpp LIBS kavrel_platform_testing)
