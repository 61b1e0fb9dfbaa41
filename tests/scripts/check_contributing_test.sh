#!/usr/bin/env bash
# The link-table check itself, on a small repository of its own: a table that matches the CMake files
# passes, and each kind of difference (a link, a library the table leaves out, a row nothing builds,
# a library under a row for many) is named with the library.
#
# Usage: check_contributing_test.sh REPOSITORY
set -uo pipefail

repo=$(cd "${1:?usage: check_contributing_test.sh REPOSITORY}" && pwd)
check="$repo/scripts/check-contributing"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
write() { mkdir -p "$(dirname "$scratch/$1")" && cat >"$scratch/$1"; }

write CONTRIBUTING.md <<'MD'
# Contributing

| library | links |
|---|---|
| `velorin_base` | none |
| `velorin_draw` | base |
| velorin_script | `velorin_draw`, base, Lua 5.1 |
| `velorin_<name>_tags` | `velorin_script` (added by `velorin_tags`) |
| `velorin_draw_tags` | script, draw |
| `velorin_manager` | script |
| `velorin_engine` | script, draw_tags, script_tags, manager |

After the table.
MD
write src/CMakeLists.txt <<'CMAKE'
# velorin_module(commented DEPS velorin_nothing) is not a library.
foreach(dir base draw script engine)
  add_subdirectory(${dir})
endforeach()
add_executable(velorin main.cpp)
target_link_libraries(velorin PRIVATE velorin_engine)
CMAKE
write src/base/CMakeLists.txt <<'CMAKE'
velorin_module(base EXCLUDE backend DEPS ZLIB::ZLIB)
function(velorin_lazy name)
  add_library(velorin_lazy_${name} INTERFACE)
  target_link_libraries(velorin_lazy_${name} INTERFACE velorin_base)
  add_library(Lazy::${name} ALIAS velorin_lazy_${name})
endfunction()
CMAKE
write src/draw/CMakeLists.txt <<'CMAKE'
velorin_module(draw DEPS velorin_base)  # the pictures
velorin_tags(draw DEPS velorin_draw)
CMAKE
write src/script/CMakeLists.txt <<'CMAKE'
velorin_module(script DEPS velorin_base Lazy::Lua)
target_link_libraries(velorin_script PUBLIC velorin_draw)
velorin_tags(script)
add_library(velorin_manager STATIC manager/a.cpp)
velorin_link_deps(velorin_manager velorin_script)
CMAKE
write src/engine/CMakeLists.txt <<'CMAKE'
velorin_module(engine DEPS
  velorin_script
  velorin_draw_tags
  velorin_script_tags	velorin_manager
)
CMAKE

run() {
  out=$("$check" "$scratch" 2>&1) && status=0 || status=$?
}
run
[ "$status" -eq 0 ] || fail "a matching table was rejected (exit $status):"$'\n'"$out"

# expect_reported WHAT SED-SCRIPT FILE LINE: FILE edited by SED-SCRIPT makes the check fail with LINE
# in its report; the file is restored afterwards.
expect_reported() {
  cp "$scratch/$3" "$scratch/.backup"
  sed -i -E "$2" "$scratch/$3"
  run
  [ "$status" -eq 1 ] && grep -qF -- "$4" <<<"$out" || fail "$1 (exit $status):"$'\n'"$out"
  mv "$scratch/.backup" "$scratch/$3"
}
expect_reported "a link the table leaves out" 's/^(velorin_module\(draw DEPS velorin_base)/\1 velorin_script/' \
  src/draw/CMakeLists.txt \
  "velorin_draw (src/draw/CMakeLists.txt): links base, script; the table says base (not in the table: script)"
expect_reported "a link on the second line of a call" 's/^  velorin_script$/  velorin_base/' \
  src/engine/CMakeLists.txt "velorin_engine (src/engine/CMakeLists.txt): links base, draw_tags, manager, script_tags;"
expect_reported "a link made by target_link_libraries" '/target_link_libraries/d' src/script/CMakeLists.txt \
  "velorin_script (src/script/CMakeLists.txt): links base; the table says base, draw (not linked: draw)"
expect_reported "a library with no row" 's/^\| `velorin_manager` \| script \|$//' CONTRIBUTING.md \
  "velorin_manager (src/script/CMakeLists.txt): not in the table"
expect_reported "a row that nothing builds" 's/^(velorin_module\(engine) DEPS/\1_old DEPS/' \
  src/engine/CMakeLists.txt "velorin_engine (CONTRIBUTING.md:11): in the table, built by no CMakeLists.txt"
expect_reported "a tags library under the row for many" 's/^velorin_tags\(script\)/velorin_tags(script DEPS velorin_draw)/' \
  src/script/CMakeLists.txt \
  "velorin_script_tags (src/script/CMakeLists.txt): links draw, script; the table (row velorin_<name>_tags) says script"

sed -i 's/| library | links |/| library | uses |/' "$scratch/CONTRIBUTING.md"
run
[ "$status" -eq 2 ] || fail "a file without the table passed (exit $status):"$'\n'"$out"

if [ "$failures" -ne 0 ]; then
  echo "$failures link-table check case(s) failed"
  exit 1
fi
echo "link-table check: every case behaved"
