# Video clips for the emulator's /media/ path: one per channel of the demo
# scenario, named after the channel's code, about 20 s of 640x360 H.264 with
# an AAC tone in MP4 (what the player plays under Wine), the channel's name
# and the playing time burned in. Made with ffmpeg at build time; without
# ffmpeg or the fonts the emulator serves no clips (and says so here).
set(KAVREL_EMULATOR_MEDIA_DIR "${CMAKE_CURRENT_BINARY_DIR}/media")
set(_media_seconds 20)
set(_name_font "/usr/share/fonts/truetype/nanum/NanumGothic.ttf")
set(_clock_font "/usr/share/fonts/truetype/nanum/NanumGothicCoding.ttf")
set(_scenario "${CMAKE_CURRENT_SOURCE_DIR}/scenarios/demo.json")

find_program(KAVREL_FFMPEG ffmpeg)
if(NOT KAVREL_FFMPEG OR NOT EXISTS "${_name_font}" OR NOT EXISTS "${_clock_font}")
  message(WARNING "ffmpeg or the Nanum fonts are missing: the emulator serves no video clips")
  add_custom_target(kavrel_emulator_media)
  return()
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_scenario}")
file(READ "${_scenario}" _demo)
string(JSON _count LENGTH "${_demo}" channels)
file(MAKE_DIRECTORY "${KAVREL_EMULATOR_MEDIA_DIR}")
set(_clips)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE ${_last})
  string(JSON _code GET "${_demo}" channels ${_i} code)
  string(JSON _name GET "${_demo}" channels ${_i} name)
  if(NOT _code MATCHES "^[A-Za-z0-9_-]+$")
    message(FATAL_ERROR "demo channel ${_i}: the code \"${_code}\" cannot name a clip")
  endif()
  # The name goes through a file: drawtext would read quotes and colons in
  # it as syntax.
  set(_title "${KAVREL_EMULATOR_MEDIA_DIR}/${_code}.title")
  file(WRITE "${_title}" "${_name}")
  math(EXPR _tone "330 + 20 * ${_i}")
  set(_clip "${KAVREL_EMULATOR_MEDIA_DIR}/${_code}.mp4")
  add_custom_command(OUTPUT "${_clip}"
    COMMAND "${KAVREL_FFMPEG}" -hide_banner -loglevel error -y
      -f lavfi -i "testsrc2=size=640x360:rate=25:duration=${_media_seconds}"
      -f lavfi -i "sine=frequency=${_tone}:sample_rate=44100:duration=${_media_seconds}"
      -vf "drawtext=fontfile=${_name_font}:textfile=${_title}:expansion=none:fontsize=40:fontcolor=white:box=1:boxcolor=black@0.6:x=20:y=20,drawtext=fontfile=${_clock_font}:text='%{pts\\:hms}':fontsize=32:fontcolor=yellow:box=1:boxcolor=black@0.6:x=20:y=h-60"
      -c:v libx264 -preset veryfast -profile:v baseline -pix_fmt yuv420p -b:v 400k
      -c:a aac -b:a 64k -movflags +faststart -shortest "${_clip}"
    DEPENDS "${_title}" "${_scenario}"
    COMMENT "Demo clip ${_code}.mp4"
    VERBATIM)
  list(APPEND _clips "${_clip}")
endforeach()
add_custom_target(kavrel_emulator_media DEPENDS ${_clips})
