#!/usr/bin/env bash
# Starts the client. When the PBX simulator is built, it is started first on
# loopback with its demo data, and the client gets a fresh settings directory.
set -uo pipefail
build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$build_dir/src/deskline"
[ -x "$bin" ] || bin="$build_dir/deskline"
if [ ! -x "$bin" ]; then
  echo "deskline was not built" >&2
  exit 1
fi

# MODE (cti, deskphone, softphone; default cti) picks the operating mode of
# the demo client.
case "${MODE:-cti}" in
  cti|0) app_mode=0 ;;
  deskphone|desk|1) app_mode=1 ;;
  softphone|soft|2) app_mode=2 ;;
  *) echo "MODE must be cti, deskphone or softphone (got '${MODE}')" >&2; exit 1 ;;
esac

args=()
sim_pid=""
sim_args=()
# The softphone registers on the simulator's SIP side.
[ "$app_mode" = 2 ] && sim_args+=(--sip-port 0)
sim="$build_dir/platform/ctilib/pbxsim"
# The demo's folder goes in the first temporary folder this user may write
# in and enter, TMPDIR's, then the system's own; never the filesystem's root.
temp_root=""
for candidate in "${TMPDIR:-}" /tmp /var/tmp; do
  if [ -n "$candidate" ] && [ -d "$candidate" ] && [ -w "$candidate" ] && [ -x "$candidate" ] &&
    [ "$(cd "$candidate" && pwd -P)" != / ]; then
    temp_root=$candidate
    break
  fi
done
if [ -x "$sim" ] && [ -z "$temp_root" ]; then
  echo "No temporary folder to write in: starting deskline without the PBX simulator" >&2
  sim=""
fi
if [ -n "$sim" ] && [ -x "$sim" ] && ! demo_dir=$(mktemp -d "$temp_root/deskline-demo-XXXXXX"); then
  echo "The demo's folder could not be made in $temp_root: starting deskline without the PBX simulator" >&2
  demo_dir=""
  sim=""
fi
if [ -n "$sim" ] && [ -x "$sim" ]; then
  # Control commands come over a loopback TCP port: a background job's
  # standard input is /dev/null, so it cannot take them from the terminal.
  "$sim" --demo --listen 127.0.0.1:0 --port-file "$demo_dir/port" --control-port 0 "${sim_args[@]}" \
    >"$demo_dir/pbxsim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 50); do [ -s "$demo_dir/port" ] && break; sleep 0.1; done
  port=$(cat "$demo_dir/port" 2>/dev/null || true)
  control=""
  for _ in $(seq 1 20); do
    control=$(sed -n 's/^pbxsim control on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$demo_dir/pbxsim.log" 2>/dev/null)
    [ -n "$control" ] && break
    sleep 0.1
  done
  if [ -n "$port" ]; then
    echo "PBX simulator listening on 127.0.0.1:$port (log: $demo_dir/pbxsim.log)"
    # A fresh settings directory in the chosen mode; in desk-phone and
    # softphone mode the demo user's identity 201 is the selected account.
    mkdir -p "$demo_dir/settings"
    if [ "$app_mode" = 0 ]; then
      printf '[CTI]\nAppMode=0\n' >"$demo_dir/settings/mcti.ini"
    else
      printf '[CTI]\nAppMode=%s\naccount=201\n' "$app_mode" >"$demo_dir/settings/mcti.ini"
    fi
    echo "Operating mode: ${MODE:-cti} ($app_mode)"
    args+=(-o "$demo_dir/settings" -a "127.0.0.1:$port" -u demo -p demo -s)
  fi
  if [ -n "$control" ]; then
    echo "Simulator control on 127.0.0.1:$control. To ring the demo user (extension 201), in another terminal:"
    echo "  bash -c 'echo \"call 0612345678 201 name=Mario Verdi\" >/dev/tcp/127.0.0.1/$control'"
    echo "  (\"hangup 201\" ends the call, \"help\" lists the commands; with netcat: nc 127.0.0.1 $control)"
    echo "$control" >"$demo_dir/control-port"
  fi
fi
# The simulator and the demo's settings, log and port files go with the
# client; a client killed by a signal other than the SIGTERM this script sent
# it (a crash, an abort, a kill from elsewhere) leaves them for a look.
sent_term=0
status=0
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  [ -n "${demo_dir:-}" ] || return
  if [ "$status" -gt 128 ] && ! { [ "$sent_term" = 1 ] && [ "$status" = $((128 + 15)) ]; }; then
    local sig
    sig=$(kill -l "$((status - 128))" 2>/dev/null || echo "$((status - 128))")
    echo "deskline ended by signal $sig (exit status $status): its logs and settings are kept in $demo_dir" >&2
    return
  fi
  rm -rf -- "$demo_dir"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display found: starting deskline under Xvfb (xvfb-run)."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" "${args[@]}" &
else
  "$bin" "${args[@]}" &
fi
client=$!
# Ctrl+C or a termination request ends the client as a clean quit does
# (SIGTERM), then the demo's files go; never while it still runs.
trap 'sent_term=1; kill -TERM "$client" 2>/dev/null' INT TERM
while :; do
  wait "$client"
  status=$?
  kill -0 "$client" 2>/dev/null || break
done
exit "$status"
