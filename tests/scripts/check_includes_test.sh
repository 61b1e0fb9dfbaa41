#!/usr/bin/env bash
# The include check itself: it passes on a copy of the real tree, fails on a copy with a platform
# header planted outside src/platform/ and names the file and line, and lets src/platform/ and tests
# include what they need. With --layers, a back include against the folder order planted in the copy
# is named with the rule it breaks, down includes pass, and a small tree that keeps the order passes.
#
# Usage: check_includes_test.sh REPOSITORY
set -uo pipefail

repo=$(cd "${1:?usage: check_includes_test.sh REPOSITORY}" && pwd)
check="$repo/scripts/check-includes"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$repo/src" "$repo/bench" "$repo/tests" "$scratch/"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
flags=() # the switches of the check runs below: none for the platform rule, --layers for the order

# expect_pass WHAT: the check accepts the scratch tree.
expect_pass() {
  local out
  if ! out=$("$check" "${flags[@]}" "$scratch" 2>&1); then fail "$1: rejected a clean tree:"$'\n'"$out"; fi
}

# plant FILE LINE TEXT: TEXT becomes line LINE of FILE (created, or a line inserted into an existing
# file); unplant puts the file back as it was.
plant() {
  local path="$scratch/$1"
  mkdir -p "$(dirname "$path")"
  if [ -f "$path" ]; then
    cp "$path" "$scratch/.backup"
    sed -i "${2}i\\$3" "$path"
  else
    { for ((i = 1; i < $2; i++)); do echo "// filler"; done; echo "$3"; } >"$path"
  fi
}
unplant() {
  if [ -f "$scratch/.backup" ]; then mv "$scratch/.backup" "$scratch/$1"; else rm "$scratch/$1"; fi
}

# expect_flagged FILE LINE TEXT [RULE]: with TEXT planted as line LINE of FILE, the check fails (exit
# 1) and names FILE:LINE, followed by RULE when given.
expect_flagged() {
  local file=$1 line=$2 text=$3 rule=${4:-} out status
  plant "$file" "$line" "$text"
  out=$("$check" "${flags[@]}" "$scratch" 2>&1) && status=0 || status=$?
  if [ "$status" -ne 1 ]; then
    fail "$file: '$text' was not flagged (exit $status):"$'\n'"$out"
  elif ! grep -qF "$file:$line:${rule:+ $rule}" <<<"$out"; then
    fail "$file: '$text' flagged without naming '$file:$line:${rule:+ $rule}':"$'\n'"$out"
  fi
  unplant "$file"
}

expect_pass "the real tree"

# One planted include per kind of header, in new files and in existing ones.
expect_flagged src/foundation/planted.cpp 3 '#include <SDL.h>'
expect_flagged src/graphics/planted.h 1 '#include <SDL2/SDL_video.h>'
expect_flagged src/app/planted.cpp 2 '#include <GL/gl.h>'
expect_flagged src/display/planted.cpp 1 '#include <EGL/egl.h>'
expect_flagged src/input/planted.cpp 1 '#include <GLES2/gl2.h>'
expect_flagged src/script/planted.cpp 1 '#include <sys/socket.h>'
expect_flagged src/script/planted.cpp 1 '#include <netinet/in.h>'
expect_flagged src/script/planted.cpp 1 '#include <arpa/inet.h>'
expect_flagged src/script/planted.cpp 1 '#include <netdb.h>'
expect_flagged src/script/planted.cpp 1 '#include <poll.h>'
expect_flagged src/app/planted.cpp 1 '#include <dlfcn.h>'
expect_flagged src/foundation/planted.cpp 1 '#include <iconv.h>'
expect_flagged src/foundation/planted.cpp 1 '#include <fontconfig/fontconfig.h>'
# Spellings the preprocessor accepts as well.
expect_flagged src/foundation/planted.cpp 1 '  #  include "SDL.h"'
expect_flagged src/main.cpp 1 '#include<dlfcn.h>'
expect_flagged src/foundation/file.cpp 4 '#include <iconv.h>'
# A folder whose name only starts like the platform layer's is not part of it.
expect_flagged src/platformer/planted.cpp 1 '#include <SDL.h>'
expect_flagged bench/frame/planted.cpp 1 '#include <SDL.h>'
# Only a benchmark's peer file is let off, not a header beside it or a file of the engine so named.
expect_flagged bench/frame/planted_peer.h 1 '#include <SDL2/SDL_ttf.h>'
expect_flagged src/text/planted_peer.cpp 1 '#include <SDL2/SDL_ttf.h>'

# What stays allowed: the platform layer itself, tests, a benchmark's peer, a mention in a comment,
# and headers that only look alike.
cat >"$scratch/src/platform/sdl/planted.cpp" <<'SRC'
#include <SDL.h>
#include <dlfcn.h>
SRC
echo '#include <SDL.h>' >"$scratch/tests/input/planted_test.cpp"
echo '#include <SDL2/SDL_ttf.h>' >"$scratch/bench/frame/planted_peer.cpp"
cat >"$scratch/src/foundation/planted.cpp" <<'SRC'
// Fonts come from the platform layer, which wraps #include <fontconfig/fontconfig.h>.
#include <sys/stat.h>
#include "foundation/glyph.h"
#include "foundation/sdl_like.h"
SRC
expect_pass "platform layer, tests and look-alikes"
rm "$scratch/src/platform/sdl/planted.cpp" "$scratch/tests/input/planted_test.cpp" \
  "$scratch/bench/frame/planted_peer.cpp" "$scratch/src/foundation/planted.cpp"

# The folder order. The real tree may still hold back includes of its own, so these cases look only
# at the lines they plant.
flags=(--layers)
# The platform rule still holds beside it.
expect_flagged src/text/planted.cpp 2 '#include <SDL.h>'
# Up a level, across siblings, into a tags/ folder, from a subfolder of a unit.
expect_flagged src/display/planted.cpp 2 '#include "text/text_layer.h"' 'display may not include text'
expect_flagged src/text/planted.cpp 1 '#include "sound/mixer.h"' 'text may not include sound'
expect_flagged src/graphics/planted.h 1 '#include "input/input.h"' 'graphics may not include input'
expect_flagged src/foundation/file.cpp 4 '#include "graphics/surface.h"' 'foundation may not include graphics'
expect_flagged src/platform/planted.cpp 1 '  #  include "foundation/file.h"' 'platform may not include foundation'
expect_flagged src/app/planted.cpp 1 '#include "script/velorin.h"' 'app may not include script'
expect_flagged src/script/planted.cpp 1 '#include "display/tags/layer_tags.h"' 'script may not include display/tags'
expect_flagged src/script/services/planted.h 1 '#include "script/tags/mode_tags.h"' 'script may not include script/tags'
expect_flagged src/script/lua/planted.cpp 1 '#include "engine/install_core.h"' 'script may not include engine'
expect_flagged src/text/tags/planted.cpp 1 '#include "sound/tags/sound_tags.h"' 'text/tags may not include sound/tags'
expect_flagged src/save/planted.cpp 1 '#include "script/velorin.h"' 'save may not include script'
expect_flagged src/save/planted.cpp 1 '#include "save/tags/save_tags.h"' 'save may not include save/tags'
expect_flagged src/save/tags/planted.cpp 1 '#include "engine/install_core.h"' 'save/tags may not include engine'
# Includes found beside the including file, as the compiler finds them first.
expect_flagged src/display/planted.cpp 1 '#include "tags/layer_tags.h"' 'display may not include display/tags'
expect_flagged src/graphics/software/planted.cpp 1 '#include "../../sound/mixer.h"' 'graphics may not include sound'
# A folder with no line, and a tags/ folder whose subsystem has one: neither may pass unchecked.
for file in src/newfolder/planted.cpp src/graphics/tags/planted.cpp; do
  plant "$file" 1 '#include "platform/clock.h"'
  out=$("$check" --layers "$scratch" 2>&1) && status=0 || status=$?
  [ "$status" -eq 1 ] && grep -qF "$file: no line of scripts/layers.txt covers its folder" <<<"$out" ||
    fail "$file: a folder with no line passed (exit $status):"$'\n'"$out"
  unplant "$file"
done

# A header internal to a room or a unit is refused outside it, whatever the folder order allows.
expect_flagged src/app/planted.cpp 1 '#include "platform/backend.h"' 'platform/backend.h is internal to platform'
expect_flagged src/platform/fonts/planted.cpp 1 '#include "platform/libraries/lazy_library.h"' \
  'platform/libraries/lazy_library.h is internal to platform/libraries'
expect_flagged src/platform/planted.cpp 1 '#include "sdl/sdl_x11.h"' 'platform/sdl/sdl_x11.h is internal to platform/sdl'

# Down includes, includes of the unit's own subfolders, look-alikes: planted together, none is named.
allowed=()
allow() {
  printf '%s\n' "${@:2}" >"$scratch/$1"
  allowed+=("$1")
}
allow src/display/planted.cpp '#include "input/input.h"' '#include "graphics/surface.h"' \
  '// a message layer would #include "text/text_layer.h"'
allow src/graphics/planted.cpp '#include "software/blend.h"' '#include "platform/clock.h"'
allow src/platform/planted.cpp '#include <net/if.h>'
allow src/platform/window/planted.cpp '#include "platform/backend.h"' '#include "platform/window/input_latch.h"'
allow src/platform/libraries/planted.cpp '#include "platform/libraries/lazy_library.h"'
allow src/script/lua/planted.cpp '#include "app/win_main.h"' '#include "text/text_layer.h"' \
  '#include "script/velorin.h"'
allow src/text/tags/planted.cpp '#include "script/velorin.h"' '#include "text/text_layer.h"' \
  '#include "sound/mixer.h"' '#include "app/win_main.h"'
allow src/save/tags/planted.cpp '#include "save/save_data.h"' '#include "save/save_file.h"'
allow src/engine/planted.cpp '#include "sound/tags/sound_tags.h"' '#include "save/save_data.h"'
out=$("$check" --layers "$scratch" 2>&1) && status=0 || status=$?
[ "$status" -le 1 ] || fail "allowed includes: the check did not run (exit $status):"$'\n'"$out"
for file in "${allowed[@]}"; do
  if grep -qF "$file" <<<"$out"; then fail "$file: flagged:"$'\n'"$out"; fi
  rm "$scratch/$file"
done

# A small tree that keeps the order passes whole; a name in the table that no line defines stops the
# check instead of quietly changing what it allows.
rm -rf "$scratch/src" "$scratch/bench"
write() { mkdir -p "$(dirname "$scratch/$1")" && printf '%s\n' "${@:2}" >"$scratch/$1"; }
write src/main.cpp '#include "engine/root.h"' '#include "app/win_main.h"'
write src/engine/root.h '#include "sound/tags/sound_tags.h"' '#include "save/tags/save_tags.h"'
write src/sound/tags/sound_tags.h '#include "script/velorin.h"' '#include "sound/mixer.h"'
write src/save/tags/save_tags.h '#include "save/save_data.h"' '#include "script/velorin.h"'
write src/save/save_data.h '#include "save/save_file.h"' '#include "display/stage.h"'
write src/script/velorin.h '#include "lua/lua_state.h"' '#include "app/win_main.h"' '#include "text/text_layer.h"'
write src/script/lua/lua_state.h '#include "foundation/file.h"'
write src/app/win_main.h '#include "display/stage.h"'
write src/text/text_layer.h '#include "display/stage.h"'
write src/display/stage.h '#include "graphics/surface.h"' '#include "input/input.h"'
write src/graphics/surface.h '#include "software/blend.h"' '#include "foundation/file.h"'
write src/graphics/software/blend.h '#include "platform/clock.h"'
write src/input/input.h '#include "foundation/file.h"'
write src/foundation/file.h '#include "platform/clock.h"'
write src/platform/clock.h '#include <time.h>'
expect_pass "a small tree in the folder order"
mkdir "$scratch/scripts"
cp "$check" "$repo/scripts/layers.txt" "$scratch/scripts/"
sed -i -E 's/^(display[[:space:]]+)graphics/\1grahpics/' "$scratch/scripts/layers.txt"
out=$("$scratch/scripts/check-includes" --layers "$scratch" 2>&1) && status=0 || status=$?
[ "$status" -eq 2 ] && grep -qE 'scripts/layers\.txt:[0-9]+: no line says what grahpics is' <<<"$out" ||
  fail "a table naming an unknown unit was used (exit $status):"$'\n'"$out"

if [ "$failures" -ne 0 ]; then
  echo "$failures include-check case(s) failed"
  exit 1
fi
echo "include check: every case behaved"
