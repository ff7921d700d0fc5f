# The host of the stream player control.
#
# KAVREL_PLAYER_CLASS_ID chooses the class identifier of the control the
# client creates, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", for another
# player serving the same dispatch ids (-DKAVREL_PLAYER_CLASS_ID=...). Empty,
# the default, means our own player control, kavrel_player.dll, whose
# identifier player/player_clsid.h gives.
set(KAVREL_PLAYER_CLASS_ID "" CACHE STRING
    "Class identifier of the stream player control hosted by the client; empty: our own player control")
set(_hex4 "[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]")
if(NOT KAVREL_PLAYER_CLASS_ID STREQUAL "" AND
   NOT KAVREL_PLAYER_CLASS_ID MATCHES "^\\{${_hex4}${_hex4}-${_hex4}-${_hex4}-${_hex4}-${_hex4}${_hex4}${_hex4}\\}$")
  message(FATAL_ERROR "KAVREL_PLAYER_CLASS_ID must have the form {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}, not '${KAVREL_PLAYER_CLASS_ID}'")
endif()

kavrel_library(kavrel_player_host
  SOURCES player_host.cpp
  LIBS kavrel_ui kavrel_service)


# Test support: the recording stand-in player and the fake service.
kavrel_library(kavrel_app_testing
  SOURCES testing/recording_player.cpp testing/fake_service.cpp testing/modal_step.cpp testing/main_skin.cpp
  LIBS kavrel_service kavrel_platform_testing kavrel_ui_testing ole32 oleaut32 uuid user32 ${KAVREL_GTEST_LIBS})
target_compile_definitions(kavrel_app_testing PRIVATE KAVREL_SOURCE_DIR="${KAVREL_SOURCE_ROOT}")

kavrel_test(kavrel_player_host_test
  SOURCES player_host_test.cpp
  LIBS kavrel_player_host kavrel_app_testing
  WIN_ONLY)
if(TARGET kavrel_player_host_test)
  # The host's test creates our own player control through its manifest
  # (player/ defines the DLL's target after this folder; Windows builds
  # always have it).
  add_dependencies(kavrel_player_host_test kavrel_player)
  target_compile_definitions(kavrel_player_host_test PRIVATE
    KAVREL_PLAYER_MANIFEST="$<TARGET_FILE_DIR:kavrel_player>/kavrel_player.manifest")
endif()
if(NOT KAVREL_PLAYER_CLASS_ID STREQUAL "")
  target_compile_definitions(kavrel_player_host PRIVATE KAVREL_PLAYER_CLSID="${KAVREL_PLAYER_CLASS_ID}")
  if(TARGET kavrel_player_host_test)
    target_compile_definitions(kavrel_player_host_test PRIVATE KAVREL_PLAYER_CLSID="${KAVREL_PLAYER_CLASS_ID}")
  endif()
endif()
