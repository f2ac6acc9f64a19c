#!/usr/bin/env bash
# Makes the Debian package of the build in a scratch folder and checks it as `./run package`
# does: lintian finds no error in it, and its menu entry starts a program the package holds.
# Without CPack's helpers or lintian (which `./run test` installs) it is skipped.
#
#   tests/package_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath -- "$1")
for tool in cpack dpkg-shlibdeps file lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: the package is not checked"
    exit 77
  fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-package-XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
package=$(echo "$scratch"/velmora_*.deb)

lintian --fail-on error --display-info "$package"

dpkg-deb -x "$package" "$scratch/contents"
program=$(sed -n 's/^Exec=//p' "$scratch/contents/usr/share/applications/velmora.desktop")
if [[ "$program" != /* || ! -x "$scratch/contents$program" ]]; then
  echo "FAIL: the menu entry starts '$program', which is not a program in the package" >&2
  exit 1
fi
echo "the package is sound"
