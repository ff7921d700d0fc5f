# Windows half of the toolkit: windows, painting, drop-downs.
kavrel_library(kavrel_ui
  SOURCES
    window_wnd.cpp
    paint_manager.cpp
    gdi_canvas.cpp
    combo_drop_window.cpp
    ole_host.cpp
    picture_ex.cpp
    skinned_window.cpp
  LIBS kavrel_ui_core kavrel_text_table)
target_link_libraries(kavrel_ui PUBLIC gdiplus gdi32 user32 ole32 oleaut32 uuid comctl32 msimg32 imm32)

kavrel_test(kavrel_ui_win_test
  SOURCES ui_win_test.cpp
  LIBS kavrel_ui
  WIN_ONLY)

kavrel_test(kavrel_ui_ole_test
  SOURCES ole_host_test.cpp
  LIBS kavrel_ui_testing
  WIN_ONLY)

kavrel_test(kavrel_ui_picture_test
  SOURCES picture_ex_test.cpp
  LIBS kavrel_ui kavrel_platform_testing
  WIN_ONLY)

# The window test kit (window driver, test COM classes) and the base window's
# tests; only tests link the kit.
kavrel_library(kavrel_ui_testing
  SOURCES testing/window_driver.cpp testing/test_class.cpp
  LIBS kavrel_ui kavrel_platform_testing)

kavrel_test(kavrel_ui_skinned_window_test
  SOURCES skinned_window_test.cpp
  LIBS kavrel_ui_testing
  WIN_ONLY)
