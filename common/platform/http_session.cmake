# The HTTP session seam: WinINet on Windows, libcurl on Linux, and the
# in-memory cookie store behind the Linux seam (its table-driven fake is in
# testing/).
target_sources(kavrel_platform PRIVATE http_session.cpp cookie_jar.cpp)
if(KAVREL_WINDOWS)
  target_sources(kavrel_platform PRIVATE win32/http_session_win.cpp)
  target_link_libraries(kavrel_platform PUBLIC wininet)
else()
  find_package(CURL REQUIRED)
  target_sources(kavrel_platform PRIVATE posix/http_session_posix.cpp)
  target_link_libraries(kavrel_platform PUBLIC CURL::libcurl)
endif()

# The real seam against a server in the test process, natively and under Wine.
kavrel_test(kavrel_http_session_test
  SOURCES http_session_test.cpp cookie_jar_test.cpp
  LIBS kavrel_platform_testing)
