#!/usr/bin/env bash
# Runs a test program on an X server of its own: a private Xvfb with one
# screen of the given size at 96 dpi, on a display number the server picks
# itself, and Qt's xcb platform. The server goes with the program.
#
#   on-xvfb.sh [--window-manager] <width>x<height> <program> [arguments...]
#
# Tests that look at what is painted need the real window system: window
# frames, screen geometry and the fonts as X renders them. With
# --window-manager the screen is managed by openbox, with its stock settings,
# as on a user's desktop: it frames, places and stacks the windows (a window
# that stays on top, the dialogs that belong to it); its process id is in
# DESKLINE_WINDOW_MANAGER_PID.
set -uo pipefail
manager=0
if [ "${1:-}" = "--window-manager" ]; then
  manager=1
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 [--window-manager] <width>x<height> <program> [arguments...]" >&2
  exit 2
fi
size=$1
shift
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ "$manager" = 1 ] && ! { command -v openbox && command -v xprop; } >/dev/null 2>&1; then
  echo "openbox or xprop is missing (scripts/install-deps.sh installs them)" >&2
  exit 1
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/deskline-xvfb-XXXXXX")
server=""
wm=""
finish() {
  if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
  fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM INT

# -displayfd: the server writes its display number once it takes connections.
# -noreset: the server stays as it is when its last client leaves. Otherwise
# the first look for the window manager (an xprop that comes and goes before
# openbox has connected) resets it, and a client that connects during the
# reset is refused: openbox "Failed to open the display" on a busy machine.
Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
for _ in $(seq 1 600); do
  grep -q . "$dir/display" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n1 "$dir/display" 2>/dev/null | tr -dc 0-9)
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
if [ "$manager" = 1 ]; then
  # Its own settings directory: the stock settings, not the user's. It manages
  # the screen once it has named itself on the root window.
  mkdir -p "$dir/config"
  DISPLAY=":$display" XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  wm=$!
  managed=0
  for _ in $(seq 1 600); do
    if DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      managed=1
      break
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  if [ "$managed" != 1 ]; then
    echo "openbox did not start:" >&2
    cat "$dir/openbox.log" "$dir/xvfb.log" >&2
    exit 1
  fi
  # A test may hold the window manager back (SIGSTOP, SIGCONT), to have it
  # answer a request after the program has done all it does at once.
  export DESKLINE_WINDOW_MANAGER_PID="$wm"
fi
# The sanitizers' reports from the X libraries that are not ours are left out.
if [ -n "${ASAN_OPTIONS:-}" ] && [[ "$ASAN_OPTIONS" != *suppressions=* ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$(cd "$(dirname "$0")" && pwd)/xcb-asan.supp"
fi
# A session bus of its own that nobody answers: the program under test never
# reaches the desktop's bus of whoever runs the tests, and the bus library
# does not fork a helper to look for one (a test about that fork clears it).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
