#!/usr/bin/env bash
# The latest start the program takes is reached and shown; a later one is refused as a mistake in
# the options, before anything runs.
#
#   tests/start_limit_test.sh BUILD_DIR
set -euo pipefail

source "$(dirname "$0")/script_checks.sh" "$1" start

cd "$scratch"
"${emulator[@]}" "$build/velmora" --headless --ok --sound none --start 600 --until 600.5 --shots 600.25 2>said ||
  fail "--start 600 exited with $?: $(cat said)"
[[ -s shot-600.25.png ]] || fail "no shot at 600.25 s after a start at 600 s"

for late in 600.01 99999; do
  code=0
  "${emulator[@]}" "$build/velmora" --headless --ok --sound none --start "$late" --until 100000 2>said || code=$?
  ((code == 2)) || fail "--start $late exited with $code"
  expected="velmora: --start takes at most 600 seconds, not '$late'
Try 'velmora --help'."
  [[ "$(cat said)" == "$expected" ]] || fail "--start $late said: $(cat said)"
done

finish "the latest start is reached, a later one refused"
