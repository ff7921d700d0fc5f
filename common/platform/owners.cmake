# Owners of handles and other things to give back: the scope guard
# (portable) and, on Windows, the handle and COM owners and the IUnknown
# base of our own COM objects in win32/. All are header-only.
kavrel_test(kavrel_scope_exit_test SOURCES scope_exit_test.cpp)
kavrel_test(kavrel_win32_owners_test WIN_ONLY
  SOURCES win32/unique_handle_test.cpp win32/com_test.cpp win32/com_object_test.cpp
  LIBS kavrel_platform ws2_32 ole32 oleaut32 gdi32 user32)
