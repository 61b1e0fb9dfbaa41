#!/usr/bin/env bash
# Runs a benchmark program whose set-up was spoiled (its environment names a missing font, or a
# file that is no font) and checks that it fails as it must: exit status 1, every benchmark ended
# with an error, each error named on standard error, and no figure reported.
#
# Usage: setup_failure_test.sh PROGRAM
set -uo pipefail

program=${1:?usage: setup_failure_test.sh PROGRAM}
name=$(basename "$program")
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

"$program" --benchmark_min_time=0 >"$out" 2>"$err"
status=$?
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$status" -eq 1 ] || fail "$name exited with $status, expected 1"
# A benchmark's line starts with its name; each must hold an error, none a time.
figures=$(grep '^BM_' "$out" | grep -v 'ERROR OCCURRED' || true)
[ -z "$figures" ] || fail "$name reported figures: $figures"
grep -q '^BM_' "$out" || fail "$name ran no benchmark"
grep -q "^$name: failed: BM_" "$err" || fail "$name named no failed benchmark on standard error"

echo "--- standard error of $name"
cat "$err"
[ "$failures" -eq 0 ] && echo "$name: fails as it must"
exit $((failures > 0))
