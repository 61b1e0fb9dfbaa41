# Runs the demo headless with its input script; it must end by itself (exit 0) and leave its
# last frame as a PNG. It plays on a copy, so the save files it writes stay out of the source tree.
file(REMOVE ${SHOT})
file(REMOVE_RECURSE ${WORK})
file(COPY ${GAME}/ DESTINATION ${WORK})
set(GAME ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VELORIN_PLATFORM=headless VELORIN_SCREENSHOT=${SHOT}
          VELORIN_INPUT=${GAME}/input.txt ${BINARY} --game ${GAME}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo exited with ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT EXISTS ${SHOT})
  message(FATAL_ERROR "demo wrote no last frame")
endif()
file(SIZE ${SHOT} size)
if(size LESS 1000)
  message(FATAL_ERROR "demo's last frame is suspiciously small (${size} bytes)")
endif()
