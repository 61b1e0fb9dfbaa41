# Runs an example game whose frame movies are made by the manual's own recipe: the script that
# files.md shows (its first sh block) is saved as make_mjv.sh in a copy of the example, the commands
# of its next sh block run there, and the copy then runs as run_game.cmake runs every example.
#   cmake -DMANUAL=<docs/files.md> -DGAME=<example> -DWORK=<scratch> (and run_game.cmake's) -P run_movie_recipe_example.cmake
include(${CMAKE_CURRENT_LIST_DIR}/manual_blocks.cmake)
copy_example(made made)

file(READ ${MANUAL} manual)
fenced_block("${manual}" "```sh" 0 recipe recipe_end)
fenced_block("${manual}" "```sh" ${recipe_end} commands commands_end)
file(WRITE ${made}/make_mjv.sh "${recipe}")
run_manual_commands("${commands}" ${made} "recipe for a frame movie")

run_example_copy(${made})
