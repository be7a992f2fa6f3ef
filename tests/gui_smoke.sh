#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program on a virtual display with a source to convert, as a
# file manager's "Open with" does; finds its window by its title, checks that the
# desktop sees an ordinary window of the program's own class, waits for the page
# and closes the window with Escape, as a user would; the program must then end
# cleanly.
set -euo pipefail
program=$1

for tool in Xvfb xdotool xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "gui_smoke: $tool is not installed (scripts/setup --test installs it)"
    exit 1
  fi
done

work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the given descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "gui_smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM

printf 'int main() { return 0; }\n' >"$work/hello.cpp"
"$program" "$work/hello.cpp" &
app=$!
window=$(timeout 20 xdotool search --sync --name '^Build HTML$' | head -n 1)
[ -n "$window" ] || { echo "gui_smoke: no window titled 'Build HTML' appeared"; exit 1; }
echo "gui_smoke: found window $window titled '$(xdotool getwindowname "$window")'"

# The desktop matches the window to buildhtml.desktop by its class, and lists
# it in task bars unless it is a transient of another window.
class=$(xprop -id "$window" WM_CLASS)
echo "gui_smoke: $class"
case $class in
  *', "buildhtml"') ;;
  *) echo "gui_smoke: the window's class is not buildhtml"; exit 1 ;;
esac
if ! xprop -id "$window" WM_TRANSIENT_FOR | grep -q 'not found'; then
  echo "gui_smoke: the window is a transient: $(xprop -id "$window" WM_TRANSIENT_FOR)"
  exit 1
fi

for _ in $(seq 100); do
  [ -s "$work/hello.cpp.htm" ] && break
  sleep 0.1
done
[ -s "$work/hello.cpp.htm" ] || { echo "gui_smoke: the file given was not converted"; exit 1; }
echo "gui_smoke: the file given was converted"
xdotool windowfocus --sync "$window"
xdotool key Escape

for _ in $(seq 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  echo "gui_smoke: the program did not end after Escape"
  exit 1
fi
status=0
wait "$app" || status=$?
app=
echo "gui_smoke: the program ended with status $status"
exit "$status"
