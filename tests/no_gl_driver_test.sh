#!/usr/bin/env bash
# Without any GL driver to be had, --device hardware names a device the setup dialog does not
# offer: the program says so, as for any device it does not have, and plays on the software
# device, frame for frame as a run that asks for it.
#
#   tests/no_gl_driver_test.sh BUILD_DIR
set -euo pipefail

source "$(dirname "$0")/script_checks.sh" "$1" no-gl

cd "$scratch"
mkdir without software
# GLVND finds no EGL vendor library there, so EGL offers no platform at all.
__EGL_VENDOR_LIBRARY_DIRS=/nonexistent "${emulator[@]}" "$build/velmora" --headless --ok --sound none \
  --device hardware --mode 800x600x32 --start 29.75 --until 30.1 --shots 30 --out without 2>said ||
  fail "--device hardware without a GL driver exited with $?: $(cat said)"
[[ "$(cat said)" == "velmora: the setup dialog offers no device 'hardware'; keeping its own choice" ]] ||
  fail "--device hardware without a GL driver said: $(cat said)"
"${emulator[@]}" "$build/velmora" --headless --ok --sound none --device software --mode 800x600x32 \
  --start 29.75 --until 30.1 --shots 30 --out software 2>said || fail "--device software exited with $?: $(cat said)"
[[ -s without/shot-30.png ]] || fail "no shot without a GL driver"
cmp -s without/shot-30.png software/shot-30.png || fail "the frame without a GL driver is not the software device's"

finish "without a GL driver, --device hardware plays on the software device"
