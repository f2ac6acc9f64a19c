#!/usr/bin/env bash
# The strip at the top of the README: one small frame from the middle of each scene the
# schedule shows, left to right in the order they come.
#
#   tools/scene_strip.sh [--mode WxHxBPP]... BUILD_DIR OUT.png
#
# Runs BUILD_DIR/velmora headless (silent, from a scratch folder) up to the last frame, so it
# takes as long as rendering the demo up to there; needs ImageMagick's `montage`. Each --mode
# makes a row of its own drawn full screen in that mode, all rows as high (docs/wide.png shows
# 1920x1080x32 and 2560x1080x32 this way).
set -euo pipefail
source "$(dirname "$0")/demo_shots.sh"

fail() {
  echo "scene_strip: $*" >&2
  exit 1
}

modes=()
while [[ $# -gt 0 && $1 == --mode ]]; do
  [[ $# -ge 2 ]] || fail "--mode needs a value"
  modes+=("$2")
  shift 2
done
[[ $# -eq 2 ]] || fail "usage: $0 [--mode WxHxBPP]... BUILD_DIR OUT.png"
program="$(realpath -- "$1")/velmora"
[[ -x "$program" ]] || fail "no program at $program: build first"
out="$(realpath -m -- "$2")"
[[ -d "$(dirname "$out")" ]] || fail "the folder of $out does not exist"
command -v montage >/dev/null || fail "montage (ImageMagick) is needed to put the frames together"

# The middle of each scene: opening 0-16 s, tunnel 16-70, asteroids 70-85, logo 85-110,
# morph 110-135, particles 135-140, devil and ring 140-160, ship 160-190, henge from 190.
times=(8 43 77.5 97.5 122.5 137.5 150 175 195)
width=160 height=120

scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmora-scene-strip-XXXXXX")" || fail "cannot make a scratch folder"
trap 'rm -rf -- "$scratch"' EXIT

# One row of frames: the shots of a run with the given options, each geometry big.
row() {
  local folder=$1 geometry=$2
  shift 2
  mkdir -p "$folder"
  demo_shot_options=("$@")
  demo_shots scene_strip "$program" "${times[-1]}.5" "$folder" "${times[@]}" || exit 1
  local frames=() time
  for time in "${times[@]}"; do frames+=("$folder/shot-$time.png"); done
  montage "${frames[@]}" -tile "${#times[@]}x1" -geometry "$geometry" -background black \
    -filter Lanczos -depth 8 -strip "$folder.png"
}

if [[ ${#modes[@]} -eq 0 ]]; then
  row "$scratch/default" "${width}x+2+0"
  rows=("$scratch/default.png")
else
  rows=()
  for i in "${!modes[@]}"; do
    row "$scratch/row$i" "x${height}+2+2" --ok --mode "${modes[$i]}"
    rows+=("$scratch/row$i.png")
  done
fi
convert "${rows[@]}" -background black -gravity center -append -depth 8 -strip \
  -define png:compression-level=9 "$out"
echo "scene_strip: wrote $out" >&2
