# The host of the stream player control.
#
# KAVREL_PLAYER_CLSID is the class identifier of the control the client
# creates, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}". The default is our own
# player control (player/); another player serving the same dispatch ids can
# be chosen at configure time with -DKAVREL_PLAYER_CLSID=...
set(KAVREL_PLAYER_CLSID "{C549686C-CF54-43BB-8B4B-B279CDAC7942}" CACHE STRING
    "Class identifier of the stream player control hosted by the client")
set(_hex4 "[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]")
if(NOT KAVREL_PLAYER_CLSID MATCHES "^\\{${_hex4}${_hex4}-${_hex4}-${_hex4}-${_hex4}-${_hex4}${_hex4}${_hex4}\\}$")
  message(FATAL_ERROR "KAVREL_PLAYER_CLSID must have the form {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}, not '${KAVREL_PLAYER_CLSID}'")
endif()

kavrel_library(kavrel_player_host
  SOURCES player_host.cpp
  LIBS kavrel_ui kavrel_service)
target_compile_definitions(kavrel_player_host PRIVATE KAVREL_PLAYER_CLSID="${KAVREL_PLAYER_CLSID}")

# Test support: the recording stand-in player and the fake service.
kavrel_library(kavrel_app_testing
  SOURCES testing/recording_player.cpp testing/fake_service.cpp testing/modal_step.cpp testing/main_skin.cpp
  LIBS kavrel_service kavrel_ui_core ole32 oleaut32 uuid user32 ${KAVREL_GTEST_LIBS})
target_compile_definitions(kavrel_app_testing PRIVATE KAVREL_SOURCE_DIR="${KAVREL_SOURCE_ROOT}")

kavrel_test(kavrel_player_host_test
  SOURCES player_host_test.cpp
  LIBS kavrel_player_host kavrel_app_testing
  WIN_ONLY)
