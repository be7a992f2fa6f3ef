#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The files that tell the desktop about the program, as `cmake --install` puts
# them: the menu entry, the software-centre metadata and the icons.
#   desktop_files.sh BUILD_DIR install    every file in its place, icons at their sizes
#   desktop_files.sh BUILD_DIR validate   the desktop's own validators accept them
# A validator that is not installed skips the check (exit 77) and says so.
set -euo pipefail
build=$1
check=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "desktop_files: cmake --install failed"; exit 1; }
share=$work/usr/share
entry=$share/applications/buildhtml.desktop
metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)

case $check in
install)
  status=0
  for file in "$entry" "$metainfo" "$share/icons/hicolor/scalable/apps/buildhtml.svg"; do
    [ -f "$file" ] || { echo "desktop_files: missing ${file#$work}"; status=1; }
  done
  for size in 16 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/buildhtml.png
    if [ ! -f "$icon" ]; then
      echo "desktop_files: missing ${icon#$work}"
      status=1
    elif ! file "$icon" | grep -q "PNG image data, $size x $size,"; then
      echo "desktop_files: ${icon#$work} is not a $size x $size PNG: $(file -b "$icon")"
      status=1
    fi
  done
  grep -qx 'Exec=buildhtml-gui %F' "$entry" || { echo "desktop_files: the entry does not take files"; status=1; }
  grep -qx 'StartupWMClass=buildhtml' "$entry" || { echo "desktop_files: the entry names no window class"; status=1; }
  [ $status -eq 0 ] && echo "desktop_files: the entry, the metadata and the icons are in place"
  exit $status
  ;;
validate)
  missing=()
  for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    # Said as GoogleTest says a skip, so the test summary gives the reason.
    echo "desktop_files: Skipped"
    echo "${missing[*]} not installed (scripts/setup --test installs them)"
    echo "[  SKIPPED ] DesktopFiles.validate"
    exit 77
  fi
  # Hints count: the entry must pass without a word from the validator.
  out=$(desktop-file-validate "$entry" 2>&1) || true
  if [ -n "$out" ]; then
    echo "$out"
    echo "desktop_files: desktop-file-validate does not pass the entry cleanly"
    exit 1
  fi
  appstreamcli validate --no-net "$metainfo" ||
    { echo "desktop_files: appstreamcli does not pass the metadata"; exit 1; }
  echo "desktop_files: the entry and the metadata pass their validators"
  ;;
esac
