# Registration-free COM: an activation context made from a manifest and
# active on the calling thread for a scope (Windows only).
if(KAVREL_WINDOWS)
  target_sources(kavrel_platform PRIVATE win32/activation_context_win.cpp)
endif()
kavrel_test(kavrel_activation_context_test WIN_ONLY
  SOURCES win32/activation_context_test.cpp
  LIBS kavrel_platform kavrel_platform_testing)
