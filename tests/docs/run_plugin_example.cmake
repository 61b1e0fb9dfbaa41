# Runs an example game whose native plug-in is built from the manual's own words: the C source that
# tags.md shows (written over the example's one .c file) is compiled with the build command the
# manual gives right after it, in a copy of the example, and the copy then runs as run_game.cmake
# runs every example.
#   cmake -DMANUAL=<docs/tags.md> -DGAME=<example> -DWORK=<scratch> (and run_game.cmake's) -P run_plugin_example.cmake
foreach(var MANUAL GAME WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_plugin_example.cmake needs -D${var}=...")
  endif()
endforeach()

# The text between a fence line and the next line that is only "```", from `start` on.
function(fenced_block text fence start out_block out_end)
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "\n${fence}\n" open)
  if(open EQUAL -1)
    message(FATAL_ERROR "${MANUAL} shows no ${fence} block")
  endif()
  string(LENGTH "\n${fence}\n" fence_length)
  math(EXPR body "${open} + ${fence_length}")
  string(SUBSTRING "${rest}" ${body} -1 rest)
  string(FIND "${rest}" "\n```\n" close)
  math(EXPR close "${close} + 1")
  string(SUBSTRING "${rest}" 0 ${close} block)
  set(${out_block} "${block}" PARENT_SCOPE)
  math(EXPR end "${start} + ${body} + ${close}")
  set(${out_end} ${end} PARENT_SCOPE)
endfunction()

file(READ ${MANUAL} manual)
fenced_block("${manual}" "```c" 0 source source_end)
fenced_block("${manual}" "```sh" ${source_end} build build_end)

set(built ${WORK}.built)
file(REMOVE_RECURSE ${built})
file(COPY ${GAME}/ DESTINATION ${built})
file(GLOB sources ${built}/*.c)
list(LENGTH sources source_count)
if(NOT source_count EQUAL 1)
  message(FATAL_ERROR "${GAME} must hold one .c file, the plug-in's source")
endif()
file(WRITE ${sources} "${source}")
execute_process(COMMAND sh -e -c "${build}" WORKING_DIRECTORY ${built} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the manual's build command failed (${result}):\n${build}\n${output}")
endif()

set(GAME ${built})
include(${CMAKE_CURRENT_LIST_DIR}/../games/run_game.cmake)
