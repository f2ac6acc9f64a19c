#!/usr/bin/env bash
# Installs the build into a scratch prefix (with a space in it, as a home folder may have) and
# checks that everything lands where a Linux desktop looks for it, that the menu entry starts the
# installed program in the folder of its music, that the desktop's validator accepts the entry,
# and that the program started anywhere else finds its music.
#
#   tests/install_layout_test.sh BUILD_DIR
set -euo pipefail

source "$(dirname "$0")/script_checks.sh" "$1" install
prefix="$scratch/a prefix"

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log" >&2; exit 1; }

[[ -x "$prefix/games/velmora" ]] || fail "no program in games/"
cmp -s "$build/generated/Traumati.xm" "$prefix/share/velmora/Traumati.xm" || fail "the music is not in share/velmora/"
# The manual page and the changelog are compressed, as Debian wants them.
for document in man/man6/velmora.6.gz doc/velmora/changelog.gz; do
  gzip -t "$prefix/share/$document" 2>/dev/null || fail "no gzip file at share/$document"
done
[[ "$(gzip -dc "$prefix/share/man/man6/velmora.6.gz" | head -c 4)" == .TH* ]] || fail "the manual page is not one"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$prefix/share/doc/velmora/copyright" ||
  fail "no machine-readable copyright file in share/doc/velmora/"

# Each icon is a PNG of the size its folder names.
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/velmora.png"
  if [[ ! -f "$icon" ]]; then
    fail "no icon at ${size}x${size}"
    continue
  fi
  header=$(od -An -v -tx1 -N24 "$icon" | tr -d ' \n')
  signature=${header:0:16}
  width=$((16#${header:32:8}))
  height=$((16#${header:40:8}))
  [[ "$signature" == 89504e470d0a1a0a && "$width" == "$size" && "$height" == "$size" ]] ||
    fail "the ${size}x${size} icon is not a PNG of that size ($signature $width x $height)"
done

entry="$prefix/share/applications/velmora.desktop"
if [[ ! -f "$entry" ]]; then
  fail "no menu entry in share/applications/"
else
  value() { sed -n "s/^$1=//p" "$entry"; }
  [[ "$(value Exec)" == "\"$prefix/games/velmora\"" ]] || fail "Exec is '$(value Exec)'"
  [[ "$(value Path)" == "$prefix/share/velmora" ]] || fail "Path is '$(value Path)'"
  [[ "$(value Icon)" == velmora ]] || fail "Icon is '$(value Icon)'"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
  else
    echo "desktop-file-validate is not installed: the entry is not validated"
  fi
  # Started as the menu starts it, the program runs from the music's folder.
  (cd "$(value Path)" && "${emulator[@]}" "$prefix/games/velmora" --version) >/dev/null || fail "the installed program does not start"
fi

# Started from any other folder, as from a shell, the installed program still finds its music:
# the few seconds of the loading screen it records are not silent.
mkdir "$scratch/elsewhere"
if (cd "$scratch/elsewhere" && "${emulator[@]}" "$prefix/games/velmora" --headless --until 0.1 --capture run) >"$scratch/run.log" 2>&1; then
  # A silent recording is nothing but zero bytes after the 44 of the WAV header.
  [[ -n "$(tail -c +45 "$scratch/elsewhere/run/music.wav" | tr -d '\0' | head -c 1)" ]] ||
    fail "the installed program started elsewhere plays no music"
else
  cat "$scratch/run.log" >&2
  fail "the installed program does not record a run"
fi

finish "installed layout is right"
