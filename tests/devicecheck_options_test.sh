#!/bin/sh
# velmora-devicecheck: --help prints the usage and succeeds, --kernels lists kernel families
# (portable first, as every processor runs it), an option is never written to as a picture, and a
# name writes the picture.
set -u
tool="$1/velmora-devicecheck"
# A cross build's programs run through its emulator (VELMORA_EMULATOR, set by ctest there).
run=${VELMORA_EMULATOR:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }

$run "$tool" --help >out.txt 2>err.txt || fail "--help exited $?"
grep -q "usage:" out.txt || fail "--help printed no usage"
$run "$tool" --kernels >out.txt || fail "--kernels exited $?"
[ "$(head -n 1 out.txt)" = portable ] || fail "--kernels did not list portable first"
grep -qvxE 'portable|avx2|avx512' out.txt && fail "--kernels listed an unknown family"
[ -e ./--kernels ] && fail "--kernels was written as a picture"
for option in -x --frames; do
  $run "$tool" "$option" >/dev/null 2>&1 && fail "$option was accepted"
  [ -e "./$option" ] && fail "$option was written as a picture"
done
$run "$tool" >/dev/null 2>&1 && fail "no argument was accepted"
$run "$tool" frame.png || fail "writing frame.png exited $?"
[ -s frame.png ] || fail "frame.png is missing or empty"
exit 0
