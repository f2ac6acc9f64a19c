# What the test scripts share, sourced with the build folder and a name for the scratch folder:
# the build's programs run through a cross build's emulator (VELMORA_EMULATOR, set by ctest there),
# a scratch folder removed at the end, and failures counted so that every check is reported.
#
#   source tests/script_checks.sh BUILD_DIR NAME

build=$(realpath -- "$1")
read -r -a emulator <<<"${VELMORA_EMULATOR:-}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-$2-XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Ends the script: with the count of failures if there were any, else with the line given.
finish() {
  if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
  fi
  echo "$1"
}
