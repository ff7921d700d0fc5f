# Video clips for the emulator's /media/ path: one per channel of the demo
# scenario, named after the channel's code, with the channel's name and the
# playing time burned in (kavrel_generate_video: 20 s of 640x360 H.264 with
# an AAC tone, MP4, what the player plays under Wine). Without ffmpeg the
# emulator serves no clips.
set(KAVREL_EMULATOR_MEDIA_DIR "${CMAKE_CURRENT_BINARY_DIR}/media")
set(_scenario "${CMAKE_CURRENT_SOURCE_DIR}/scenarios/demo.json")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_scenario}")
file(READ "${_scenario}" _demo)
string(JSON _count LENGTH "${_demo}" channels)
math(EXPR _last "${_count} - 1")
set(_clips)
foreach(_i RANGE ${_last})
  string(JSON _code GET "${_demo}" channels ${_i} code)
  string(JSON _name GET "${_demo}" channels ${_i} name)
  if(NOT _code MATCHES "^[A-Za-z0-9_-]+$")
    message(FATAL_ERROR "demo channel ${_i}: the code \"${_code}\" cannot name a clip")
  endif()
  set(_clip "${KAVREL_EMULATOR_MEDIA_DIR}/${_code}.mp4")
  kavrel_generate_video(OUTPUT "${_clip}" LABEL "${_name}")
  if(NOT KAVREL_VIDEO_MISSING)
    list(APPEND _clips "${_clip}")
  endif()
endforeach()
add_custom_target(kavrel_emulator_media DEPENDS ${_clips})
