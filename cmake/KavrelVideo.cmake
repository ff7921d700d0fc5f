# Short test videos made at build time with ffmpeg (Debian's), for the
# player's tests and the emulator's channels.
#
#   kavrel_generate_video(OUTPUT file LABEL text [SECONDS n] [SIZE WxH] [RATE fps])
#       Adds a rule that writes an MP4 (H.264 baseline, AAC, fast start):
#       a moving test pattern with LABEL and a running clock burned in and a
#       quiet tone. SECONDS defaults to 20, SIZE to 640x360, RATE to 25. The
#       caller makes a target depend on OUTPUT. LABEL may hold Korean text
#       (the Nanum font draws it); a single quote or colon in it is dropped.
#       Without ffmpeg the rule is not added and KAVREL_VIDEO_MISSING is set.

find_program(KAVREL_FFMPEG ffmpeg)

function(kavrel_generate_video)
  cmake_parse_arguments(ARG "" "OUTPUT;LABEL;SECONDS;SIZE;RATE" "" ${ARGN})
  if(NOT ARG_OUTPUT)
    message(FATAL_ERROR "kavrel_generate_video: OUTPUT is required")
  endif()
  if(NOT KAVREL_FFMPEG)
    message(WARNING "kavrel_generate_video: ffmpeg not found, ${ARG_OUTPUT} is not made")
    set(KAVREL_VIDEO_MISSING ON PARENT_SCOPE)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  if(NOT ARG_SIZE)
    set(ARG_SIZE 640x360)
  endif()
  if(NOT ARG_RATE)
    set(ARG_RATE 25)
  endif()
  # drawtext reads quotes, colons and backslashes as its own syntax.
  string(REGEX REPLACE "['\\\\:]" "" label "${ARG_LABEL}")

  set(font /usr/share/fonts/truetype/nanum/NanumGothicBold.ttf)
  if(NOT EXISTS ${font})
    set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  endif()
  set(text "fontfile=${font}:fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=6")
  set(filter "drawtext=${text}:text='${label}':fontsize=32:x=w-tw-20:y=h-52,drawtext=${text}:text='%{pts\\:hms}':fontsize=28:x=20:y=h-50")

  get_filename_component(dir "${ARG_OUTPUT}" DIRECTORY)
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${KAVREL_FFMPEG} -hide_banner -loglevel error -nostdin -y
            -f lavfi -i "testsrc2=size=${ARG_SIZE}:rate=${ARG_RATE}:duration=${ARG_SECONDS}"
            -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=${ARG_SECONDS}"
            -filter:a "volume=0.1"
            -vf "${filter}"
            -c:v libx264 -preset veryfast -profile:v baseline -pix_fmt yuv420p -g ${ARG_RATE} -b:v 500k
            -c:a aac -b:a 64k -movflags +faststart -shortest
            "${ARG_OUTPUT}"
    COMMENT "Making the test video ${ARG_OUTPUT}"
    VERBATIM)
endfunction()
