#!/usr/bin/env bash
# The built program finds its music wherever it is started from, and says so in one line when it
# has to play without it.
#
#   tests/music_lookup_test.sh BUILD_DIR
set -euo pipefail

source "$(dirname "$0")/script_checks.sh" "$1" music
run() {  # folder program: a short headless run from the folder, its standard error in folder/said
  (cd "$1" && "${emulator[@]}" "$2" --headless --window --start 60 --until 60.2 "${@:3}" 2>"$1/said") || fail "$2 in $1 exited with $?"
}

# Started from a folder without the music, the program of the build folder still plays it.
mkdir "$scratch/elsewhere"
run "$scratch/elsewhere" "$build/velmora" --capture "$scratch/elsewhere/capture"
grep -q "no music" "$scratch/elsewhere/said" && fail "the build's program did not find its music: $(cat "$scratch/elsewhere/said")"
wav="$scratch/elsewhere/capture/music.wav"
[[ -s "$wav" && -n "$(tail -c +45 "$wav" | tr -d '\0' | head -c 1)" ]] || fail "the capture's music is silent"

# A program with no music anywhere near it says where it looked, once, and plays on.
mkdir "$scratch/alone" "$scratch/alone/bin"
cp "$build/velmora" "$scratch/alone/bin/"
run "$scratch/alone" "$scratch/alone/bin/velmora"
expected="velmora: no music: Traumati.xm is not in $scratch/alone, $scratch/alone/bin, $scratch/alone/bin/generated or $scratch/alone/share/velmora; the demo plays without it"
[[ "$(cat "$scratch/alone/said")" == "$expected" ]] || fail "alone, it said: $(cat "$scratch/alone/said")"

# A file of that name that is not music is named, and not passed over for another.
mkdir "$scratch/broken"
echo "not a module" >"$scratch/broken/Traumati.xm"
run "$scratch/broken" "$build/velmora"
expected="velmora: no music: $scratch/broken/Traumati.xm is not a module that can be played; the demo plays without it"
[[ "$(cat "$scratch/broken/said")" == "$expected" ]] || fail "with a broken file, it said: $(cat "$scratch/broken/said")"

finish "music found from every folder"
