# Sourced by the scripts that make pictures of the demo. Runs the program headless and silent
# from a scratch folder and writes the frame shown at each time as DIR/shot-TIME.png.
#
#   demo_shots NAME PROGRAM UNTIL DIR TIME...   (NAME: the calling script, for its messages)
#
# Options for the program beyond those (a mode, say) may be set in the array demo_shot_options.
demo_shots() {
  local name=$1 program=$2 until=$3 dir=$4
  shift 4
  local scratch
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmora-$name-XXXXXX")" || { echo "$name: cannot make a scratch folder" >&2; return 1; }
  local shots
  shots=$(IFS=,; echo "$*")
  echo "$name: rendering the demo up to ${until} s for $# frames ..." >&2
  if ! (cd "$scratch" && "$program" --headless ${demo_shot_options[@]+"${demo_shot_options[@]}"} --until "$until" \
      --shots "$shots" --out "$dir") >"$scratch/run.log" 2>&1; then
    tail -n 20 "$scratch/run.log" >&2
    rm -rf -- "$scratch"
    echo "$name: the headless run failed" >&2
    return 1
  fi
  rm -rf -- "$scratch"
  local time
  for time in "$@"; do
    [[ -s "$dir/shot-$time.png" ]] || { echo "$name: the run wrote no frame for $time s" >&2; return 1; }
  done
}
