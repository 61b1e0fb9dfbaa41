#!/usr/bin/env bash
# The format check itself, on a small repository of its own: formatted files pass; a file that
# drifts fails the check and is named, and only it; a file git does not track is not read.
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

cp "$repo/.clang-format" "$scratch/"
mkdir -p "$scratch/src/deep"
printf 'int main() { return 0; }\n' >"$scratch/src/main.cpp"
printf '#pragma once\n\nint twice(int x);\n' >"$scratch/src/deep/twice.h"
# Not tracked: never read, however it looks.
printf 'int  loose( ){return 1;}\n' >"$scratch/src/scratch.cpp"
git -C "$scratch" init -q
git -C "$scratch" add .clang-format src/main.cpp src/deep/twice.h

output=$(bash "$check" "$scratch" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "formatted files: exit $status, expected 0: $output"

# Drift in a tracked header and a source with a space in its name.
printf '#pragma once\n\nint  twice( int x );\n' >"$scratch/src/deep/twice.h"
printf 'int  spaced( ){return 2;}\n' >"$scratch/src/with space.cpp"
git -C "$scratch" add "src/with space.cpp"
output=$(bash "$check" "$scratch" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "drifting files: exit $status, expected 1: $output"
for name in "src/deep/twice.h" "src/with space.cpp"; do
  grep -qxF "  $name" <<<"$output" || fail "the drifting $name is not named: $output"
done
for name in "src/main.cpp" "src/scratch.cpp"; do
  grep -qF "$name" <<<"$output" && fail "$name is named though it is formatted or untracked: $output"
done

# No style to compare with: the check cannot run.
rm "$scratch/.clang-format"
bash "$check" "$scratch" >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || fail "no .clang-format: exit $status, expected 2"

[ "$failures" -eq 0 ] && echo "check-format: all cases pass"
exit $((failures > 0))
