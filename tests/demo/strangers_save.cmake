# The demo as shipped, handed a stranger's save: its demo.dat, whose place is the stranger's own
# evil.iet, lies in the demo's save folder together with that evil.iet and a macro.iet that defines
# the demo's S and L handlers anew. Pressing L, S and L again must run nothing of the stranger's
# (each of his scripts leaves a marker file), and S must write the demo's own save over his.
foreach(var BINARY GAME STRANGER WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "strangers_save.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${GAME}/ DESTINATION ${WORK}/demo)
file(COPY ${STRANGER}/ DESTINATION ${WORK}/stranger)

# The stranger makes his save with a game of his own.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VELORIN_PLATFORM=headless --unset=VELORIN_INPUT ${BINARY} --game ${WORK}/stranger
  RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/stranger/demo.dat)
  message(FATAL_ERROR "the stranger's game wrote no save (exit ${rc})\n${err}")
endif()

# Where the demo keeps its saves: SAVEPATH below the game folder, or the game folder itself.
file(STRINGS ${WORK}/demo/system.ini save_path REGEX "^SAVEPATH=")
string(REGEX REPLACE "^SAVEPATH=" "" save_path "${save_path}")
set(saves ${WORK}/demo/${save_path})
file(MAKE_DIRECTORY ${saves})
foreach(name demo.dat evil.iet macro.iet)
  file(COPY_FILE ${WORK}/stranger/${name} ${saves}/${name})
endforeach()

file(WRITE ${WORK}/input.txt "200f key press L\n+20f key press S\n+20f key press L\n+20f close\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VELORIN_PLATFORM=headless VELORIN_INPUT=${WORK}/input.txt
          ${BINARY} --game ${WORK}/demo
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo exited with ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
file(GLOB_RECURSE markers ${WORK}/demo/evil_ran.dat ${WORK}/demo/macro_ran.dat ${WORK}/demo/*/evil_ran.dat
     ${WORK}/demo/*/macro_ran.dat)
if(markers)
  message(FATAL_ERROR "the stranger's scripts ran in the demo: ${markers}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/stranger/demo.dat ${saves}/demo.dat
                RESULT_VARIABLE same)
if(same EQUAL 0)
  message(FATAL_ERROR "S did not write the demo's own save over the stranger's")
endif()
