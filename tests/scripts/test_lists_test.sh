#!/usr/bin/env bash
# Every GoogleTest binary lists its cases with the same text twice over, and prints no case's value
# as its bytes: a value gtest cannot print comes out as a byte dump, heap addresses included, in
# --gtest_list_tests and in a failing case's "where GetParam() = ..." line, which then change from
# run to run and say nothing of the case. A suite of value cases gives its row type a PrintTo that
# prints the case's name.
#
# Usage: test_lists_test.sh BINARY...
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: test_lists_test.sh BINARY..."; exit 2; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

for binary in "$@"; do
  name=$(basename "$binary")
  # Only the listing is compared: what a binary says on stderr as it starts is its own affair.
  if ! first=$("$binary" --gtest_list_tests 2>"$errors") || ! second=$("$binary" --gtest_list_tests 2>"$errors"); then
    fail "$name --gtest_list_tests failed: $(head -n 5 "$errors")"
    continue
  fi
  [ -n "$first" ] || fail "$name lists no case"
  if [ "$first" != "$second" ]; then
    fail "$name lists its cases differently from run to run:"
    diff <(echo "$first") <(echo "$second") | head -n 10
  fi
  # gtest prints a value it has no printer for as "N-byte object <XX XX ...>". A suite is named on
  # a line of its own, its cases below it, indented.
  dumps=$(awk '/^[^ ]/ { suite = $1 } /[0-9]+-byte object </ { print "  " suite $1 }' <<<"$first")
  [ -z "$dumps" ] || fail "$name prints values as bytes (give the row type a PrintTo):"$'\n'"$dumps"
done

[ "$failures" -eq 0 ] && echo "test lists: $# binaries list their cases alike twice, by name"
exit $((failures > 0))
