#!/usr/bin/env bash
# Resident memory of a long headless run, sampled along the way.
#
#   tools/memory_over_time.sh BUILD_DIR UNTIL_SECONDS [VELMORA_OPTION...]
#
# Runs BUILD_DIR/velmora headless with its music up to UNTIL_SECONDS of demo time and reads
# VmRSS from /proc every SAMPLE_SECONDS of wall time (default 5). The demo time reached is told
# by the shots the run writes every minute of demo time. Prints one row per sample, then the
# figures, and fails when the memory after SETTLE_SECONDS of demo time (default 200: every scene
# of the schedule has been shown once) grows by more than TOLERANCE_KB (default 4096) above what
# it was then.
set -euo pipefail

fail() {
  echo "memory_over_time: $*" >&2
  exit 1
}

[[ $# -ge 2 ]] || fail "usage: $0 BUILD_DIR UNTIL_SECONDS [VELMORA_OPTION...]"
build="$(realpath -- "$1")"  # the run starts in a scratch folder
program="$build/velmora"
[[ -x "$program" ]] || fail "no program at $program: build first"
until=$2
[[ "$until" =~ ^[0-9]+$ && "$until" -ge 60 ]] || fail "UNTIL_SECONDS must be a whole number, 60 or more"
shift 2  # the rest are the program's own (a smaller mode makes a long run quicker)
sample=${SAMPLE_SECONDS:-5}
settle=${SETTLE_SECONDS:-200}
tolerance=${TOLERANCE_KB:-4096}

scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmora-memory-XXXXXX")" || fail "cannot make a scratch folder"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  rm -rf -- "$scratch"
}
trap cleanup EXIT
mkdir "$scratch/shots"
[[ -f "$build/generated/Traumati.xm" ]] && cp "$build/generated/Traumati.xm" "$scratch/"

shots=$(seq -s, 60 60 "$until")
(cd "$scratch" && exec "$program" --headless --until "$until" --shots "$shots" --out "$scratch/shots" "$@") \
  >"$scratch/run.log" 2>&1 &
pid=$!

# The latest whole minute of demo time the run has shot, 0 before the first.
demo_time() {
  local latest=0 shot minute
  for shot in "$scratch"/shots/shot-*.png; do
    [[ -e "$shot" ]] || continue
    minute=${shot##*/shot-}
    minute=${minute%.png}
    ((minute > latest)) && latest=$minute
  done
  echo "$latest"
}

start=$SECONDS
baseline=""
peak=0
after_loading=""
printf '%8s %10s %10s\n' "wall s" "demo s >=" "RSS kB"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  [[ -n "$rss" ]] || break
  demo=$(demo_time)
  printf '%8d %10d %10d\n' $((SECONDS - start)) "$demo" "$rss"
  [[ -z "$after_loading" && "$demo" -ge 60 ]] && after_loading=$rss
  if ((demo >= settle)); then
    [[ -z "$baseline" ]] && baseline=$rss
    ((rss > peak)) && peak=$rss
  fi
  sleep "$sample"
done
status=0
wait "$pid" || status=$?
pid=""
((status == 0)) || { tail -n 20 "$scratch/run.log" >&2; fail "the run ended with exit code $status"; }
[[ -f "$scratch/shots/shot-$((until / 60 * 60)).png" ]] || fail "the run ended before $until s of demo time"
[[ -n "$baseline" ]] || fail "no sample after $settle s of demo time: run longer"

echo "RSS after a minute of demo time: ${after_loading} kB"
echo "RSS after ${settle} s: ${baseline} kB, peak after that: ${peak} kB, growth $((peak - baseline)) kB"
((peak - baseline <= tolerance)) || fail "resident memory grew by $((peak - baseline)) kB (tolerance ${tolerance} kB)"
