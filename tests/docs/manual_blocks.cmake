# Reading the manual's own examples in the runners of example games (include() it).

# The text between a fence line and the next line that is only "```", from `start` on, and where it
# ends, to look for the next block from there.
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

# Runs shell commands the manual gives in the folder `folder`; fails the test when they fail.
function(run_manual_commands commands folder what)
  execute_process(COMMAND sh -e -c "${commands}" WORKING_DIRECTORY ${folder} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the manual's ${what} failed (${result}):\n${commands}\n${output}")
  endif()
endfunction()

# Checks the variables a runner needs and copies the example to WORK.<suffix>, whose path goes into
# `out`: the runner prepares the copy there as the manual says.
function(copy_example suffix out)
  foreach(var MANUAL GAME WORK)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE} needs -D${var}=...")
    endif()
  endforeach()
  set(copy ${WORK}.${suffix})
  file(REMOVE_RECURSE ${copy})
  file(COPY ${GAME}/ DESTINATION ${copy})
  set(${out} ${copy} PARENT_SCOPE)
endfunction()

# Runs the prepared copy as run_game.cmake runs every example; its pictures are renewed in the
# example's own folder.
macro(run_example_copy copy)
  set(GOLDEN_GAME ${GAME})
  set(GAME ${copy})
  include(${CMAKE_CURRENT_LIST_DIR}/../games/run_game.cmake)
endmacro()
