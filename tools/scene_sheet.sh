#!/usr/bin/env bash
# One picture of the whole demo: a frame from the middle of every scene the schedule shows,
# and the frames just before and just after each hand-over from one scene to the next, in
# order of demo time, each labelled with its time and scene.
#
#   tools/scene_sheet.sh BUILD_DIR OUT.png
#
# Runs BUILD_DIR/velmora headless (silent, from a scratch folder) up to the last moment it
# needs, so it takes as long as rendering every frame of the demo up to there.
set -euo pipefail
source "$(dirname "$0")/demo_shots.sh"

fail() {
  echo "scene_sheet: $*" >&2
  exit 1
}

[[ $# -eq 2 ]] || fail "usage: $0 BUILD_DIR OUT.png"
[[ -d "$1" ]] || fail "no build folder $1"
program="$(realpath -- "$1")/velmora"  # the run starts in a scratch folder
[[ -x "$program" ]] || fail "no program at $program: build first"
out="$(realpath -m -- "$2")"
[[ -d "$(dirname "$out")" ]] || fail "the folder of $out does not exist"
command -v montage >/dev/null || fail "montage (ImageMagick) is needed to put the frames together"

# The schedule: the second each scene takes over and its name, in order. The opening scene
# starts the demo; roster index 1 is never shown. The last scene stays to the end.
starts=(0 16 70 85 110 135 140 160 190)
names=(opening tunnel asteroid logo morph particles devil-ring ship henge)
last_length=10  # how much of the last scene to show
margin=0.2      # seconds either side of a hand-over

times=()
labels=()
for i in "${!starts[@]}"; do
  start=${starts[$i]}
  if ((i + 1 < ${#starts[@]})); then end=${starts[$((i + 1))]}; else end=$((start + last_length)); fi
  if ((i > 0)); then
    before=$(awk -v t="$start" -v m="$margin" 'BEGIN { print t - m }')
    after=$(awk -v t="$start" -v m="$margin" 'BEGIN { print t + m }')
    times+=("$before" "$after")
    labels+=("$before s  ${names[$((i - 1))]}, before the hand-over" "$after s  ${names[$i]}, after the hand-over")
  fi
  middle=$(awk -v a="$start" -v b="$end" 'BEGIN { print (a + b) / 2 }')
  times+=("$middle")
  labels+=("$middle s  ${names[$i]}")
done
until=$(awk -v t="${starts[-1]}" -v l="$last_length" 'BEGIN { print t + l / 2 + 0.5 }')

scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmora-scene-sheet-XXXXXX")" || fail "cannot make a scratch folder"
trap 'rm -rf -- "$scratch"' EXIT
mkdir -p "$scratch/shots"
demo_shots scene_sheet "$program" "$until" "$scratch/shots" "${times[@]}" || exit 1

tiles=()
for i in "${!times[@]}"; do
  # The program names each shot with the time printed as %g, as awk prints it.
  shot="$scratch/shots/shot-${times[$i]}.png"
  tiles+=(-label "${labels[$i]}" "$shot")
done

# ImageMagick's own default font is often missing; take the system's sans-serif file when there is one.
font=()
if command -v fc-match >/dev/null; then
  file="$(fc-match -f '%{file}' sans 2>/dev/null || true)"
  [[ -f "$file" ]] && font=(-font "$file")
fi
montage "${tiles[@]}" "${font[@]}" -tile 5x -geometry 320x240+3+3 -background '#202020' -fill white \
  -pointsize 13 "$out" || fail "montage could not write $out"
[[ -s "$out" ]] || fail "no picture was written to $out"
echo "scene_sheet: wrote $out" >&2
