#!/usr/bin/env bash
# The format check itself, on small trees of its own. In a git checkout: formatted files pass; a
# file that drifts fails the check and is named, and only it, whether it is tracked or new and not
# yet staged; a file git ignores is not read. In a tree without git of its own (an exported source
# archive, alone or unpacked inside another checkout): its files are read all the same, except
# those below build*/ and hidden folders.
#
# The checkout half needs git, which building does not: on a machine without it (a source archive
# on a fresh system) only the exported-tree half runs, and the last line says which halves ran.
#
# Usage: check_format_test.sh REPOSITORY
set -uo pipefail

repo=$(cd "${1:?usage: check_format_test.sh REPOSITORY}" && pwd)
check="$repo/scripts/check-format"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! command -v clang-format >/dev/null; then
  echo "no clang-format (scripts/setup installs it)"
  exit 1
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
drift() { mkdir -p "$(dirname "$1")" && printf 'int  loose( ){return 1;}\n' >"$1"; }

# expect ROOT STATUS [NAMED... [-- NOT_NAMED...]]: the check on ROOT exits with STATUS, lists each
# NAMED file as differing, and mentions none of NOT_NAMED.
expect() {
  local root=$1 want=$2 output status name named=1
  shift 2
  output=$(bash "$check" "$root" 2>&1)
  status=$?
  [ "$status" -eq "$want" ] || fail "$root: exit $status, expected $want: $output"
  for name in "$@"; do
    if [ "$name" = -- ]; then
      named=0
    elif [ "$named" -eq 1 ]; then
      grep -qxF "  $name" <<<"$output" || fail "$root: the drifting $name is not named: $output"
    else
      grep -qF "$name" <<<"$output" && fail "$root: $name is named: $output"
    fi
  done
}

exports=("$scratch/export")
if command -v git >/dev/null; then
  halves="the checkout and exported-tree cases ran"
  checkout="$scratch/checkout"
  mkdir -p "$checkout/src/deep"
  cp "$repo/.clang-format" "$checkout/"
  printf 'int main() { return 0; }\n' >"$checkout/src/main.cpp"
  printf '#pragma once\n\nint twice(int x);\n' >"$checkout/src/deep/twice.h"
  printf '/build*/\n*.gen.cpp\n' >"$checkout/.gitignore"
  git -C "$checkout" init -q
  git -C "$checkout" add .clang-format .gitignore src

  expect "$checkout" 0

  # Drift in a tracked header, in a new file not yet staged (with a space in its name), and in
  # ignored files, which are not sources of the tree.
  printf '#pragma once\n\nint  twice( int x );\n' >"$checkout/src/deep/twice.h"
  drift "$checkout/src/with space.cpp"
  drift "$checkout/src/table.gen.cpp"
  drift "$checkout/build/generated.cpp"
  expect "$checkout" 1 "src/deep/twice.h" "src/with space.cpp" -- main.cpp table.gen.cpp generated.cpp

  # A tracked file deleted but not yet staged is not read: the check still runs.
  printf '#pragma once\n\nint twice(int x);\n' >"$checkout/src/deep/twice.h"
  rm "$checkout/src/with space.cpp" "$checkout/src/main.cpp"
  expect "$checkout" 0 -- main.cpp

  # Unpacked in an ignored folder of a checkout, git would answer for the outer checkout and list
  # none of the export's files.
  exports+=("$checkout/build/export")
else
  halves="no git on this machine: only the exported-tree cases ran"
fi

# An exported tree: alone, and (with git) unpacked in an ignored folder of a checkout.
for export in "${exports[@]}"; do
  mkdir -p "$export/src"
  cp "$repo/.clang-format" "$export/"
  printf 'int main() { return 0; }\n' >"$export/src/main.cpp"
  drift "$export/src/new.cpp"
  drift "$export/build-asan/generated.cpp"
  drift "$export/.cache/index.h"
  drift "$export/tests/build/fixture.h" # only the top's build*/ folders are build output
  expect "$export" 1 src/new.cpp tests/build/fixture.h -- main.cpp generated.cpp index.h
  rm "$export/src/new.cpp" "$export/tests/build/fixture.h"
  expect "$export" 0
done

# No style to compare with, or no file to check: the check cannot run.
rm "$scratch/export/.clang-format"
expect "$scratch/export" 2
mkdir -p "$scratch/empty"
cp "$repo/.clang-format" "$scratch/empty/"
expect "$scratch/empty" 2

echo "check-format: $halves"
[ "$failures" -eq 0 ] && echo "check-format: all cases pass"
exit $((failures > 0))
