# Runs one end-to-end game:
#   cmake -DBINARY=<velorin> -DIMGDIFF=<velorin_imgdiff> -DGAME=<game folder> -DWORK=<scratch folder>
#         [-DHARDWARE=ON | -DTHREADS=<n>] [-DMAKE_RFT=<velorin_make_rft>] [-DFONTS_CONF=<fonts.conf>]
#         [-DREFUSED_LINES=<file>] [-DSTDERR_LISTED=ON] [-DPATCH=<name>] -P run_game.cmake
# With HARDWARE the game runs on the hardware renderer (an offscreen GL context, VELORIN_HEADLESS_GL=1,
# with any FORCE_SOFTWARE_RENDER of its system.ini taken out) and its pictures must match within 3
# levels per channel: the ones in golden_hardware/ where the folder has one of that name, else golden/.
# With REFUSED_LINES, a run whose output holds any text listed in that file (one a line; "#" starts a
# comment line) fails, even when the expected output holds it too.
# With STDERR_LISTED every line of standard error must be a line of expected_stderr.txt (a game
# without one writes none): a line the list does not hold fails the run.
# With THREADS the software renderer draws on that many threads (VELORIN_RENDER_THREADS); the
# pictures must still equal golden/ exactly.
# With PATCH the game changes between its two runs as a patched game would: the files of
# patches/<name>/ (with their folders) replace the run's before the second run, whose output must equal
# patches/<name>/expected_run2.txt.
# The game runs on a fresh copy, so files it writes never reach the source tree (except golden
# pictures renewed on request, VELORIN_UPDATE_GOLDEN=1; see CMakeLists.txt).
foreach(var BINARY IMGDIFF GAME WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_game.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${GAME}/ DESTINATION ${WORK} PATTERN golden EXCLUDE PATTERN golden_hardware EXCLUDE PATTERN saved EXCLUDE
                                        PATTERN patches EXCLUDE)

if(EXISTS ${WORK}/rft_chars.txt)
  execute_process(COMMAND ${MAKE_RFT} ${WORK} ${WORK}/rft_chars.txt RESULT_VARIABLE rft_result)
  if(NOT rft_result EQUAL 0)
    message(FATAL_ERROR "the test face could not be written (${rft_result})")
  endif()
endif()

set(environment VELORIN_PLATFORM=headless VELORIN_SCREENSHOT=${WORK}/last.png)
if(DEFINED FONTS_CONF)
  list(APPEND environment FONTCONFIG_FILE=${FONTS_CONF})
endif()
set(tolerance 0)
if(DEFINED THREADS)
  list(APPEND environment VELORIN_RENDER_THREADS=${THREADS})
endif()
if(HARDWARE)
  list(APPEND environment VELORIN_HEADLESS_GL=1)
  set(tolerance 3)
  if(EXISTS ${WORK}/system.ini)
    file(STRINGS ${WORK}/system.ini ini_lines)
    list(FILTER ini_lines EXCLUDE REGEX "^[ \t]*[Ff][Oo][Rr][Cc][Ee]_[Ss][Oo][Ff][Tt][Ww][Aa][Rr][Ee]_[Rr][Ee][Nn][Dd][Ee][Rr]")
    list(JOIN ini_lines "\n" ini_text)
    file(WRITE ${WORK}/system.ini "${ini_text}\n")
  endif()
endif()
if(EXISTS ${WORK}/input.txt)
  list(APPEND environment VELORIN_INPUT=${WORK}/input.txt)
endif()

set(refused_texts)
if(DEFINED REFUSED_LINES)
  file(STRINGS ${REFUSED_LINES} refused_texts REGEX "^[^#]")
endif()

# One run of the game on the work folder, checked against an expected log file (a path below the
# game folder).
function(run_and_check expected_file)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=VELORIN_INPUT --unset=VELORIN_SCREENSHOT --unset=VELORIN_REALTIME
            --unset=VELORIN_HEADLESS_GL --unset=VELORIN_RENDER_THREADS
            ${environment} ${BINARY} --game ${WORK}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE exit_code
    TIMEOUT 60)

  if(HARDWARE AND errors MATCHES "velorin: [^\n]*GL")
    message(SEND_ERROR "the hardware renderer did not start:\n${errors}")
    set(failed TRUE PARENT_SCOPE)
  endif()

  file(READ ${GAME}/${expected_file} expected)
  if(NOT output STREQUAL expected)
    get_filename_component(expected_name ${expected_file} NAME)
    file(WRITE ${WORK}.${expected_name}.actual "${output}")
    message(SEND_ERROR "standard output differs from ${GAME}/${expected_file} (actual output in ${WORK}.${expected_name}.actual)\n"
                       "---- expected ----\n${expected}---- actual ----\n${output}----")
    set(failed TRUE PARENT_SCOPE)
  endif()

  foreach(refused IN LISTS refused_texts)
    string(FIND "${output}" "${refused}" position)
    if(NOT position EQUAL -1)
      message(SEND_ERROR "standard output holds \"${refused}\", which this game must never log:\n${output}")
      set(failed TRUE PARENT_SCOPE)
    endif()
  endforeach()

  set(expected_exit 0)
  if(EXISTS ${GAME}/expected_exit.txt)
    file(STRINGS ${GAME}/expected_exit.txt expected_exit LIMIT_COUNT 1)
  endif()
  if(NOT exit_code STREQUAL expected_exit)
    message(SEND_ERROR "exit code ${exit_code}, expected ${expected_exit}\nstandard error:\n${errors}")
    set(failed TRUE PARENT_SCOPE)
  endif()

  set(expected_errors "")
  if(EXISTS ${GAME}/expected_stderr.txt)
    file(READ ${GAME}/expected_stderr.txt expected_errors)
    string(FIND "${errors}" "${expected_errors}" position)
    if(position EQUAL -1)
      message(SEND_ERROR "standard error lacks the text of expected_stderr.txt\n---- standard error ----\n${errors}----")
      set(failed TRUE PARENT_SCOPE)
    endif()
  endif()
  if(STDERR_LISTED)
    # Line by line with string(FIND): a CMake list would split a line at its semicolons.
    set(listed "\n${expected_errors}\n")
    set(rest "${errors}")
    while(NOT rest STREQUAL "")
      string(FIND "${rest}" "\n" line_end)
      if(line_end EQUAL -1)
        set(line "${rest}")
        set(rest "")
      else()
        string(SUBSTRING "${rest}" 0 ${line_end} line)
        math(EXPR next "${line_end} + 1")
        string(SUBSTRING "${rest}" ${next} -1 rest)
      endif()
      if(line STREQUAL "")
        continue()
      endif()
      string(FIND "${listed}" "\n${line}\n" position)
      if(position EQUAL -1)
        message(SEND_ERROR "standard error holds a line that expected_stderr.txt does not list: ${line}")
        set(failed TRUE PARENT_SCOPE)
      endif()
    endwhile()
  endif()
endfunction()

set(failed FALSE)
run_and_check(expected.txt)
# A game that must survive a restart runs a second time on the same folder, with what the first run
# wrote (saves, global data) still there.
if(DEFINED PATCH)
  # Folders of the patch land in the game's folders of the same name (a patch folder beside a pack).
  file(GLOB_RECURSE patched LIST_DIRECTORIES false RELATIVE ${GAME}/patches/${PATCH} ${GAME}/patches/${PATCH}/*)
  list(FILTER patched EXCLUDE REGEX "^expected_run2\\.txt$")
  # COPY_FILE, not COPY: file(COPY) skips a file whose time stamp equals the target's, as a fresh
  # checkout often writes the two versions of a script within one second.
  foreach(file IN LISTS patched)
    get_filename_component(folder ${WORK}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${GAME}/patches/${PATCH}/${file} ${WORK}/${file})
  endforeach()
  run_and_check(patches/${PATCH}/expected_run2.txt)
elseif(EXISTS ${GAME}/expected_run2.txt)
  run_and_check(expected_run2.txt)
endif()

# Save files: each saved/NAME, written by an earlier build for the same game, against the file the
# runs left: a save's bytes must not change while its format does not. Only the plain run, whose
# pictures and timing are the reference. The system data is not among them: its engine information
# variables name the build's date, the folders and the system it ran on.
set(saved_files)
if(NOT HARDWARE AND NOT THREADS)
  file(GLOB saved_files RELATIVE ${GAME}/saved ${GAME}/saved/*)
endif()
foreach(name IN LISTS saved_files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${GAME}/saved/${name}" "${WORK}/${name}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(SEND_ERROR "save file ${name} differs from saved/${name} (or was not written)")
    set(failed TRUE)
  endif()
endforeach()

# Pictures: each golden/NAME.png against the run's NAME.png.
# A runner that prepares a copy of the game first names the game's own folder in GOLDEN_GAME, so
# that pictures are renewed there and not in the copy.
if(NOT DEFINED GOLDEN_GAME)
  set(GOLDEN_GAME ${GAME})
endif()
set(golden_dir ${GOLDEN_GAME}/golden)
if(HARDWARE AND EXISTS ${GOLDEN_GAME}/golden_hardware)
  set(golden_dir ${GOLDEN_GAME}/golden_hardware)
endif()
file(GLOB goldens RELATIVE ${golden_dir} ${golden_dir}/*.png)
# The software renderer's pictures are the reference: a hardware run renews only its own folder.
if("$ENV{VELORIN_UPDATE_GOLDEN}" STREQUAL "1" AND (NOT HARDWARE OR golden_dir STREQUAL "${GOLDEN_GAME}/golden_hardware"))
  # Renewing also makes the goldens of screenshots that have none yet.
  if(EXISTS ${GAME}/input.txt)
    file(STRINGS ${GAME}/input.txt script_lines REGEX "^[^#]*[ \t]screenshot[ \t]")
    foreach(line ${script_lines})
      if(line MATCHES "[ \t]screenshot[ \t]+\"([^\"]+)\"")
        list(APPEND goldens "${CMAKE_MATCH_1}")
      elseif(line MATCHES "[ \t]screenshot[ \t]+([^ \t#]+)")
        list(APPEND goldens "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES goldens)
  endif()
  foreach(name IN LISTS goldens)
    if(EXISTS "${WORK}/${name}")
      file(MAKE_DIRECTORY ${golden_dir})
      file(COPY_FILE "${WORK}/${name}" "${golden_dir}/${name}")
      message(STATUS "golden picture renewed: ${golden_dir}/${name}")
    else()
      message(SEND_ERROR "the run wrote no ${WORK}/${name}; golden ${golden_dir}/${name} not renewed")
      set(failed TRUE)
    endif()
  endforeach()
else()
  foreach(name IN LISTS goldens)
    execute_process(
      COMMAND ${IMGDIFF} --tolerance ${tolerance} "${golden_dir}/${name}" "${WORK}/${name}"
      OUTPUT_VARIABLE difference
      ERROR_VARIABLE difference
      RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      message(SEND_ERROR "picture ${name}: ${difference}")
      set(failed TRUE)
    endif()
  endforeach()
endif()
