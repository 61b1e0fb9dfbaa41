# Runs an example game whose native plug-in is built from the manual's own words: the C source that
# tags.md shows (written over the example's one .c file) is compiled with the build command the
# manual gives right after it, in a copy of the example, and the copy then runs as run_game.cmake
# runs every example.
#   cmake -DMANUAL=<docs/tags.md> -DGAME=<example> -DWORK=<scratch> (and run_game.cmake's) -P run_plugin_example.cmake
include(${CMAKE_CURRENT_LIST_DIR}/manual_blocks.cmake)
copy_example(built built)

file(READ ${MANUAL} manual)
fenced_block("${manual}" "```c" 0 source source_end)
fenced_block("${manual}" "```sh" ${source_end} build build_end)
file(GLOB sources ${built}/*.c)
list(LENGTH sources source_count)
if(NOT source_count EQUAL 1)
  message(FATAL_ERROR "${GAME} must hold one .c file, the plug-in's source")
endif()
file(WRITE ${sources} "${source}")
run_manual_commands("${build}" ${built} "build command")

run_example_copy(${built})
