#!/usr/bin/env bash
# The include check itself: it passes on a copy of the real tree, fails on a copy with a platform
# header planted outside src/platform/ and names the file and line, and lets src/platform/ and tests
# include what they need.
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

# expect_pass WHAT: the check accepts the scratch tree.
expect_pass() {
  local out
  if ! out=$("$check" "$scratch" 2>&1); then fail "$1: rejected a clean tree:"$'\n'"$out"; fi
}

# expect_flagged FILE LINE TEXT: TEXT written as line LINE of FILE (created, or a line inserted into
# an existing file) makes the check fail and name FILE:LINE; the file is restored afterwards.
expect_flagged() {
  local file=$1 line=$2 text=$3 path="$scratch/$1" backup="" out
  mkdir -p "$(dirname "$path")"
  if [ -f "$path" ]; then
    backup="$scratch/.backup"
    cp "$path" "$backup"
    sed -i "${line}i\\$text" "$path"
  else
    { for ((i = 1; i < line; i++)); do echo "// filler"; done; echo "$text"; } >"$path"
  fi
  if out=$("$check" "$scratch" 2>&1); then
    fail "$file: '$text' was not flagged"
  elif ! grep -qF "$file:$line:" <<<"$out"; then
    fail "$file: '$text' flagged without naming $file:$line:"$'\n'"$out"
  fi
  if [ -n "$backup" ]; then mv "$backup" "$path"; else rm "$path"; fi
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

if [ "$failures" -ne 0 ]; then
  echo "$failures include-check case(s) failed"
  exit 1
fi
echo "include check: every case behaved"
